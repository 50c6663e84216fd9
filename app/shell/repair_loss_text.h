#pragma once

// What the repair window tells of a repair that made a file but could not
// carry over all of the old one (code page 874): the engine's own log for
// the details, then in Thai which tables lost how many records, what the
// program made again, where the original was kept and what to do.

#include <string>

#include "app/shell/repaired_shop_file.h"

namespace app {

// `log` is the repair's log, which names each table that lost records and
// ends with the original's kept name.
std::string RepairLossText(const std::string& log, const RemadeShopTables& remade);

}  // namespace app
