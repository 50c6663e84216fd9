/*
 * Completes a repaired shop database in two steps. The carried schema script runs first, and the
 * table names from before and after it show which tables it made. System tables that were made, or
 * that the repair log names, then get a first row if they hold none.
 */
#include "app/shell/repaired_shop_file.h"

#include <QFile>
#include <algorithm>

#include "app/shell/new_data_folder.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/rtl/exception.h"
#include "platform/text/collation.h"

namespace app {
namespace {

constexpr char kScriptResource[] = ":/schema/dat_rent.sql";

std::vector<std::string> UpperCasedTableNames(rz::TRZDatabase& database) {
  std::vector<std::string> names;
  database.GetTableNames(names);
  for (std::string& name : names) name = plat::UpperCase(name);
  return names;
}

// count(*) yields one row even for an empty table, so the first field can be read unchecked.
bool HasRows(const std::string& alias, const std::string& table) {
  rz::TRZQuery query;
  query.SetDatabaseName(alias);
  query.SetSQL("select count(*) from " + table);
  query.Open();
  return query.Fields()[0]->AsInteger() > 0;
}

}  // namespace

std::string CarriedSchemaScript() {
  QFile file(kScriptResource);
  if (!file.open(QIODevice::ReadOnly)) {
    throw plat::Exception(std::string("Cannot open file \"") + kScriptResource + "\".");
  }
  return file.readAll().toStdString();
}

RemadeShopTables RemakeLostShopTables(rz::TRZDatabase& database, const std::string& repair_log) {
  database.Open();
  // Must be taken before the script runs, or the new tables could not be told from the old.
  const std::vector<std::string> before = UpperCasedTableNames(database);
  {
    // The script makes only the tables the file lacks.
    rz::TRZQuery script;
    script.SetDatabaseName(database.DatabaseName());
    script.SetSQL(CarriedSchemaScript());
    script.ExecSQL();
  }
  RemadeShopTables remade;
  std::vector<std::string> after;
  database.GetTableNames(after);
  for (const std::string& name : after) {
    if (std::ranges::find(before, plat::UpperCase(name)) == before.end()) {
      remade.tables.push_back(name);
    }
  }
  for (const char* table : kSystemTables) {
    const bool made = std::ranges::find(remade.tables, table) != remade.tables.end();
    // The quotes make the whole name match: 'market2' in the log does not count as market.
    const bool named = repair_log.find("'" + std::string(table) + "'") != std::string::npos;
    // Existing rows are kept, and an empty table neither made nor named stays empty.
    if (!(made || named) || HasRows(database.DatabaseName(), table)) continue;
    WriteFirstRow(database.DatabaseName(), table);
    remade.first_rows.push_back(table);
  }
  return remade;
}

}  // namespace app
