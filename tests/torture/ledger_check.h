#pragma once

// Test-only check of a ledger file (shop_ledger.h) after its writers are
// gone: conserved total, every acknowledged transaction present and none
// rolled back on purpose, document BLOBs intact, record counts that agree
// with scans, indexes that pass their integrity check and list exactly the
// scanned records, and the page audit (page_audit.h), over every table of
// the file; the scratch tables as the scratch logs note them
// (scratch_table.h).

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace rz::torture {

struct LedgerCheckResult {
  std::vector<std::string> violations;
  int64_t documents = 0;
  int64_t transactions = 0;
  int32_t pages = 0;
  int32_t leaked_pages = 0;
};

// Opens the file with a connection of its own; nobody else may use the
// file meanwhile. A failure of the engine while checking is a violation.
LedgerCheckResult CheckLedger(const std::string& file_name,
                              const std::set<std::string>& acknowledged,
                              const std::vector<std::string>& scratch_lines = {});

}  // namespace rz::torture
