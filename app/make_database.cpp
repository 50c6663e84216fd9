// shelfwise_make_database <database file> <schema script>: creates the
// database file and runs the script in it (the shop's tables, empty). An
// existing file is left alone and reported.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/components/database.h"
#include "engine/sql/query.h"

namespace {

constexpr int32_t kMaxConnections = 5;  // as every window connects

int MakeDatabase(const std::string& file_name, const std::string& script_name) {
  if (std::filesystem::exists(file_name)) {
    std::cerr << file_name << " exists already; nothing made\n";
    return 1;
  }
  std::ifstream script_file(script_name);
  if (!script_file) {
    std::cerr << "cannot read " << script_name << '\n';
    return 1;
  }
  std::stringstream script;
  script << script_file.rdbuf();

  rz::TRZDatabase database;
  database.SetDatabaseName("make_database");
  database.SetDatabaseFileName(file_name);
  database.SetMaxConnections(kMaxConnections);
  database.SetMultiUser(true);
  database.CreateDatabase();
  rz::TRZQuery query;
  query.SetDatabaseName("make_database");
  query.SetSQL(script.str());
  query.ExecSQL();
  database.Close();
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: shelfwise_make_database <database file> <schema script>\n";
    return 2;
  }
  try {
    return MakeDatabase(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    std::filesystem::remove(argv[1]);
    return 1;
  }
}
