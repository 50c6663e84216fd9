/*
 * Checks a ledger file from its sums down to its pages and gathers each breach as text instead of
 * stopping at the first. CheckLedger opens the file, compares totals, transactions and documents,
 * probes the scratch tables, then walks every table with its indexes and ends with a page audit
 * over those same open tables. All findings land in one LedgerCheckResult. An exception that ends
 * the sequence becomes a finding too, so the figures may then cover only part of the file.
 */
#include "tests/torture/ledger_check.h"

#include <algorithm>
#include <memory>

#include "engine/components/rz_table.h"
#include "engine/storage/btree/record_index.h"
#include "engine/storage/cursor/local_cursor.h"
#include "tests/torture/page_audit.h"
#include "tests/torture/scratch_table.h"
#include "tests/torture/shop_ledger.h"

namespace rz::torture {

namespace {

constexpr char kAlias[] = "LedgerCheck";

using Addresses = std::vector<std::pair<int32_t, uint16_t>>;

// Writes into the caller's result, which must outlive it. The checks reach the file through
// kAlias, so the database has to be open under that name first.
class LedgerChecker {
 public:
  explicit LedgerChecker(LedgerCheckResult& result) : result_(result) {}

  void CheckTotals() {
    // Money only moves between these three sums: if documents grow by 30 and fees by 1, the
    // balances must have fallen by 31. A lost update breaks that balance.
    const int64_t total = QueryScalar(kAlias, "SELECT SUM(BALANCE) FROM ACCOUNTS") +
                          QueryScalar(kAlias, "SELECT SUM(AMOUNT) FROM DOCS") +
                          QueryScalar(kAlias, "SELECT SUM(FEE) FROM TXLOG");
    if (total != kLedgerTotal) {
      Violation("total " + std::to_string(total) + " instead of " + std::to_string(kLedgerTotal));
    }
    // Counted separately because losing an account with balance 0 would leave the total unchanged.
    if (QueryScalar(kAlias, "SELECT COUNT(*) FROM ACCOUNTS") != kAccountCount) {
      Violation("accounts lost or doubled");
    }
  }

  // The check runs one way: an acknowledged transaction must be in the file, but one in the file
  // without an acknowledgement is accepted, since a worker can be killed between its commit and
  // its side log entry.
  void CheckAcknowledged(const std::set<std::string>& acknowledged) {
    TRZQuery query;
    query.SetDatabaseName(kAlias);
    query.SetSQL("SELECT TXN FROM TXLOG");
    query.Open();
    std::set<std::string> present;
    for (; !query.Eof(); query.Next()) {
      const std::string txn = query.Fields()[0]->AsString();
      if (!present.insert(txn).second) Violation("transaction " + txn + " logged twice");
      if (txn.find(kAbandonedMark) != std::string::npos) {
        Violation("transaction " + txn + " was rolled back but is present");
      }
    }
    // Counts distinct names, so a transaction logged twice adds one here and a violation above.
    result_.transactions = static_cast<int64_t>(present.size());
    for (const std::string& txn : acknowledged) {
      if (present.count(txn) == 0) Violation("acknowledged transaction " + txn + " is missing");
    }
  }

  void CheckDocuments() {
    TRZTable documents;
    documents.SetDatabaseName(kAlias);
    documents.SetTableName("DOCS");
    documents.Open();
    std::set<int32_t> ids;
    for (; !documents.Eof(); documents.Next()) {
      ++result_.documents;
      if (!ids.insert(documents.FieldByName("ID")->AsInteger()).second) {
        Violation("document number " + documents.FieldByName("ID")->AsString() + " given twice");
      }
      // The expected bytes are rebuilt from the seed and length stored in the same row, so no copy
      // of the contents is needed to notice a damaged one.
      const std::string expected = DocumentBytes(documents.FieldByName("SEED")->AsInteger(),
                                                 documents.FieldByName("BYTE_COUNT")->AsInteger());
      if (documents.FieldByName("DATA")->AsString() != expected) {
        Violation("document " + documents.FieldByName("ID")->AsString() + " has other bytes");
      }
    }
    documents.Close();
  }

  // Record count, scan and the record-page tree agree; every index passes
  // its check and lists exactly the scanned records.
  void CheckTable(TRZDiskTableData& table, int32_t session_id) {
    const std::string name = table.TableName();
    TRZDiskRecordManager& records = *table.DiskRecords();
    Addresses scanned;
    ForEachStoredRecord(records, session_id, [&](const TRZRecordAddress& address, const uint8_t*) {
      scanned.emplace_back(address.page_no, address.slot);
    });
    int64_t listed = 0;
    TRZKeyPath path;
    for (bool more = records.Pages().GoFirst(session_id, path); more;
         more = records.Pages().Next(session_id, path)) {
      // Each entry's value is its page's share of the records: pages with 3, 5 and 2 add up to 10,
      // which must match both the scan and the stored count.
      listed += records.Pages().GetValue(session_id, path);
    }
    if (records.RecordCount() != static_cast<int64_t>(scanned.size()) ||
        listed != records.RecordCount()) {
      Violation(name + ": record count " + std::to_string(records.RecordCount()) + ", scanned " +
                std::to_string(scanned.size()) + ", page tree " + std::to_string(listed));
    }
    // The scan and an index yield records in different orders, so both lists are sorted before
    // comparing. Duplicates stay in, so a record listed twice still shows.
    std::sort(scanned.begin(), scanned.end());
    const TRZIndexDefs& defs = table.IndexManager().IndexDefs();
    for (int32_t i = 0; i < defs.GetCount(); ++i) {
      const TRZIndexDef& def = defs.GetIndexDef(i);
      if (def.Temporary()) continue;
      auto& index =
          dynamic_cast<TRZBTreeRecordIndex&>(table.IndexManager().GetIndex(def.ObjectId()));
      try {
        // An index that fails is reported and not walked; the remaining indexes still get their
        // turn.
        index.CheckIntegrity(session_id);
      } catch (const std::exception& e) {
        Violation(name + " index " + def.Name() + ": " + e.what());
        continue;
      }
      Addresses indexed;
      TRZKeyPath entry;
      for (bool more = index.GoFirst(session_id, entry); more;
           more = index.Next(session_id, entry)) {
        const TRZRecordAddress address = index.GetRecordAtKeyPath(session_id, entry);
        indexed.emplace_back(address.page_no, address.slot);
        // Bounds the walk if the entries never end. With 10 records it stops at 12 entries,
        // already enough to differ, so the number in the message can be lower than the index's
        // real length.
        if (indexed.size() > scanned.size() + 1) break;
      }
      std::sort(indexed.begin(), indexed.end());
      if (indexed != scanned) {
        Violation(name + " index " + def.Name() + " lists " + std::to_string(indexed.size()) +
                  " entries that differ from the " + std::to_string(scanned.size()) + " records");
      }
    }
  }

  void Violation(const std::string& text) { result_.violations.push_back(text); }

 private:
  LedgerCheckResult& result_;
};

}  // namespace

// Once opening starts, standard exceptions come back as violations rather than being thrown, so
// callers must look at the list to learn whether the file passed.
LedgerCheckResult CheckLedger(const std::string& file_name,
                              const std::set<std::string>& acknowledged,
                              const std::vector<std::string>& scratch_lines) {
  LedgerCheckResult result;
  LedgerChecker checker(result);
  TRZDatabase database;
  ConnectLedger(database, file_name, kAlias);
  database.OnNeedRepair = [&](plat::TComponent*, bool& repair) {
    // Declines the repair, so the file is judged as the run left it, and the need for one counts
    // as a violation. The handler is set before Open so that it is in place when the question
    // comes.
    repair = false;
    checker.Violation("the file needs repair");
  };
  try {
    database.Open();
    checker.CheckTotals();
    checker.CheckAcknowledged(acknowledged);
    checker.CheckDocuments();
    // Keeps every table open until the audit is done, because table_data holds plain pointers to
    // data reached through their cursors.
    std::vector<std::unique_ptr<TRZTable>> tables;
    std::vector<TRZDiskTableData*> table_data;
    // Ends up as the session of the last table opened, which the audit then uses.
    int32_t session_id = 0;
    std::vector<std::string> names;
    database.GetTableNames(names);
    // Before the tables' check, which then covers the probe rows too.
    for (std::string& text : CheckScratchTables(kAlias, names, scratch_lines)) {
      checker.Violation(std::move(text));
    }
    for (const std::string& name : names) {
      auto& table = *tables.emplace_back(std::make_unique<TRZTable>());
      table.SetDatabaseName(kAlias);
      table.SetTableName(name);
      table.Open();
      auto& data = dynamic_cast<TRZDiskTableData&>(*table.Cursor()->TableData());
      session_id = table.Cursor()->SessionId();
      checker.CheckTable(data, session_id);
      table_data.push_back(&data);
    }
    // Needs the complete list of tables, so it can only follow the loop.
    PageAuditResult audit =
        AuditPages(dynamic_cast<TRZDiskDatabaseData&>(*database.SessionObject()->DatabaseData()),
                   table_data, session_id);
    result.pages = audit.pages;
    result.leaked_pages = audit.leaked;
    for (std::string& text : audit.violations) checker.Violation(std::move(text));
    // Reached only when nothing threw; the tables are closed before the database they belong to.
    for (auto& table : tables) table->Close();
    database.Close();
  } catch (const std::exception& e) {
    checker.Violation(std::string("the check failed: ") + e.what());
  }
  return result;
}

}  // namespace rz::torture
