/*
 * Gives a test its own database connection, under an alias unique in the process, with one query
 * object bound to that alias. Exec and Rows share that query, so both close it before setting new
 * SQL, and Column takes its values from Rows.
 */
#include "tests/shop_day/shop_file.h"

#include <atomic>

#include "app/shop/app_values.h"

namespace shop_day {
namespace {

// The counter starts at 0 and is incremented first, giving shop_day_file1, then shop_day_file2;
// being atomic, it repeats no alias across threads.
std::string NextAlias() {
  static std::atomic<int> made{0};
  return "shop_day_file" + std::to_string(++made);
}

}  // namespace

ShopFile::ShopFile(const std::string& file) : alias_(NextAlias()) {
  database_.SetDatabaseName(alias_);
  database_.SetDatabaseFileName(file);
  database_.SetMaxConnections(app::max_conn);
  database_.SetMultiUser(true);
  query_.SetDatabaseName(alias_);
}

ShopFile::~ShopFile() {
  query_.Close();
  database_.Close();
}

void ShopFile::Exec(const std::string& sql) {
  query_.Close();
  query_.SetSQL(sql);
  query_.ExecSQL();
}

std::vector<std::vector<std::string>> ShopFile::Rows(const std::string& sql) {
  query_.Close();
  query_.SetSQL(sql);
  query_.Open();
  std::vector<std::vector<std::string>> rows;
  for (query_.First(); !query_.Eof(); query_.Next()) {
    std::vector<std::string> row;
    for (int32_t i = 0; i < query_.FieldCount(); ++i) row.push_back(query_.Fields()[i]->AsString());
    rows.push_back(std::move(row));
  }
  query_.Close();
  return rows;
}

std::vector<std::string> ShopFile::Column(const std::string& sql) {
  std::vector<std::string> values;
  // at(0) throws on a row without columns.
  for (auto& row : Rows(sql)) values.push_back(row.at(0));
  return values;
}

}  // namespace shop_day
