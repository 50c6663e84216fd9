#pragma once

// The path from the dataset components to a stored table: one cursor per
// open table, bound to the shared table object of its session's database.
// It owns its record buffers, its copies of the table's definitions, its
// filter, record bitmap and position cache; the table and database objects
// are borrowed from the session.
//
// Record writes (Edit, Post, Delete) never raise for the conditions of
// their result codes: the code stays in the cursor (ResultCode) for the
// dataset to turn into its error. A write that raises for another reason
// has rolled its own pages back first, so nothing half done is committed
// by a later change.
//
// A record's image is compared field by field (NULL flags, then the value
// of every non-NULL field up to a text's end), so bytes left in NULL fields
// or after a text's end never make a record look changed by another user.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expressions/expr_bindings.h"
#include "engine/expressions/expression.h"
#include "engine/schema/scan_condition_code.h"
#include "engine/storage/btree/record_index.h"
#include "engine/storage/cursor_session.h"
#include "engine/storage/record_bitmap.h"
#include "engine/storage/table_managers.h"
#include "engine/values/value_buffer.h"

namespace rz {

class TRZDatabaseData;
class TRZLocalSession;
class TRZLocalBLOBStream;

// Result codes of record writes; 0 is success.
enum : int32_t {
  kResultInsertFailed = -1,
  kResultUpdateFailed = -2,
  kResultDeleteFailed = -3,
  kResultChangedByOther = -4,
  kResultDeleteChangedByOther = -5,
  kResultRecordGone = -6,
  kResultDeleteRecordGone = -7,
  kResultCheckFailed = -8,
  kResultTemporaryEdit = -9,
  kResultTemporaryDelete = -10,
  kResultRecordLocked = -12,
  kResultTableLocked = -13,
};

// Table and record lock types a write asks for.
enum : int32_t {
  kTableLockBlob = 1,
  kTableLockEdit = 2,
  kTableLockTransaction = 3,
  kTableLockWrite = 4
};

// Tries and delays (ms) of the lock requests of record writes in a
// multi-user session; tests shorten them.
struct TRZCursorLockRetries {
  int32_t edit_tries = 900;
  int32_t edit_delay = 100;
  int32_t post_tries = 2250;
  int32_t post_delay = 40;
  int32_t delete_tries = 900;
  int32_t delete_delay = 100;
  int32_t record_tries = 15;
  int32_t record_delay = 100;
  int32_t blob_tries = 2250;
  int32_t blob_delay = 40;
};

class TRZLocalCursor : public TRZCursor, public ExprCursor {
 public:
  explicit TRZLocalCursor(TRZLocalSession& session);
  ~TRZLocalCursor() override;
  TRZLocalCursor(const TRZLocalCursor&) = delete;
  TRZLocalCursor& operator=(const TRZLocalCursor&) = delete;

  // Table operations; all raise ERZException.
  // Creates (replacing an existing one) the table; the cursor is closed.
  void CreateTable(const TRZFieldDefs& fields, const TRZIndexDefs& indexes,
                   const TRZConstraintDefs& constraints);
  // 20132 when the database has no such table.
  void DeleteTable();
  void EmptyTable();
  // 30451 when the new name exists, 30452 for the same name.
  void RenameTable(const std::string& new_name);
  // Drops the table and gives its name to the table `successor` in one
  // step, when its change counter still stands at `changes`
  // (TRZTableData::HandOverName); false, nothing done, where the storage
  // has none. 20132 when the database has no such table.
  bool HandOverTableName(const std::string& successor, int32_t changes);
  void InitFieldDefs();
  // Opens the table; a missing table raises 10028 (unless the design-state
  // flag is set, when it is created from the definitions).
  void OpenTable(const TRZFieldDefs& fields = {}, const TRZIndexDefs& indexes = {},
                 const TRZConstraintDefs& constraints = {});
  void OpenOnTableData(TRZTableData& table);
  void CloseTable();
  bool IsOpen() const { return table_ != nullptr; }
  void LockTableData();
  void UnlockTableData();
  bool LockTable(int32_t lock_type, int32_t tries, int32_t delay_ms);
  bool UnlockTable(int32_t lock_type, bool flag);
  void RenameField(const std::string& old_name, const std::string& new_name);
  const TRZIndexDefs& GetIndexDefs();
  void AddIndex(const TRZIndexDef& def);
  void DeleteIndex(const std::string& name);
  void DeleteAllIndexes();
  std::string FindOrCreateIndexByFields(TRZIndexColumnLists columns);
  // The active index becomes the named one, or none (stored order).
  void SetIndexName(const std::string& name);

  // Records.
  // All fields NULL, the rest zeroed; defaults unless a temporary table.
  void InitRecordBuffer(uint8_t* buffer, bool apply_defaults);
  int64_t GetRecordCount();
  // See TRZTableData::VisitMatches.
  bool VisitMatches(const TRZMatchVisit& visit);
  uint8_t GetRecord(uint8_t mode);
  void SetRecNo(int64_t rec_no);
  int64_t GetRecNo();
  void First() { SetBofEof(true, false); }
  void Last() { SetBofEof(false, true); }
  void InitInsert() {}
  void Edit();
  void Cancel(bool was_insert);
  void Post(bool is_insert);
  void Delete();
  int32_t ResultCode() const { return result_code_; }
  const std::string& ConstraintMessage() const { return constraint_message_; }
  bool CheckConstraints(bool is_insert);
  int64_t GetLastAutoincValue(int32_t field_no);
  // The field's autoincrement counter: the last number the table handed
  // out or was given.
  int64_t AutoincCounter(int32_t field_no) const;
  // Raises the counter to `value`, never lowers it, as a write of the
  // cursor's session under the table lock a Post takes; ResultCode tells
  // as after a Post.
  void RaiseAutoincCounter(int32_t field_no, int64_t value);
  void BeginStatement();
  void CommitStatement();
  void RollbackStatement();
  bool InStatement() const override { return in_statement_; }

  // BLOBs of the current record buffer.
  // A stream over the visible BLOB field, owned by the cursor until
  // CloseBlob. Raises 10110 for a bad field number and 10115 for a second
  // writer of one field (readers may share it with a writer); null when a
  // multi-user BLOB lock or the stored record cannot be had.
  TRZLocalBLOBStream* OpenBlob(bool is_insert, bool is_edit, uint8_t mode, int32_t field_no);
  // Writes every writing stream of the field back into the record buffer
  // and frees the field's streams; 10118 for a bad field number.
  void CloseBlob(int32_t field_no);
  // Closes every open stream, or only the writing ones.
  void FreeBlobs(bool only_writable);

  // Views of the records.
  // Shows one record of every group equal over the fields' leading
  // columns of an index on them, the first in index order.
  void SwitchToIndexByFields(TRZIndexColumnLists columns);
  void SetFilter(std::string_view text, bool case_insensitive, bool partial_compare);
  void CancelFilter();
  // The query condition (owned by the query) is bound to this cursor.
  void SetQueryCondition(TRZExpression* condition);
  bool Locate(std::string_view field_names, std::span<const TRZVariant> values,
              bool case_insensitive, bool partial_compare);
  bool FindKey(TRZScanConditionCode code);
  bool LocateByFieldValue(std::string_view field_name, ExprOperator op, const TRZVariant& value);

  // Field access by visible field number (table field number with
  // table_fields). NULL fields read as false / NULL.
  bool GetFieldData(int32_t field_no, void* value, const uint8_t* record) const;
  void SetFieldData(int32_t field_no, const void* value, uint8_t* record);
  void GetFieldValue(TRZVariant& value, int32_t field_no, bool table_fields) const;
  // Into the given record buffer, or the current one when null.
  void SetFieldValue(const TRZVariant& value, int32_t field_no, uint8_t* record, bool table_fields);
  // Visible fields: the named table fields in order, renamed to their
  // aliases (a taken alias gets "_1", "_2", ...).
  void SetProjection(const std::vector<std::string>& field_names,
                     const std::vector<std::string>& alias_names);
  const TRZFieldDefs& VisibleFieldDefs() const { return visible_fields_; }
  const TRZFieldDefs& TableFieldDefs() const { return table_fields_; }
  int32_t RecordBufferSize() const override { return record_buffer_size_; }
  // Two record images of this table hold the same values (see the top of
  // this file).
  bool SameRecordImages(const uint8_t* a, const uint8_t* b) const;

  TRZTableData* TableData() const { return table_; }
  TRZLocalSession& Session() const { return session_; }
  void SetLockRetries(const TRZCursorLockRetries& retries) { retries_ = retries; }

  // TRZCursor.
  int32_t SessionId() const override;
  void SavePosition() override;
  void RestorePosition() override;
  void ForEachTableRecord(TRZTableData& table,
                          const std::function<void(TRZCursor& reader)>& visit) override;

  // ExprCursor.
  const TRZFieldDef* FindFieldDef(std::string_view name) const override;
  const uint8_t* CurrentRecordBuffer() const override { return RecordBuffer(); }
  void ReadMemo(const uint8_t* record, int32_t field_no, TRZVariant& value) const override;
  void SetFieldValue(uint8_t* record, int32_t field_no, const TRZVariant& value) const override;

 private:
  struct SavedPosition {
    bool bof;
    bool eof;
    TRZRecordAddress address;
  };

  TRZDatabaseData& Database() const;
  // Runs under the database lock a table operation on the cursor's table
  // (closing the cursor first); missing_code when the table does not exist.
  TRZTableData& ClosedTableFrame(int32_t missing_code, int32_t null_code);
  // The table's shared object: a disk table's is made on first use, an
  // in-process table's exists as long as the table; null when none.
  TRZTableData* FindOrMakeTableData(TRZDatabaseData& database);
  void OpenOn(TRZTableData& table);
  void RefreshDefinitions();
  bool MultiUser() const;
  int32_t LockTypeFor(int32_t outside_transaction) const;
  // The table lock, then the record lock; a result code, 0 when held.
  int32_t LockForChange(int32_t table_lock, int32_t tries, int32_t delay);
  // A Post's table lock between processes; false, with the result code
  // set, when it cannot be had.
  bool LockForWrite(int32_t write_lock);
  // Edit's locks, once: nothing when they are not held.
  void ReleaseChangeLocks(int32_t table_lock);
  // Re-reads the current record into the buffer's place; the buffer keeps
  // its contents. kNoSuchRecord when the record is gone.
  bool RereadDiffers(const uint8_t* expected, bool* gone);
  bool IsTemporaryTable() const;
  void ApplyWrite(int32_t session_id, const std::function<void()>& write);
  const TRZFieldDef& TableFieldOf(int32_t field_no, bool table_fields, int32_t table_code,
                                  int32_t visible_code) const;
  void AllocateBuffers();
  // Writes a writing stream back and frees it.
  void CloseBlobStream(size_t index);

  TRZLocalSession& session_;
  TRZTableData* table_ = nullptr;
  TRZFieldDefs table_fields_;
  TRZFieldDefs visible_fields_;
  TRZIndexDefs index_defs_;
  TRZConstraintDefs constraint_defs_;
  bool projection_set_ = false;
  std::vector<uint8_t> own_record_;
  std::vector<uint8_t> own_old_record_;
  std::vector<uint8_t> own_key_;
  int32_t record_buffer_size_ = 0;
  std::unique_ptr<TRZExpression> filter_;
  std::unique_ptr<TRZRecordBitmap> bitmap_;
  std::unique_ptr<TRZIndexPositionCache> position_cache_;
  std::vector<SavedPosition> saved_positions_;
  std::vector<std::unique_ptr<TRZLocalBLOBStream>> blobs_;
  int32_t result_code_ = 0;
  std::string constraint_message_;
  bool in_statement_ = false;
  // Edit's table and record locks are held: a failed Post releases them
  // already, and the Cancel that follows must not release them again.
  bool holds_edit_locks_ = false;
  TRZCursorLockRetries retries_;
};

}  // namespace rz
