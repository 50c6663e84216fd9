#include "engine/components/unfinished_restructures.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/base/containers.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"

namespace rz {

std::string NewSuccessorName() { return MakeUniqueName("~Restructure~"); }

bool IsRestructureSuccessor(const std::string& table_name) {
  const size_t number = table_name.rfind('~');
  return table_name.size() > 2 && table_name.front() == '~' && number != std::string::npos &&
         number > 1 && number + 1 < table_name.size() &&
         std::all_of(table_name.begin() + static_cast<std::ptrdiff_t>(number) + 1,
                     table_name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

void DropUnfinishedRestructures(TRZDatabase& database) {
  if (database.ReadOnly() || database.SessionObject() == nullptr) return;
  std::vector<std::string> names;
  try {
    database.SessionObject()->GetTableNames(names);
  } catch (const std::exception&) {
    return;
  }
  for (const std::string& name : names) {
    if (!IsRestructureSuccessor(name)) continue;
    try {
      TRZTable successor;
      successor.SetSessionName(database.SessionName());
      successor.SetDatabaseName(database.DatabaseName());
      successor.SetTableName(name);
      successor.DeleteTable();
    } catch (const std::exception&) {
      // Being built by another user, or unreadable: a later open drops it.
    }
  }
}

}  // namespace rz
