#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/compression/compressed_blob_stream.h"
#include "engine/schema/constraint_def.h"
#include "engine/schema/field_def.h"
#include "engine/schema/index_def.h"
#include "engine/schema/scan_condition_code.h"
#include "engine/storage/cursor_session.h"
#include "engine/storage/page_manager.h"
#include "engine/storage/record_manager.h"
#include "engine/storage/table_managers.h"

namespace rz {

class TRZDatabaseData;
class TRZExpression;
class TRZLocalBLOBStream;
class TRZRecordBitmap;
class TRZScanSearchCondition;

// One open table of a database, shared by every cursor on it. It owns its
// page store (the pages committed and rolled back with it), its field,
// index, constraint and record managers, which the storage creates. It has
// no lock of its own: Lock enters the database's lock.
class TRZTableData {
 public:
  TRZTableData(TRZDatabaseData& database, std::string table_name, bool memory_only);
  virtual ~TRZTableData();
  TRZTableData(const TRZTableData&) = delete;
  TRZTableData& operator=(const TRZTableData&) = delete;

  virtual void CreateRecordManager() = 0;
  // Copies the definitions with fresh object IDs, lays the record out and
  // resets the autoincrement counters.
  virtual void SetFieldDefs(const TRZFieldDefs& defs);
  virtual void SetIndexDefs(const TRZIndexDefs& defs);
  // Copies with fresh object IDs, then resolves names to IDs and names the
  // unnamed constraints.
  virtual void SetConstraintDefs(const TRZConstraintDefs& defs);
  virtual void GetRecordLayout(TRZCursor& cursor);
  // Outside a transaction the table's store commits (rolls back) the
  // session's pages at once; inside one the database does it at the end.
  virtual void CommitSession(int32_t session_id, bool in_transaction);
  virtual void RollbackSession(int32_t session_id, bool in_transaction);
  virtual void CreateTable(TRZCursor& cursor, const TRZFieldDefs& field_defs,
                           const TRZIndexDefs& index_defs,
                           const TRZConstraintDefs& constraint_defs) = 0;
  // Unless forced, raises 20017 while a cursor has the table open; the
  // storage then removes what it keeps.
  virtual void DeleteTable(TRZCursor* cursor, bool force);
  // Drops this table and gives its name to the table `successor`, which no
  // cursor has open, provided the table's change counter still stands at
  // `changes` (else 20208, nothing done). False, nothing done, where the
  // storage has no single step for it (tables that do not outlive the
  // process): the caller then drops and renames.
  virtual bool HandOverName(const std::string& /*successor*/, int32_t /*changes*/,
                            TRZCursor& /*cursor*/) {
    return false;
  }
  // Resets the autoincrement counters and empties every index; the storage
  // then removes the records.
  virtual void EmptyTable(TRZCursor* cursor);
  // Raises 10150 while a cursor has the table open.
  virtual void RenameTable(const std::string& new_name, TRZCursor& cursor);
  virtual void AddCursor(TRZCursor& cursor);
  virtual void RemoveCursor(TRZCursor& cursor);
  // Renames the field and every index column naming it. Raises 30343 for an
  // unknown field, 30344 when the new name is taken.
  virtual void RenameField(const std::string& old_name, const std::string& new_name);
  // Adds and builds the index with the cursor's position kept; a lasting
  // index of a stored table also gets the constraint it implies.
  virtual void AddIndex(const TRZIndexDef& def, TRZCursor& cursor);
  virtual void DropIndex(int32_t index_id, TRZCursor* cursor);
  // The name of an index giving the order asked for, a temporary one built
  // when none exists; its pages are committed for the cursor's session, or
  // rolled back when anything fails. Raises 10324 for an ID without a
  // definition.
  virtual std::string FindOrCreateIndexByFields(TRZCursor& cursor,
                                                const TRZIndexColumnLists& columns);
  virtual int64_t GetRecordIdLimit(int32_t session_id) = 0;
  virtual int64_t RecordAddressToRecordId(const TRZRecordAddress& address) = 0;
  virtual TRZRecordAddress RecordIdToRecordAddress(int64_t record_id) = 0;
  virtual void ReleaseRecordBuffer(uint8_t* /*record_buffer*/) {}
  virtual void FreeCachedBlob(uint8_t* /*record_buffer*/, int32_t /*field_no*/) {}
  // A stream over the BLOB field (table field number) of the record:
  // mode 0 write, 1 read, 2 read and write. A new value (is_new, mode 0 or
  // a NULL field) starts empty, else with the stored value as the session
  // sees it, its own uncommitted changes included. Raises 30040 where the
  // table keeps no BLOBs.
  virtual std::unique_ptr<TRZLocalBLOBStream> OpenBlobStream(int32_t session_id,
                                                             const uint8_t* record, bool is_new,
                                                             uint8_t mode, int32_t field_no);
  // Stores the stream's value into the record's field; an empty value
  // leaves the field NULL. Raises 30040 where the table keeps no BLOBs.
  virtual void WriteBlob(uint8_t* record, int32_t field_no, TRZLocalBLOBStream& stream);
  // FreeCachedBlob for every BLOB field.
  virtual void FreeCachedBlobs(uint8_t* record_buffer);
  virtual bool InsertRecord(TRZCursor& cursor) = 0;
  virtual bool DeleteRecord(TRZCursor& cursor) = 0;
  virtual bool UpdateRecord(TRZCursor& cursor) = 0;
  virtual void SetPhysicalRecNo(TRZCursor& cursor, int64_t rec_no) = 0;
  virtual int64_t GetPhysicalRecNo(TRZCursor& cursor) = 0;
  virtual int64_t GetPhysicalRecordCount(TRZCursor& cursor) = 0;
  virtual int64_t GetLastAutoincValue(int32_t /*field_no*/, int32_t /*session_id*/) { return 0; }
  // Raises the field's autoincrement counter to `value`, never lowers it:
  // a change of the cursor's session, kept and committed as the counters
  // of a record insert are.
  virtual void RaiseAutoincCounter(TRZCursor& /*cursor*/, int32_t field_no, int64_t value) {
    FieldManager().RaiseAutoincCounter(field_no, value);
  }
  // Moves on with every change of the table's records: what record
  // bitmaps and remembered index positions are stamped with.
  virtual int32_t ChangeCounter() const { return record_manager_->ChangeCounter(); }
  // Table and record locks between processes for a session (lock type 1
  // BLOB read, 2 edit, 3 in a transaction, 4 write), tried tries times
  // delay_ms apart; tables only this process sees grant them at once.
  virtual bool LockTable(int32_t /*session_id*/, int32_t /*lock_type*/, int32_t /*tries*/,
                         int32_t /*delay_ms*/) {
    return true;
  }
  virtual bool UnlockTable(int32_t /*session_id*/, int32_t /*lock_type*/) { return true; }
  // A statement's read lock (LockTable's type 1). A table whose session's
  // running reads keep their locks (TRZDatabaseData::BeginStatementReads)
  // takes it for them, to their end, unless they hold it already: release
  // is false then, as the reads let it go. Else as LockTable, release true.
  virtual bool LockForStatement(int32_t session_id, int32_t tries, int32_t delay_ms,
                                bool& release) {
    release = true;
    return LockTable(session_id, 1, tries, delay_ms);
  }
  virtual bool LockRecord(int32_t /*session_id*/, const TRZRecordAddress& /*address*/,
                          int32_t /*tries*/, int32_t /*delay_ms*/) {
    return true;
  }
  virtual void UnlockRecord(int32_t /*session_id*/, const TRZRecordAddress& /*address*/) {}
  // Re-reads whatever the table caches from its pages.
  virtual void ReloadAfterRollback(int32_t /*session_id*/) {}
  // Navigation, counting, Locate and scans of a cursor over the table
  // (scan/table_navigation.cpp and scan/table_scan.cpp), all under the
  // database lock. A restricted cursor (filter, query condition, record
  // test, range or distinct key) sees only matching records; its counts
  // and numbers come from its record bitmap.
  //
  // Moves the cursor (kRequestCurrent, kRequestNext, kRequestPrior) and
  // loads the record into its buffer: kRecordDelivered, kNoRecordBefore,
  // kNoRecordAfter, or kNoSuchRecord when the current record is gone or
  // not visible (the cursor then keeps its position).
  virtual uint8_t GetRecord(TRZCursor& cursor, uint8_t mode);
  // The first record meeting the expression becomes current and is loaded;
  // when none does the cursor stays where it was. Raises 10272 without an
  // expression.
  virtual bool Locate(TRZCursor& cursor, TRZExpression* expression);
  // Locate by the cursor's key search values on its active index (20258
  // without one); the record found is not loaded.
  virtual bool FindKey(TRZCursor& cursor, TRZScanConditionCode code);
  virtual int64_t GetRecordCount(TRZCursor& cursor);
  // Goes to the n-th (1-based) visible record; past the count, the last.
  virtual void SetRecNo(TRZCursor& cursor, int64_t rec_no);
  // -1 at either end or without records.
  virtual int64_t GetRecNo(TRZCursor& cursor);
  // Range, filter, query condition and record test, on the cursor's
  // record buffer.
  virtual bool RecordMatchesFilter(TRZCursor& cursor);
  // Finds the next (prior) visible record from the cursor's position, or
  // the first (last) with restart, meeting the expression and the key
  // condition as well; its address in found. With fill the scan goes on
  // to the end, setting the bitmap's bit of every match, and reports
  // false.
  // With visit as well, each match's address and record (memory layout)
  // are handed to it as the fill meets them.
  bool Scan(TRZCursor& cursor, TRZExpression* expression, bool fill, TRZRecordBitmap* bitmap,
            TRZRecordAddress* found, bool forward, bool restart,
            const TRZScanSearchCondition* key_condition, const TRZMatchVisit* visit = nullptr);
  // Hands every record a restricted cursor sees to visit, once each and in
  // no set order, from one planned walk (a step of the cursor plans its
  // own); the cursor's bitmap is filled on the way and its position kept.
  // False, visiting nothing, for a cursor with a distinct key: which record
  // of a key stays is settled only after the walk.
  virtual bool VisitMatches(TRZCursor& cursor, const TRZMatchVisit& visit);
  // One record for the request: along its index for next and prior, else
  // from the record manager.
  void ReadRecord(int32_t session_id, RecordRequest& request, TRZIndexPositionCache* cache);

  void Lock();
  void Unlock();
  // Null bitmap plus all memory field sizes; raises 10131 without fields.
  int32_t GetMemoryRecordSize();
  // Every definition of the list gets a fresh ID from the database.
  void AssignObjectIds(TRZMetaObjectDefs& defs);
  // Drops the first index until none is left.
  void DropAllIndexes(TRZCursor* cursor);

  TRZDatabaseData& Database() const { return database_; }
  const std::string& TableName() const { return table_name_; }
  TRZPageManager* PageStore() const {
    return shared_page_store_ != nullptr ? shared_page_store_ : page_store_.get();
  }
  TRZBaseFieldManager& FieldManager() const { return *field_manager_; }
  TRZBaseIndexManager& IndexManager() const { return *index_manager_; }
  TRZBaseConstraintManager& ConstraintManager() const { return *constraint_manager_; }
  TRZBaseRecordManager* RecordManager() const { return record_manager_.get(); }
  int32_t CursorCount() const { return static_cast<int32_t>(cursors_.size()); }
  bool MemoryOnly() const { return memory_only_; }

 protected:
  void SetTableName(std::string name) { table_name_ = std::move(name); }
  const std::vector<TRZCursor*>& Cursors() const { return cursors_; }
  void SetPageStore(std::unique_ptr<TRZPageManager> store) { page_store_ = std::move(store); }
  // The store of a database file: the table works in it but does not own
  // it.
  void SetSharedPageStore(TRZPageManager* store) { shared_page_store_ = store; }
  void SetFieldManager(std::unique_ptr<TRZBaseFieldManager> m) { field_manager_ = std::move(m); }
  void SetIndexManager(std::unique_ptr<TRZBaseIndexManager> m) { index_manager_ = std::move(m); }
  void SetConstraintManager(std::unique_ptr<TRZBaseConstraintManager> m) {
    constraint_manager_ = std::move(m);
  }
  void SetRecordManager(std::unique_ptr<TRZBaseRecordManager> m) { record_manager_ = std::move(m); }
  // After the cursor's record went in or changed: its record bitmap takes
  // or drops it by the cursor's filter, and a bitmap that was current
  // stays current.
  void IncludeChangedRecord(TRZCursor& cursor);
  // A delete of the cursor's current record: where the cursor goes
  // afterwards (the next visible record, else the prior one) and whether
  // its bitmap was current. Planning leaves the cursor's buffer, position
  // and address as they were; finishing drops the record from the bitmap
  // and moves the cursor.
  struct DeletePlan {
    TRZRecordAddress doomed;
    TRZRecordAddress successor;
    bool has_successor = false;
    bool bitmap_current = false;
  };
  DeletePlan PlanDelete(TRZCursor& cursor);
  void FinishDelete(TRZCursor& cursor, const DeletePlan& plan);
  // The descriptor of a new value of the BLOB field; zero_block_code for a
  // field of block size 0.
  TRZBLOBDescriptor NewBlobDescriptor(int32_t field_no, int32_t zero_block_code) const;

 private:
  // Whether the index of a cursor's table carries a constraint.
  static bool ImpliesConstraint(const TRZIndexDef& def, const TRZCursor& cursor);

  std::unique_ptr<TRZPageManager> page_store_;
  TRZPageManager* shared_page_store_ = nullptr;
  TRZDatabaseData& database_;
  std::string table_name_;
  std::unique_ptr<TRZBaseFieldManager> field_manager_;
  std::unique_ptr<TRZBaseConstraintManager> constraint_manager_;
  std::unique_ptr<TRZBaseIndexManager> index_manager_;
  std::unique_ptr<TRZBaseRecordManager> record_manager_;
  std::vector<TRZCursor*> cursors_;
  bool memory_only_;
};

}  // namespace rz
