#pragma once

// A repaired shop file made whole for the program. A repair carries over
// the tables it can read; the program cannot start or log in without its
// settings and users, nor open a window on a table that is missing. So
// every shop table the repaired file lacks is made again, empty, from the
// schema script the program carries, and each settings or users table
// (kSystemTables) that the repair lost, whole or all its rows, gets the
// first row a new shop has. A table that was empty before keeps so.

#include <string>
#include <vector>

namespace rz {
class TRZDatabase;
}

namespace app {

struct RemadeShopTables {
  // Made again from the schema script, in the script's order.
  std::vector<std::string> tables;
  // Of kSystemTables, those that got their first row.
  std::vector<std::string> first_rows;
  bool Empty() const { return tables.empty() && first_rows.empty(); }
};

// Works through the component (which it connects) on the file its repair
// made; repair_log is that repair's log, which names each table it could
// not carry over whole. Engine errors pass to the caller.
RemadeShopTables RemakeLostShopTables(rz::TRZDatabase& database, const std::string& repair_log);

// The schema script the program carries; raises plat::Exception when it
// cannot be read.
std::string CarriedSchemaScript();

}  // namespace app
