#include <memory>

#include "engine/base/rz_exception.h"
#include "engine/components/rz_table.h"
#include "engine/components/table_copy.h"
#include "engine/components/unfinished_restructures.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/table_data.h"
#include "platform/rtl/format.h"

namespace rz {

void TRZTable::OpenKeepingRestructureDefs() {
  TRZAdvFieldDefs kept;
  kept.Assign(RestructureFieldDefs());
  Open();
  RestructureFieldDefs().Assign(kept);
}

// The successor is built beside the table under a name of its own, and
// takes the table's name in the commit that drops the table: until then
// every reader finds the table as it was, from then on its successor, each
// whole. A restructure cut short leaves only the successor, which an open
// of the file without other processes drops (unfinished_restructures.h).
// The table is held exclusively while it is copied, so no change of
// another user is left behind.
bool TRZTable::RestructureTable(std::string& log) {
  CheckInactive();
  bool proceed = true;
  TRZTable successor;
  MakeSibling(successor, NewSuccessorName(table_name_), DatabaseName());
  successor.AdvFieldDefs().Assign(RestructureFieldDefs());
  successor.AdvIndexDefs().Assign(RestructureIndexDefs(), false);
  try {
    successor.CreateTableFor(table_name_);
  } catch (const std::exception& e) {
    log += plat::Format("Error restructuring table. Cannot create table due to error: %s\r\n",
                        std::string(e.what()));
    const auto* engine_error = dynamic_cast<const ERZException*>(&e);
    if (engine_error != nullptr && engine_error->NativeError() == 20182) {
      throw ERZException::CreateFmt(20180,
                                    "Cannot perform '%s' operation on a database in transaction",
                                    "RestructureTable");
    }
    return false;
  }
  auto drop_successor = [&] {
    successor.Close();
    if (successor.Exists()) successor.DeleteTable();
  };
  try {
    successor.Open();
    const bool exclusive = exclusive_;
    exclusive_ = true;
    try {
      OpenKeepingRestructureDefs();
    } catch (...) {
      exclusive_ = exclusive;
      throw;
    }
    exclusive_ = exclusive;
    const int32_t changes = Cursor()->TableData()->ChangeCounter();
    const TRZOperationSteps steps = OperationSteps(BeforeRestructure, OnRestructureProgress,
                                                   AfterRestructure, "Restructure Table...");
    auto copy = [&]() -> bool {
      steps.before();
      // The copy's records are committed in batches: each commit is
      // flushed, as the file is in use, but not each record.
      TRZBatchedCommits commits(Database(), 1000, true);
      const bool copied = CopyRecords(*this, successor, 99, 0, steps.progress, true, false,
                                      proceed, log, &commits);
      commits.Finish();
      return copied;
    };
    const bool copied = RunThenFinish<bool>(copy, [&] {
      steps.after();
      successor.Close();
      Close();
    });
    if (!copied) {
      drop_successor();
      return false;
    }
    try {
      bool handed = false;
      WithManagementCursor([&](TRZLocalCursor& cursor) {
        handed = cursor.HandOverTableName(successor.TableName(), changes);
      });
      if (!handed) {
        DeleteTable();
        successor.RenameTable(table_name_);
      }
    } catch (const std::exception& e) {
      log += plat::Format("Error restructuring table. Cannot delete table due to error: %s\r\n",
                          std::string(e.what()));
      drop_successor();
      return false;
    }
    return true;
  } catch (...) {
    try {
      drop_successor();
    } catch (...) {
      // The restructure's failure is the one to report.
    }
    throw;
  }
}

}  // namespace rz
