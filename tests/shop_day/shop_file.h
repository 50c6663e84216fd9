#pragma once

// A connection of a test's own to a shop's data file, in multi-user mode
// beside the copies of the program on it: for setting a shared shop up and
// for checking what the copies stored. Never a way to work the shop.

#include <string>
#include <vector>

#include "engine/components/database.h"
#include "engine/sql/query.h"

namespace shop_day {

class ShopFile {
 public:
  // Connects to `file` (a database file that exists).
  explicit ShopFile(const std::string& file);
  ~ShopFile();
  ShopFile(const ShopFile&) = delete;
  ShopFile& operator=(const ShopFile&) = delete;

  rz::TRZDatabase& Database() { return database_; }
  const std::string& Alias() const { return alias_; }

  void Exec(const std::string& sql);
  // Every row of `sql`, each column as text (code page 874).
  std::vector<std::vector<std::string>> Rows(const std::string& sql);
  // The first column of every row.
  std::vector<std::string> Column(const std::string& sql);

 private:
  std::string alias_;
  rz::TRZDatabase database_;
  rz::TRZQuery query_;
};

}  // namespace shop_day
