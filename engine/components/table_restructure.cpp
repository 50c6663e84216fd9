#include <memory>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/components/rz_table.h"
#include "engine/components/table_copy.h"
#include "platform/rtl/format.h"

namespace rz {

void TRZTable::OpenKeepingRestructureDefs() {
  TRZAdvFieldDefs kept;
  kept.Assign(RestructureFieldDefs());
  Open();
  RestructureFieldDefs().Assign(kept);
}

// The original table steps aside under a new name while its successor is
// built; it is dropped only after every record reached the successor, and
// every way out short of that gives it its name back.
bool TRZTable::RestructureTable(std::string& log) {
  CheckInactive();
  bool proceed = true;
  const std::string old_name = table_name_;
  const std::string database_name = DatabaseName();
  RenameTable(MakeUniqueName("OLD_" + old_name + "_"));
  auto give_name_back = [&] {
    if (table_name_ == old_name) return;
    Close();
    TRZTable in_the_way;
    MakeSibling(in_the_way, old_name, database_name);
    if (in_the_way.Exists()) in_the_way.DeleteTable();
    RenameTable(old_name);
  };
  try {
    TRZTable fresh;
    MakeSibling(fresh, old_name, database_name);
    fresh.AdvFieldDefs().Assign(RestructureFieldDefs());
    fresh.AdvIndexDefs().Assign(RestructureIndexDefs(), false);
    try {
      fresh.CreateTable();
    } catch (const std::exception& e) {
      log += plat::Format("Error restructuring table. Cannot create table due to error: %s\r\n",
                          std::string(e.what()));
      give_name_back();
      const auto* engine_error = dynamic_cast<const ERZException*>(&e);
      if (engine_error != nullptr && engine_error->NativeError() == 20182) {
        throw ERZException::CreateFmt(20180,
                                      "Cannot perform '%s' operation on a database in transaction",
                                      "RestructureTable");
      }
      return false;
    }
    fresh.Open();
    OpenKeepingRestructureDefs();
    const TRZOperationSteps steps = OperationSteps(BeforeRestructure, OnRestructureProgress,
                                                   AfterRestructure, "Restructure Table...");
    auto copy = [&]() -> bool {
      steps.before();
      return CopyRecords(*this, fresh, 99, 0, steps.progress, true, false, proceed, log);
    };
    const bool copied = RunThenFinish<bool>(copy, [&] {
      steps.after();
      fresh.Close();
      Close();
    });
    if (!copied) {
      fresh.DeleteTable();
      give_name_back();
      return false;
    }
    try {
      DeleteTable();
    } catch (const std::exception& e) {
      log += plat::Format("Error restructuring table. Cannot delete table due to error: %s\r\n",
                          std::string(e.what()));
      table_name_ = old_name;
      return false;
    }
    table_name_ = old_name;
    return true;
  } catch (...) {
    try {
      give_name_back();
    } catch (...) {
      // The restructure's failure is the one to report.
    }
    throw;
  }
}

}  // namespace rz
