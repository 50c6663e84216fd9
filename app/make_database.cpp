// shelfwise_make_database <data folder> <schema script>: makes a data folder
// for a shop that starts from nothing (see new_data_folder.h). A folder that
// holds a database already is left alone and reported.

#include <QGuiApplication>
#include <iostream>

#include "app/shell/new_data_folder.h"
#include "app/shop/database/shop_database.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: shelfwise_make_database <data folder> <schema script>\n";
    return 2;
  }
  // The pictures are drawn with a font: no window is shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  try {
    app::MakeDataFolder(argv[1], app::ReadSchemaScript(argv[2]));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
