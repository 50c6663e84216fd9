#pragma once

// The names of the tables a database holds, as a test reads them; not part
// of the library.

#include <string>
#include <vector>

#include "engine/components/rz_table.h"

namespace rz {

// Every table of the database of that alias ("MEMORY" included).
inline std::vector<std::string> TableNamesOf(const std::string& alias) {
  TRZTable probe;
  probe.SetDatabaseName(alias);
  probe.SetDBFlag(kDBFlagTableManagement, true);
  std::vector<std::string> names;
  probe.Database()->GetTableNames(names);
  probe.SetDBFlag(kDBFlagTableManagement, false);
  return names;
}

}  // namespace rz
