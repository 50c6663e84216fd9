#pragma once

// How every window and printout points its own database component at the
// shop's file.

#include "engine/components/database.h"

namespace app {

// Disconnects the component when it is connected, then gives it db_file,
// max_conn and multi_user; the first dataset that opens connects it.
void SetUpDatabase(rz::TRZDatabase& database);

}  // namespace app
