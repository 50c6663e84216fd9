/*
 * Reads a group of bill documents from a dataset and marks them with one status if the database
 * still holds them as shown. SaveGroupStatus takes the table lock, starts a transaction, reads the
 * group afresh through ShownBillDocuments and compares before it updates. A failure inside the
 * transaction rolls back and is thrown on.
 */
#include "app/trade/billing/bill_status_save.h"

#include "engine/sql/query.h"
#include "platform/rtl/exception.h"

namespace app {
namespace {

double Number(plat::TDataSet& data, const char* column) {
  plat::TField* field = data.FieldByName(column);
  return field->IsNull() ? 0 : field->AsFloat();
}

}  // namespace

std::vector<ShownBillDocument> ShownBillDocuments(plat::TDataSet& group) {
  std::vector<ShownBillDocument> documents;
  if (!group.Active() || group.IsEmpty()) return documents;
  const plat::TBookmark at = group.GetBookmark();
  // Keeps attached grids still while the rows are walked; the bookmark is restored before they are
  // switched on again.
  group.DisableControls();
  for (group.First(); !group.Eof(); group.Next()) {
    documents.push_back({group.FieldByName("INV_NO")->AsString(),
                         static_cast<int32_t>(Number(group, "FG_OK")), Number(group, "SUM_TOTAL")});
  }
  group.GotoBookmark(at);
  group.EnableControls();
  return documents;
}

GroupSaveResult SaveGroupStatus(rz::TRZDatabase& database, const char* table,
                                const BillStatement& group,
                                const std::vector<ShownBillDocument>& shown, int32_t status,
                                const LockPatience& lock_patience) {
  // Taken before the transaction and, by scope, kept past its commit or rollback.
  const TableWriteLock lock(database, table, lock_patience);
  if (!lock.Held()) throw plat::Exception(std::string("Table is locked: ") + table);
  database.StartTransaction();
  bool unchanged = false;
  try {
    rz::TRZQuery read;
    read.SetDatabaseName(database.DatabaseName());
    group.Open(read);
    // Order counts, and amounts compare exactly: 93 shown against 94 read makes this false.
    unchanged = ShownBillDocuments(read) == shown;
    read.Close();
    rz::TRZQuery add_edit;
    add_edit.SetDatabaseName(database.DatabaseName());
    // A changed group loops over an empty list, so no update runs.
    for (const ShownBillDocument& document : unchanged ? shown : std::vector<ShownBillDocument>{}) {
      trade::RunStatement(
          add_edit,
          {std::string(" update ") + table + " ", " set ", " fg_ok=:pfg_ok ",
           " where inv_no =:pinv_no "},
          {trade::Param::Integer("pfg_ok", status), trade::Param::Text("pinv_no", document.inv_no)},
          false);
    }
    if (unchanged) database.Commit(true);
  } catch (...) {
    database.Rollback();
    throw;
  }
  if (!unchanged) {
    database.Rollback();
    return GroupSaveResult::kGroupChanged;
  }
  return GroupSaveResult::kSaved;
}

}  // namespace app
