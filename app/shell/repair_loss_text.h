#pragma once

// What the repair window tells of a repair that made a file (code page
// 874). Of one that could not carry over all of the old file: the engine's
// own log for the details, then in Thai which tables lost how many
// records, what the program made again, where the original was kept and
// what to do. Of one that lost nothing: in Thai where the original was kept.

#include <string>

#include "app/shell/repaired_shop_file.h"

namespace app {

// `log` is the repair's log, which names each table that lost records and
// ends with the original's kept name.
std::string RepairLossText(const std::string& log, const RemadeShopTables& remade);

// Of a repair that lost nothing: `done`, then in Thai where the original
// was kept (the name `log` ends with), so the clerk reads no English.
std::string RepairDoneText(const std::string& done, const std::string& log);

}  // namespace app
