#pragma once

// A fresh shop database made from the schema script in a folder of this
// test process, connected as a window connects (multi-user);
// not part of the library.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shop/database/shop_database.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"

namespace app {

class FreshShopDatabase {
 public:
  explicit FreshShopDatabase(const std::string& alias) {
    static std::atomic<int> made{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("shell_" + std::to_string(::getpid()) + "_" + std::to_string(made++));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    file_name_ = (folder_ / "dat_rent.abs").string();
    CreateShopDatabase(file_name_, ReadSchemaScript(RZ_APP_SCHEMA_SCRIPT));
    Connect(database_, alias);
  }
  ~FreshShopDatabase() {
    database_.Close();
    std::filesystem::remove_all(folder_);
  }
  FreshShopDatabase(const FreshShopDatabase&) = delete;
  FreshShopDatabase& operator=(const FreshShopDatabase&) = delete;

  // Points another component at the same file, as another window would.
  void Connect(rz::TRZDatabase& database, const std::string& alias) const {
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(file_name_);
    database.SetMaxConnections(5);
    database.SetMultiUser(true);
  }

  rz::TRZDatabase& Database() { return database_; }
  const std::string& FileName() const { return file_name_; }
  const std::filesystem::path& Folder() const { return folder_; }

  void Exec(const std::string& sql) {
    rz::TRZQuery query;
    query.SetDatabaseName(database_.DatabaseName());
    query.SetSQL(sql);
    query.ExecSQL();
  }

  // The first column of every row of the statement's result.
  std::vector<std::string> Column(const std::string& sql) {
    rz::TRZQuery query;
    query.SetDatabaseName(database_.DatabaseName());
    query.SetSQL(sql);
    query.Open();
    std::vector<std::string> values;
    for (query.First(); !query.Eof(); query.Next()) values.push_back(query.Fields()[0]->AsString());
    query.Close();
    return values;
  }

 private:
  std::filesystem::path folder_;
  std::string file_name_;
  rz::TRZDatabase database_;
};

}  // namespace app
