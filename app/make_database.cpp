// shelfwise_make_database <database file> <schema script>: creates the
// database file and runs the script in it (the shop's tables, empty). An
// existing file is left alone and reported.

#include <filesystem>
#include <iostream>

#include "app/shell/shop_database.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: shelfwise_make_database <database file> <schema script>\n";
    return 2;
  }
  if (std::filesystem::exists(argv[1])) {
    std::cerr << argv[1] << " exists already; nothing made\n";
    return 1;
  }
  try {
    app::CreateShopDatabase(argv[1], app::ReadSchemaScript(argv[2]));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    std::filesystem::remove(argv[1]);
    return 1;
  }
}
