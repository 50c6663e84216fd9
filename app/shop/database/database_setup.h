#pragma once

// How every window and printout points its own database component at the
// shop's file.

#include <string>

#include "engine/components/database.h"

namespace app {

// Gives a window's new component its alias as the window's form resource
// would: while it loads, so that a second window of the same kind may share
// the alias with the first one's connected component (its datasets then use
// that one, the session's first of the alias).
void DeclareDatabase(rz::TRZDatabase& database, const std::string& alias);

// Disconnects the component when it is connected, then gives it db_file,
// max_conn and multi_user; the first dataset that opens connects it.
void SetUpDatabase(rz::TRZDatabase& database);

}  // namespace app
