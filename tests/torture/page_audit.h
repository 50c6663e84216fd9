#pragma once

// Test-only checker of a database file's pages: every page must be free in
// the free-space map or owned by exactly one structure reachable from the
// catalog (map pages, the system directory, table list and connection
// slots, each table's catalog files, record-page and BLOB-page trees with
// the pages they list, index trees and the pages of large BLOB values).
//
// A page the map marks used that nothing owns is counted as leaked, not as
// a violation: a process killed between taking a page and committing may
// leave one behind by design (commit_journal.h), and only compaction gives
// it back.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/disk_table/disk_database.h"
#include "engine/storage/disk_table/disk_table_data.h"

namespace rz::torture {

struct PageAuditResult {
  std::vector<std::string> violations;
  int32_t pages = 0;
  int32_t owned = 0;
  int32_t leaked = 0;
};

// Calls visit with the address and memory record of every stored record
// of the table, in page order.
void ForEachStoredRecord(TRZDiskRecordManager& records, int32_t session_id,
                         const std::function<void(const TRZRecordAddress&, const uint8_t*)>& visit);

// Walks the file of an open database whose tables are all given, opened
// for session_id. Reads committed pages; nobody may write meanwhile.
PageAuditResult AuditPages(TRZDiskDatabaseData& database,
                           const std::vector<TRZDiskTableData*>& tables, int32_t session_id);

}  // namespace rz::torture
