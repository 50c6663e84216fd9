#pragma once

// The shop's tables and typical statements for the SQL benchmarks: the
// rows, loading them into this engine (any database) and into SQLite, and
// one timed run of a statement on either side. Benchmark-only.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/query.h"

namespace bench {

struct ShopSizes {
  int items = 100000;
  int lines = 1000000;
  int groups = 100;
};

// Appended rather than prefixed: the compiler warns falsely about
// "text" + std::to_string(n).
inline std::string Numbered(const char* prefix, int n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}
inline std::string Code(int n) { return Numbered("I", 100000 + n); }
inline std::string Doc(int n) { return Numbered("R2026", 100000 + n); }
inline std::string Date(int n) {
  const int day = 1 + n % 28;
  const int month = 1 + (n / 28) % 12;
  char text[16];
  std::snprintf(text, sizeof(text), "%02d/%02d/2026", day, month);
  return text;
}

struct TableShape {
  const char* name;
  std::vector<std::pair<const char*, int>> fields;  // size 0: integer
  int rows;
  std::function<std::vector<std::string>(int)> row;
};

inline std::vector<TableShape> Shapes(const ShopSizes& sizes) {
  return {
      {"GROUPS",
       {{"G", 0}, {"GNAME", 20}},
       sizes.groups,
       [](int n) {
         return std::vector<std::string>{std::to_string(n), Numbered("G", n)};
       }},
      {"ITEMS",
       {{"CODE", 10}, {"NAME", 30}, {"G", 0}, {"PRICE", 0}},
       sizes.items,
       [sizes](int n) {
         return std::vector<std::string>{Code(n), Numbered("Title ", n),
                                         std::to_string(n % sizes.groups),
                                         std::to_string(20 + n % 50)};
       }},
      {"RENT",
       {{"DOC", 12}, {"CODE", 10}, {"D_BORROW", 10}, {"QTY", 0}},
       sizes.lines,
       [sizes](int n) {
         return std::vector<std::string>{Doc(n), Code((n * 7919) % sizes.items), Date(n),
                                         std::to_string(1 + n % 3)};
       }},
  };
}

// Creates the tables in the open SQLite database and fills them in one
// transaction.
inline void FillPeer(sqlite3* handle, const ShopSizes& sizes) {
  sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
  for (const TableShape& shape : Shapes(sizes)) {
    std::string create = std::string("CREATE TABLE ") + shape.name + " (";
    std::string insert = std::string("INSERT INTO ") + shape.name + " VALUES (";
    for (size_t i = 0; i < shape.fields.size(); ++i) {
      create += std::string(i ? ", " : "") + shape.fields[i].first +
                (shape.fields[i].second ? " TEXT" : " INTEGER");
      insert += i ? ", ?" : "?";
    }
    sqlite3_exec(handle, (create + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, (insert + ")").c_str(), -1, &statement, nullptr);
    for (int n = 0; n < shape.rows; ++n) {
      const std::vector<std::string> row = shape.row(n);
      for (size_t i = 0; i < row.size(); ++i) {
        if (shape.fields[i].second) {
          sqlite3_bind_text(statement, static_cast<int>(i + 1), row[i].c_str(), -1,
                            SQLITE_TRANSIENT);
        } else {
          sqlite3_bind_int64(statement, static_cast<int>(i + 1), std::stoll(row[i]));
        }
      }
      sqlite3_step(statement);
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
}

// Creates the tables on the engine database of that name and appends the
// rows; with a database component, inside one of its transactions (tables
// are created before it starts).
inline void FillEngine(const std::string& database_name, const ShopSizes& sizes,
                       rz::TRZDatabase* transaction = nullptr) {
  const std::vector<TableShape> shapes = Shapes(sizes);
  for (const TableShape& shape : shapes) {
    rz::TRZTable table;
    table.SetDatabaseName(database_name);
    table.SetTableName(shape.name);
    for (const auto& [name, size] : shape.fields) {
      table.FieldDefs().Add(name, size ? plat::TFieldType::ftString : plat::TFieldType::ftInteger,
                            size);
    }
    table.CreateTable();
  }
  if (transaction != nullptr) transaction->StartTransaction();
  for (const TableShape& shape : shapes) {
    rz::TRZTable table;
    table.SetDatabaseName(database_name);
    table.SetTableName(shape.name);
    table.Open();
    for (int n = 0; n < shape.rows; ++n) {
      const std::vector<std::string> row = shape.row(n);
      std::vector<plat::Variant> values;
      for (size_t i = 0; i < row.size(); ++i) {
        values.push_back(shape.fields[i].second ? plat::VarFromString(row[i])
                                                : plat::VarFromInt(std::stoll(row[i])));
      }
      table.AppendRecord(values);
    }
    table.Close();
  }
  if (transaction != nullptr) transaction->Commit(true);
}

struct Statement {
  const char* engine;
  const char* peer;
  // Opened and read to the first row, or run for its changes.
  bool opens;
};

inline const std::map<std::string, Statement>& Statements() {
  static const std::map<std::string, Statement> statements = {
      {"lookup_by_code",
       {"SELECT NAME, PRICE FROM ITEMS WHERE CODE = :p",
        "SELECT NAME, PRICE FROM ITEMS WHERE CODE = ?", true}},
      {"date_range_report",
       {"SELECT COUNT(*), SUM(QTY) FROM RENT WHERE SUBSTRING(D_BORROW FROM 7 FOR 4) + "
        "SUBSTRING(D_BORROW FROM 4 FOR 2) + SUBSTRING(D_BORROW FROM 1 FOR 2) BETWEEN '20260301' "
        "AND '20260331'",
        "SELECT COUNT(*), SUM(QTY) FROM RENT WHERE substr(D_BORROW, 7, 4) || substr(D_BORROW, 4, "
        "2) || substr(D_BORROW, 1, 2) BETWEEN '20260301' AND '20260331'",
        true}},
      {"next_doc_number",
       {"SELECT MAX(DOC) FROM RENT WHERE DOC LIKE 'R20261%'",
        "SELECT MAX(DOC) FROM RENT WHERE DOC LIKE 'R20261%'", true}},
      {"stock_on_hand",
       {"SELECT G.GNAME, SUM(R.QTY) FROM GROUPS G JOIN ITEMS I ON I.G = G.G JOIN RENT R ON "
        "R.CODE = I.CODE GROUP BY G.GNAME",
        "SELECT G.GNAME, SUM(R.QTY) FROM GROUPS G JOIN ITEMS I ON I.G = G.G JOIN RENT R ON "
        "R.CODE = I.CODE GROUP BY G.GNAME",
        true}},
      {"insert_line",
       {"INSERT INTO RENT VALUES ('X1', :p, '01/01/2026', 1)",
        "INSERT INTO RENT VALUES ('X1', ?, '01/01/2026', 1)", false}},
      {"update_item",
       {"UPDATE ITEMS SET PRICE = PRICE + 1 WHERE CODE = :p",
        "UPDATE ITEMS SET PRICE = PRICE + 1 WHERE CODE = ?", false}},
  };
  return statements;
}

// Seconds per statement of the peer's run, by statement name.
inline std::map<std::string, double>& PeerSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

// Runs the named statement on SQLite with `code` as parameter and keeps
// its time per statement for the engine's ratio.
inline void RunPeer(benchmark::State& state, sqlite3* handle, const std::string& name,
                    const std::string& code) {
  const Statement& s = Statements().at(name);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, s.peer, -1, &statement, nullptr);
    if (sqlite3_bind_parameter_count(statement) > 0) {
      sqlite3_bind_text(statement, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    }
    benchmark::DoNotOptimize(sqlite3_step(statement));
    sqlite3_finalize(statement);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  PeerSeconds()[name] = total / static_cast<double>(state.iterations());
}

// Runs the named statement through a query on the engine database with
// `code` as parameter; the "ratio" counter divides its time per statement
// by the peer's, when the peer ran first.
inline void RunEngine(benchmark::State& state, const std::string& database_name,
                      const std::string& name, const std::string& code) {
  const Statement& s = Statements().at(name);
  rz::TRZQuery query;
  query.SetDatabaseName(database_name);
  query.SetSQL(s.engine);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (query.Params().Count() > 0) query.ParamByName("p").SetAsString(code);
    if (s.opens) {
      query.Open();
      benchmark::DoNotOptimize(query.Fields().Count() > 0 ? query.Fields()[0]->AsString() : "");
      query.Close();
    } else {
      query.ExecSQL();
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double seconds = total / static_cast<double>(state.iterations());
  const auto peer = PeerSeconds().find(name);
  if (peer != PeerSeconds().end() && peer->second > 0) {
    state.counters["ratio"] = seconds / peer->second;
  }
}

}  // namespace bench
