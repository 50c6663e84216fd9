/*
 * Fills a new table from another dataset: it takes over the definitions, creates the table, copies
 * the records and closes it again. An open dataset of the engine supplies its full definitions
 * through its cursor; other sources give only their field definitions and the indexes the caller
 * passes. Problems gather in the caller's log, and whether the log has changed decides the result.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/components/field_def_converters.h"
#include "engine/components/index_def_converters.h"
#include "engine/components/rz_table.h"
#include "engine/components/table_copy.h"
#include "engine/storage/table_data.h"
#include "platform/rtl/format.h"

namespace rz {

namespace {

// The advanced definitions of an open engine dataset, as its cursor has
// them. Indexes a query made for itself are not the table's, and an index
// over a column the dataset does not show cannot be made.
void ReadEngineDataSetDefs(TRZLocalCursor& cursor, TRZAdvFieldDefs& fields,
                           TRZAdvIndexDefs& indexes) {
  const TRZConstraintDefs& constraints = cursor.TableData()->ConstraintManager().ConstraintDefs();
  EngineDefsToAdvFieldDefs(cursor.VisibleFieldDefs(), cursor.TableFieldDefs(), constraints, fields);
  TRZAdvIndexDefs all;
  EngineIndexDefsToAdvIndexDefs(cursor.GetIndexDefs(), all);
  TRZAdvIndexDefs own;
  // Assigning with true leaves out the indexes a query made for itself.
  own.Assign(all, true);
  indexes.Clear();
  for (int32_t i = 0; i < own.GetCount(); ++i) {
    std::vector<std::string> columns;
    SplitFieldList(columns, own.GetItem(i).fields);
    // One hidden column is enough to drop an index: over ID and NAME it goes if the dataset shows
    // only ID.
    const bool shown = std::all_of(columns.begin(), columns.end(), [&](const std::string& name) {
      return fields.FindFieldDef(name) != nullptr;
    });
    if (shown) indexes.AddIndexDef().Assign(own.GetItem(i));
  }
}

}  // namespace

// Needs a closed table that does not exist yet. It returns true only if nothing was logged, so a
// skipped index or a failed record gives false although the table was created and filled.
bool TRZTable::ImportTable(plat::TDataSet& source, std::string& log,
                           const plat::TIndexDefs* index_defs) {
  SetFiltered(false);
  // The caller's log may already hold text, so the result comes from comparing with this copy and
  // not from testing for an empty log.
  const std::string initial_log = log;
  CheckInactive();
  // Definitions left from earlier use would otherwise be created along with the source's.
  index_defs_.Clear();
  FieldDefs().Clear();
  AdvFieldDefs().Clear();
  AdvIndexDefs().Clear();
  auto* engine_source = dynamic_cast<TRZDataSet*>(&source);
  if (engine_source != nullptr && engine_source->Cursor() != nullptr) {
    ReadEngineDataSetDefs(*engine_source->Cursor(), AdvFieldDefs(), AdvIndexDefs());
  } else {
    source.InitFieldDefs();
    FieldDefs().Assign(source.FieldDefs());
    bool primary_named = false;
    for (int32_t i = 0; index_defs != nullptr && i < index_defs->Count(); ++i) {
      const plat::TIndexDef& def = (*index_defs)[i];
      if (def.Fields.empty()) {
        log += plat::Format("Cannot import index '%s'. Index type is not supported, index skipped",
                            def.Name);
        continue;
      }
      plat::TIndexDef& added = index_defs_.Add(def.Name, def.Fields, def.Options);
      added.DescFields = def.DescFields;
      added.CaseInsFields = def.CaseInsFields;
      if (added.Name.empty() && !primary_named) {
        added.Name = "idxPrimaryKey";
        primary_named = true;
      }
    }
  }
  try {
    // Nothing is open or locked yet, so a failure can simply return.
    CreateTable();
  } catch (const std::exception& e) {
    log += plat::Format("Error importing table. Cannot create table due to error: %s\r\n",
                        std::string(e.what()));
    return false;
  }
  Open();
  if (Cursor() == nullptr) throw ERZException(10259, "Nil pointer occured");
  Cursor()->LockTableData();
  const TRZOperationSteps steps =
      OperationSteps(BeforeImport, OnImportProgress, AfterImport, "Import Table...");
  auto finish = [&] {
    // This runs the AfterImport handler, which may close the table, hence the test of the cursor
    // afterwards. The unlock has to precede Close, which gives up the cursor.
    steps.after();
    if (Cursor() != nullptr) Cursor()->UnlockTableData();
    Close();
  };
  auto import = [&]() -> bool {
    steps.before();
    std::string copy_log;
    bool proceed = true;
    // Record errors are ignored here and collected in copy_log, as is a stop by the user. Either
    // one reaches the caller's log below and so makes the import return false.
    CopyRecords(source, *this, 100, 0, steps.progress, false, true, proceed, copy_log);
    if (!copy_log.empty()) {
      log += plat::Format("Error importing table. Cannot copy data due to error: %s\r\n", copy_log);
    }
    return true;
  };
  RunThenFinish<bool>(import, finish);
  return log == initial_log;
}

}  // namespace rz
