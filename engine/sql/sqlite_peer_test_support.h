/*
 * Each object owns a separate in-memory database that lives as long as it does, so what Exec
 * changes stays visible to later Rows calls on the same object.
 */
#pragma once

// SQLite in memory as the reference the SQL tests compare results with:
// rows as their columns' text joined by "|", "NULL" for NULL.

#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "engine/sql/operator_test_support.h"

namespace rz {

class SqlitePeer {
 public:
  SqlitePeer() { sqlite3_open(":memory:", &db_); }
  ~SqlitePeer() { sqlite3_close(db_); }
  // A copy would close the same handle a second time in its destructor.
  SqlitePeer(const SqlitePeer&) = delete;
  SqlitePeer& operator=(const SqlitePeer&) = delete;

  // Raises std::runtime_error with SQLite's message.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error != nullptr ? error : "";
      // SQLite allocated the message, so it is copied first and freed before the throw.
      sqlite3_free(error);
      throw std::runtime_error(text + ": " + sql);
    }
  }
  // Compiles only the first statement in sql, whereas Exec runs them all.
  TestRows Rows(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + ": " + sql);
    }
    TestRows rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = sqlite3_column_text(statement, i);
        // The values 7, NULL, 'a' give "7|NULL|a"; a null pointer marks SQL NULL, so an empty
        // string stays empty.
        row += (i == 0 ? "" : "|") + (text == nullptr
                                          ? std::string("NULL")
                                          : std::string(reinterpret_cast<const char*>(text)));
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace rz
