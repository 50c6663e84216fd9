/*
 * Builds a shop file by creating it through a local database component and running the schema
 * script over it; the script text is read separately, byte for byte.
 */
#include "app/shop/database/shop_database.h"

#include <fstream>
#include <sstream>

#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/rtl/exception.h"

namespace app {
namespace {

constexpr char kAlias[] = "make_database";

}  // namespace

void CreateShopDatabase(const std::string& file_name, const std::string& script) {
  rz::TRZDatabase database;
  database.SetDatabaseName(kAlias);
  database.SetDatabaseFileName(file_name);
  database.SetMaxConnections(kShopConnectionSlots);
  database.SetMultiUser(true);
  database.CreateDatabase();
  rz::TRZQuery query;
  // The query reaches the database through the shared alias, so both must use the same name.
  // Declared later, it is also destroyed before the database.
  query.SetDatabaseName(kAlias);
  query.SetSQL(script);
  query.ExecSQL();
  database.Close();
}

std::string ReadSchemaScript(const std::string& script_file) {
  std::ifstream file(script_file, std::ios::binary);
  if (!file) throw plat::Exception("Cannot open file \"" + script_file + "\".");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace app
