#include "engine/components/unfinished_restructures.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/base/containers.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"

namespace rz {

std::string NewSuccessorName(const std::string& table_name) {
  // The table's own name keeps successors of two tables, restructured at
  // once by two processes whose numbers may meet, apart; a table is
  // restructured by one user at a time. Cut, it leaves room for the number
  // within the longest table name.
  constexpr size_t kNameRoom = 240;
  return MakeUniqueName("~" + table_name.substr(0, kNameRoom) + "~");
}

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
    std::erase_if(names, [](const std::string& name) { return !IsRestructureSuccessor(name); });
    // Another process may be restructuring: its successor, closed between
    // being filled and taking the table's name, is no leftover. Asked
    // after the names, so that no successor listed is one begun since, and
    // only when one is listed: the slots are asked one by one. A later
    // open without others drops what a killed restructure left.
    if (names.empty() || database.SessionObject()->OtherProcessesConnected()) return;
  } catch (const std::exception&) {
    return;
  }
  for (const std::string& name : names) {
    try {
      TRZTable successor;
      successor.SetSessionName(database.SessionName());
      successor.SetDatabaseName(database.DatabaseName());
      successor.SetTableName(name);
      successor.DeleteTable();
    } catch (const std::exception&) {
      // Unreadable, or opened meanwhile: a later open drops it.
    }
  }
}

}  // namespace rz
