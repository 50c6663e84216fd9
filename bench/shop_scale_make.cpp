// shop_scale_make <data folder> [rental lines]: makes a data folder as the
// run command makes one (the shop database from the schema script, its
// settings row and first user, the placeholder pictures), fills it with a
// shop's year (bench/shop_scale_data.h; 1 000 000 rental lines by default)
// through the engine's table component in large transactions, and writes
// the same rows with the same keys and indexes into a SQLite file beside
// it. bench/make_shop_scale.sh builds and runs it.

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/shell/new_data_folder.h"
#include "app/shop/database/shop_database.h"
#include "bench/shop_bench_sides.h"
#include "bench/shop_scale_data.h"

int main(int argc, char* argv[]) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: shop_scale_make <data folder> [rental lines]\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
  const shop_scale::Sizes sizes{argc == 3 ? std::atoi(argv[2]) : 1000000};
  if (sizes.lines < 1000) {
    std::fprintf(stderr, "at least 1 000 rental lines\n");
    return 2;
  }
  // The placeholder pictures are drawn with a font: no window is shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  try {
    const auto start = std::chrono::steady_clock::now();
    app::MakeDataFolder(folder.string(), app::ReadSchemaScript(RZ_APP_SCHEMA_SCRIPT));
    const std::vector<shop::TableFill> fills = shop_scale::Fills(sizes);
    double engine_seconds = 0;
    {
      shop::EngineSide engine(RZ_APP_SCHEMA_SCRIPT, (folder / "dat_rent.abs").string(), fills, {});
      for (const char* change : shop_scale::kSettings) engine.Execute(change, {});
      engine_seconds = engine.LoadSeconds();
    }
    const shop::PeerSide peer(RZ_APP_SCHEMA_SCRIPT, (folder / shop_scale::kPeerFile).string(),
                              fills, shop_scale::kTables);
    std::ofstream(folder / shop_scale::kSizeFile) << sizes.lines << '\n';
    std::printf(
        "%s: %d items, %d members, %d rental lines (%d slips), %d sale and %d intake documents "
        "with %d lines, %d customers, %d suppliers\n"
        "engine %.0f s, SQLite %.0f s, %.0f s in all\n",
        folder.string().c_str(), sizes.items(), sizes.members(), sizes.lines, sizes.slips(),
        sizes.sales(), sizes.intakes(), sizes.documents() * shop_scale::kLinesPerDocument,
        sizes.customers(), sizes.suppliers(), engine_seconds, peer.LoadSeconds(),
        shop::SecondsSince(start));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
