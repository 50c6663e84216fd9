#pragma once

// The dataset over one stored table: browsing and editing through
// TRZDataSet, an index chosen by name or by field list, key ranges and a
// master/detail link, and the management of its table (create, delete,
// empty, rename, columns and indexes).
//
// Management operations each use a short-lived cursor of their own on the
// database's session object and hold their DB flag only while they run,
// so they attach and release the database around themselves.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/operation_steps.h"
#include "engine/components/rz_dataset.h"
#include "platform/data/data_source.h"
#include "platform/data/index_defs.h"

namespace rz {

// Kept with the form; no operation reads them.
struct TRZExportToSqlOptions {
  bool Structure = true;
  bool AddDropTable = true;
  bool BlobSettings = false;
  bool Data = false;
  bool FieldNamesInInserts = false;
  bool QuotedNames = false;

  void Assign(const TRZExportToSqlOptions& source) { *this = source; }
};

class TRZTable : public TRZDataSet {
 public:
  explicit TRZTable(plat::TComponent* owner = nullptr);
  ~TRZTable() override;

  const std::string& TableName() const { return table_name_; }
  // Inactive required when the name changes (only stored while loading).
  void SetTableName(const std::string& name);
  // The index text when it is a name, else empty.
  std::string IndexName() const { return index_by_fields_ ? std::string() : index_text_; }
  // The index text when it is a field list ("A;B"), else empty.
  std::string IndexFieldNames() const { return index_by_fields_ ? index_text_ : std::string(); }
  // On an open table both switch the cursor to the resolved index,
  // re-apply the master range and resync. A field list without an index
  // raises EDatabaseError "No index for fields '%s'".
  void SetIndexName(const std::string& name);
  void SetIndexFieldNames(const std::string& names);
  plat::TIndexDefs& IndexDefs() { return index_defs_; }
  void SetIndexDefs(const plat::TIndexDefs& defs) { index_defs_.Assign(defs); }
  bool StoreDefs() const { return store_defs_; }
  void SetStoreDefs(bool value) { store_defs_ = value; }
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value) { exclusive_ = value; }
  // False for an empty DatabaseName and on any failure.
  bool Exists();
  plat::TDataSource* MasterSource() const { return master_link_.DataSource(); }
  // "Circular datalinks are not allowed" for a source leading back here.
  void SetMasterSource(plat::TDataSource* source);
  const std::string& MasterFields() const { return master_link_.FieldNames(); }
  void SetMasterFields(const std::string& names) { master_link_.SetFieldNames(names); }
  TRZExportToSqlOptions& ExportToSqlOptions() { return export_to_sql_options_; }
  // Inactive required; true also names the database "TEMP".
  void SetTemporary(bool value);
  bool Temporary() const { return temporary_; }

  // Table management. CreateTable refuses an existing table with 30247:
  // a table is replaced only where the caller deletes it first.
  void CreateTable();
  void DeleteTable();
  void EmptyTable();
  void RenameTable(const std::string& new_name);
  void RenameField(const std::string& old_name, const std::string& new_name);
  // Field lists separated by ";"; options: primary, unique, all
  // descending, all case-insensitive. Both raise 20228 when the table
  // cannot be had exclusively: another user has it open.
  void AddIndex(const std::string& name, const std::string& fields,
                const std::string& case_ins_fields = "", const std::string& desc_fields = "",
                plat::TIndexOptions options = 0);
  void DeleteIndex(const std::string& name);
  // Reads the index definitions when they are out of date.
  void UpdateIndexDefs();
  int64_t LastAutoincValue(const std::string& field_name);
  std::string FindOrCreateIndexByFields(const TRZIndexColumnLists& columns);
  void SwitchToIndexByFields(const TRZIndexColumnLists& columns);

  // Ranges and key searches: the Set... calls put the table into dsSetKey
  // editing a key buffer; Post commits the key edit, Cancel abandons it.
  void SetRangeStart();
  void SetRangeEnd();
  void EditRangeStart();
  void EditRangeEnd();
  // Applies the edited range; moves to the first record when it changed.
  void ApplyRange();
  void CancelRange();
  void SetRange(const std::vector<plat::Variant>& start_values,
                const std::vector<plat::Variant>& end_values);
  void SetKey();
  void EditKey();
  // Moves to the first record whose leading index fields equal the key;
  // false (staying) when none does.
  bool GotoKey();
  bool FindKey(const std::vector<plat::Variant>& key_values);
  void Post();
  void Cancel();

  // Copy, import and restructure. The definitions they work from: the
  // advanced ones of the table and the restructure ones, which a caller
  // edits before RestructureTable.
  using TRZDataSet::AdvFieldDefs;
  using TRZDataSet::AdvIndexDefs;
  using TRZDataSet::RestructureFieldDefs;
  using TRZDataSet::RestructureIndexDefs;
  // Before and after events get this table; progress events the dataset
  // being read. Without them a non-silent database shows the wait window.
  TDataSetNotifyEvent BeforeCopy, AfterCopy, BeforeImport, AfterImport, BeforeRestructure,
      AfterRestructure;
  TRZProgressEvent OnCopyProgress, OnImportProgress, OnRestructureProgress;

  // Creates this (inactive) table with the definitions of `source` (open)
  // and fills it, ignoring record errors. A source that is no engine
  // dataset gives its FieldDefs and `index_defs`, whose indexes without
  // fields are logged and skipped. True when nothing was logged; a table
  // that cannot be created is logged and gives false.
  bool ImportTable(plat::TDataSet& source, std::string& log,
                   const plat::TIndexDefs* index_defs = nullptr);
  // Copies this table (structure, indexes when asked, records) into
  // `destination_name` of its own database, "MEMORY" or another file.
  // Raises 30447 for a copy onto itself, 30448 for an existing destination
  // without `replace` and 30450 when it cannot be created; with
  // `ignore_errors` these and the record errors are logged instead (false).
  // The table comes back open at its record when it was open.
  // `continue_copy`, when given, receives the user's answer.
  bool CopyTable(const std::string& destination_name, std::string& log, int32_t highest = 100,
                 int32_t lowest = 0, bool copy_indexes = true, bool replace = false,
                 bool ignore_errors = false, const std::string& password = "",
                 const std::string& destination_file = "", bool* continue_copy = nullptr);
  // Builds this (inactive) table anew from its restructure definitions and
  // copies its records over, columns matched by identifier, holding the
  // table exclusively meanwhile. Whatever fails, and whenever the process
  // dies, the table is found whole: as it was until the commit that drops
  // it and gives its name to the new one, the new one from then on. False
  // (logged) when the new table cannot be made or take the name, or the
  // user stopped; a failing record is raised.
  bool RestructureTable(std::string& log);

  plat::TDataSource* GetDataSource() const override { return MasterSource(); }
  void DataEvent(plat::TDataEvent event, intptr_t info) override;

 protected:
  std::unique_ptr<TRZLocalCursor> CreateHandle() override;
  // Without an open cursor the definitions come from a short-lived one.
  void InternalInitFieldDefs() override;
  void AfterOpenHook() override;
  void DoOnNewRecord() override;

 private:
  void RequireTableName() const;
  // CreateTable, with the unnamed NOT NULL and CHECK constraints named after
  // `owner`: a restructure's successor names them after the table whose
  // name it takes over, as every message that names them does.
  void CreateTableFor(const std::string& owner);
  // A cursor on the table of this component, not yet opened.
  std::unique_ptr<TRZLocalCursor> NewTableCursor();
  std::unique_ptr<TRZLocalCursor> OpenTableCursor();
  // Runs `action` on the open cursor, or on a short-lived one holding `flag`.
  void WithTableCursor(int32_t flag, const std::function<void(TRZLocalCursor&)>& action);
  // Runs `action` on a short-lived unopened cursor holding DB flag 3.
  void WithManagementCursor(const std::function<void(TRZLocalCursor&)>& action);
  void CheckNotInTransaction(int32_t code, const char* operation);
  void ReadIndexDefs(TRZLocalCursor& cursor);
  std::string ResolvedIndexName();
  void ChangeIndex(const std::string& text, bool by_fields);
  void PrepareCreateDefs();
  // Values converted to the storage type (an empty text becomes NULL); a
  // size only for texts and bytes.
  static void PrepareAdvFieldDef(TRZAdvFieldDef& def);
  void ValidateAdvFieldDefs() const;
  void AddMissingFieldDefs();
  // nil_code is raised without a cursor.
  void EditKeyBuffer(int32_t index, bool clear, int32_t nil_code);
  // Makes the key buffer current, saving it first (and clearing it).
  void ClearKeyBuffer(int32_t index, bool clear);
  void EndKeyEdit(bool commit);
  // Fills the key buffer's leading fields (nothing else changes state).
  void SetKeyFields(int32_t index, const std::vector<plat::Variant>& values);
  bool SetCursorRange();
  void ResetCursorRange();
  // The master's values into both range keys and the cursor range; true
  // when the range changed.
  bool SetMasterRange();
  void MasterChanged();
  void MasterDisabled();
  // The steps of a copy, import or restructure by this table's events.
  TRZOperationSteps OperationSteps(const TDataSetNotifyEvent& before,
                                   const TRZProgressEvent& progress,
                                   const TDataSetNotifyEvent& after, const std::string& message);
  // A table component on the same database and store as this one.
  void MakeSibling(TRZTable& table, const std::string& table_name,
                   const std::string& database_name) const;
  // The restructure field definitions of a table being opened outlive it.
  void OpenKeepingRestructureDefs();

  std::string table_name_;
  bool exclusive_ = false;
  bool temporary_ = false;
  std::string index_text_;
  bool index_by_fields_ = false;
  plat::TMasterDataLink master_link_;
  bool store_defs_ = false;
  plat::TIndexDefs index_defs_;
  TRZExportToSqlOptions export_to_sql_options_;
};

}  // namespace rz
