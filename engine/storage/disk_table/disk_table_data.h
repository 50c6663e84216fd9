#pragma once

// One table of a database file, shared by the cursors of a process.
//
// On disk a table is its table-list entry, three catalog files (metadata:
// field, index and constraint definitions and the two tree roots, zlib
// compressed; most-updated: autoincrement counters, change counter and
// record count; locks: one lock byte per type and connection slot) and its
// record, BLOB and index pages. Structure changes run in the system session
// and are committed at once; record changes run in the cursor's session
// and are committed with it.
//
// A change that fails (a false result or an exception) rolls back the
// pages its session changed before it returns, so nothing it left half
// done is committed by a later change. A record update writes the record
// before it re-keys the indexes, so a refused write leaves the indexes as
// they were. In a multi-user database every read takes a read lock, and a
// read lock that is not granted raises "Table is locked" instead of
// answering as if the table had no such record.
//
// A session that holds the table already (a statement's read lock, a write
// or transaction lock; see table_lock_manager.h) reads under that hold:
// no other writer can commit to the table until it ends, so the reads take
// no lock of their own, page versions read once stay known, and the
// counters in memory need no read while they are that session's view and
// no hold of the process changed since they were read. Sessions of the
// process share the counters in memory: each read or change by another
// session makes them that session's view.
//
// A record change inside a statement or transaction of the only session
// of the process leaves the counters in memory, unwritten, instead of
// writing them into the session's pages of the most-updated file at every
// row. They are written once, with what every row would have written last:
// before any commit of the session's pages (the store calls back through
// the database), before they are read again, before the managers go and
// when a second session connects. A rollback of the session's pages drops
// them with the pages. So no commit makes records durable without the
// counters that count them, and another process reads only committed
// counters, the same as before.
//
// The members are defined by concern: disk_table_data.cpp (the object, its
// managers and commits), disk_table_catalog.cpp (catalog files, metadata,
// counters and the catalog kept between opens), disk_table_structure.cpp
// (creating, opening, dropping, emptying and renaming, fields and indexes),
// disk_table_records.cpp (record IDs, BLOBs and record changes),
// disk_table_reads.cpp (reads under the read lock or a hold) and
// disk_table_locks.cpp (table and record locks).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/storage/disk/internal_file.h"
#include "engine/storage/disk/table_locks_file.h"
#include "engine/storage/disk_table/disk_blob_manager.h"
#include "engine/storage/disk_table/disk_record_manager.h"
#include "engine/storage/table_data.h"
#include "engine/storage/temporary_page_manager.h"

namespace rz {

class TRZDiskDatabaseData;

inline constexpr uint16_t kTableMetadataPageType = 8;
inline constexpr uint16_t kTableMostUpdatedPageType = 9;
inline constexpr int32_t kTableReadLock = 1;
inline constexpr int32_t kTableOpenLock = 0;
inline constexpr int32_t kTableExclusiveLock = 6;

class TRZDiskTableData : public TRZTableData {
 public:
  TRZDiskTableData(TRZDiskDatabaseData& database, std::string table_name, bool memory_only);
  ~TRZDiskTableData() override;

  void CreateRecordManager() override;
  void SetFieldDefs(const TRZFieldDefs& defs) override;
  void SetIndexDefs(const TRZIndexDefs& defs) override;
  // 30040 for a constraint type other than primary key, unique, not null
  // and check.
  void SetConstraintDefs(const TRZConstraintDefs& defs) override;
  void CommitSession(int32_t session_id, bool in_transaction) override;
  void RollbackSession(int32_t session_id, bool in_transaction) override;
  // 20128 without fields; the table list's 30395 for a name taken. A
  // failure leaves nothing of the table.
  void CreateTable(TRZCursor& cursor, const TRZFieldDefs& field_defs,
                   const TRZIndexDefs& index_defs,
                   const TRZConstraintDefs& constraint_defs) override;
  // Frees every page of the table and its list entry; a failure part-way
  // rolls the whole drop back and raises.
  void DeleteTable(TRZCursor* cursor, bool force) override;
  // The drop and the successor's new name are one commit: whoever opens
  // the table finds either this table or the successor, whole.
  bool HandOverName(const std::string& successor, int32_t changes, TRZCursor& cursor) override;
  void EmptyTable(TRZCursor* cursor) override;
  void RenameTable(const std::string& new_name, TRZCursor& cursor) override;
  // Opens the table for the cursor under its open lock: 20242 when this
  // process has it open and exclusive access is asked for, 20208 / 20209
  // when another process holds it.
  void AddCursor(TRZCursor& cursor) override;
  void RemoveCursor(TRZCursor& cursor) override;
  void RenameField(const std::string& old_name, const std::string& new_name) override;
  void AddIndex(const TRZIndexDef& def, TRZCursor& cursor) override;
  void DropIndex(int32_t index_id, TRZCursor* cursor) override;
  int64_t GetRecordIdLimit(int32_t session_id) override;
  int64_t RecordAddressToRecordId(const TRZRecordAddress& address) override;
  TRZRecordAddress RecordIdToRecordAddress(int64_t record_id) override;
  void ReleaseRecordBuffer(uint8_t* record_buffer) override { FreeCachedBlobs(record_buffer); }
  void FreeCachedBlob(uint8_t* record_buffer, int32_t field_no) override;
  // 20149 for a field of block size 0; 20248 for a negative size read.
  std::unique_ptr<TRZLocalBLOBStream> OpenBlobStream(int32_t session_id, const uint8_t* record,
                                                     bool is_new, uint8_t mode,
                                                     int32_t field_no) override;
  void WriteBlob(uint8_t* record, int32_t field_no, TRZLocalBLOBStream& stream) override;
  bool InsertRecord(TRZCursor& cursor) override;
  bool DeleteRecord(TRZCursor& cursor) override;
  bool UpdateRecord(TRZCursor& cursor) override;
  void RaiseAutoincCounter(TRZCursor& cursor, int32_t field_no, int64_t value) override;
  void SetPhysicalRecNo(TRZCursor& cursor, int64_t rec_no) override;
  int64_t GetPhysicalRecNo(TRZCursor& cursor) override;
  int64_t GetPhysicalRecordCount(TRZCursor& cursor) override;
  // Nothing for a table no cursor has open: it reads its counters when
  // opened.
  void ReloadAfterRollback(int32_t session_id) override;
  bool LockTable(int32_t session_id, int32_t lock_type, int32_t tries, int32_t delay_ms) override;
  bool UnlockTable(int32_t session_id, int32_t lock_type) override;
  bool LockRecord(int32_t session_id, const TRZRecordAddress& address, int32_t tries,
                  int32_t delay_ms) override;
  void UnlockRecord(int32_t session_id, const TRZRecordAddress& address) override;

  // Reads under the read lock; "Table is locked" (20212 for GetRecord and
  // for counting or visiting a restricted cursor's records, 20214 Locate, 20215
  // FindKey, 20216 SetRecNo, 20217 GetRecNo) when it is not granted.
  uint8_t GetRecord(TRZCursor& cursor, uint8_t mode) override;
  int64_t GetRecordCount(TRZCursor& cursor) override;
  bool VisitMatches(TRZCursor& cursor, const TRZMatchVisit& visit) override;
  bool Locate(TRZCursor& cursor, TRZExpression* expression) override;
  bool FindKey(TRZCursor& cursor, TRZScanConditionCode code) override;
  void SetRecNo(TRZCursor& cursor, int64_t rec_no) override;
  int64_t GetRecNo(TRZCursor& cursor) override;

  // Closes the catalog files and frees the managers of a table no cursor
  // has open; before its store goes, the database releases what each
  // table kept.
  void ReleaseCatalog();
  void ReadMetadata(int32_t session_id);
  void WriteMetadata(int32_t session_id);
  // 20176 without a most-updated file.
  void ReadMostUpdated(int32_t session_id);
  // 20164 when the counters outgrow their buffer.
  void WriteMostUpdated(int32_t session_id);
  // Writes the counters when they wait unwritten for that session.
  void WriteUnwrittenCounters(int32_t session_id);
  // After a rollback of the session's pages: its unwritten counters went
  // with them.
  void DiscardUnwrittenCounters(int32_t session_id);
  int32_t TableId() const { return table_id_; }
  TRZDiskRecordManager* DiskRecords() const;
  TRZDiskBlobManager* Blobs() const { return blobs_.get(); }

  // Lets go of the session's read lock when the locks file that starts
  // there is this table's open one; false, nothing done, when it is not.
  bool ReleaseReadBy(int32_t session_id, int32_t locks_start);

 private:
  TRZDiskDatabaseData& DiskDatabase() const { return disk_database_; }
  TRZDiskPageManager& Store() const;
  bool MultiUser() const;
  // A reader without a slot: a single-user process that writes the file
  // holds every slot and takes no table locks, so none would guard a read.
  // Its commits need the header lock, which a read holds instead, and a
  // statement from its read lock to their release.
  bool ReadsUnderHeaderLock() const;
  // Every change of a table's catalog in this process goes through its
  // object. Single-user with every slot claimed, no other process can
  // change the file; multi-user, every commit of any process moves the
  // file's commit counter on, and a commit cut short is rolled back to the
  // state before it. So after the last cursor the catalog files stay open
  // and the managers loaded, and the next open uses them, as long as they
  // still match the file: catalog_current_ (read or written by this object
  // and no rollback or failed change since), no temporary index, and
  // multi-user the commit counter as it was when they were read. A drop or
  // rename, any rollback while no cursor is open and the closing of the
  // file release them.
  bool CatalogKept();
  // What CatalogKept needs besides the file's word: no cursor open, and the
  // catalog and the locks file still in memory.
  bool CatalogInMemory() const;
  // A shared multi-user open of a table whose catalog is kept, when the
  // catalog still matches the file once the open lock is held; false,
  // holding nothing, when the open has to read it again. Raises 20209 when
  // the lock is refused.
  bool OpenKeptCatalog(TRZCursor& cursor);
  // Within a statement's reads (TRZDiskDatabaseData::BeginStatementReads),
  // whether the statement holds the table's read lock, taking it first
  // when it can at once; a refusal leaves the waiting to the statement's
  // read locks. taken tells whether this call took it.
  bool StatementReadHeld(int32_t session_id, bool& taken);
  // The file's commit counter once the session holds the table: one
  // reading for the whole hold.
  int32_t CommitCounterWhileHeld();
  // After a rollback: what is kept may no longer match the file.
  void DoubtCatalog();
  bool LockForStatement(int32_t session_id, int32_t tries, int32_t delay_ms,
                        bool& release) override;
  bool HasTemporaryIndexes() const;
  // The drop of DeleteTable; with a successor, its list entry takes this
  // table's name in the drop's commit, once the table is held and its
  // change counter found at `changes`.
  void Drop(TRZCursor& cursor, const std::string& successor, int32_t changes);
  // Finds the table in the list and reads its catalog for the cursor.
  void OpenCatalog(TRZCursor& cursor);
  // Reads the managers' definitions and counters from the catalog files,
  // and notes the commit and the metadata's version they are of.
  void LoadCatalog(int32_t session_id);
  // Once the first cursor holds its open lock: reads the catalog again
  // when another process committed a new one since OpenCatalog read it.
  // Such a process held the table to itself (an index made or dropped)
  // until then, so the open lock waited for it; from now on it keeps any
  // other such change out.
  void CatchUpCatalog(int32_t session_id);
  void CreateCatalogFiles();
  void DeleteCatalogFiles();
  void OpenCatalogFiles(int32_t metadata_start, int32_t most_updated_start, int32_t locks_start);
  void CloseCatalogFiles();
  // The managers of an opened table, from its metadata.
  void CreateManagers();
  void FreeManagers();
  // Runs a read under the read lock (multi-user) with code for a refusal,
  // or under the session's hold, or under the header lock.
  template <typename Read>
  auto UnderReadLock(TRZCursor& cursor, int32_t code, Read read);
  // Whether the session holds this table against other writers.
  bool HeldBy(int32_t session_id) const;
  // Page versions known from before the last change of holds are dropped.
  void ForgetStaleVersions();
  // A change under the session's hold reads the table's pages as a read
  // under it does: no other process commits to the table until the hold
  // ends, so a page's version read once stays true through the change.
  void StableReadsWhileHeld(int32_t session_id, std::optional<TRZStableReads>& stable);
  // ReadMostUpdated unless the counters in memory are known to be the
  // session's current view.
  void RefreshCounters(int32_t session_id);
  void ForgetCounters() { counters_session_ = kNoSessionId; }
  // Whether the table is open far enough to have counters to read.
  bool HasCounters() const { return RecordManager() != nullptr && most_updated_file_ != nullptr; }
  // Rolls back what the session changed in this table's pages.
  void RollBackChange(int32_t session_id);
  // The errors a record change raises, under the database lock, when the
  // table has no record manager or the cursor no record buffer (0: the
  // change needs none).
  struct NilErrors {
    int32_t record_manager;
    int32_t record_buffer;
  };
  // Runs a change of the cursor's record under the database lock, with the
  // session's reads held stable; a change that throws or is refused
  // (false) is rolled back.
  bool ChangeRecord(TRZCursor& cursor, NilErrors nil_errors,
                    const std::function<bool(int32_t session_id)>& change);
  // The record is in; bitmap, position and commit follow.
  void FinishRecordChange(TRZCursor& cursor);
  // The counters of a changed record, and the commit outside a statement
  // or transaction.
  void CommitRecordChange(TRZCursor& cursor);
  bool InStatementOrTransaction(const TRZCursor& cursor) const;

  TRZDiskDatabaseData& disk_database_;
  int32_t table_id_ = -1;
  int32_t new_locks_start_ = -1;
  std::unique_ptr<TRZTableLocksFile> locks_file_;
  std::unique_ptr<TRZInternalDBTransactedAccessFile> metadata_file_;
  std::unique_ptr<TRZInternalDBTransactedAccessFile> most_updated_file_;
  std::unique_ptr<TRZDiskBlobManager> blobs_;
  std::unique_ptr<TRZTemporaryPageManager> temporary_store_;
  bool dropping_ = false;
  bool creating_ = false;
  bool exclusive_ = false;
  bool catalog_current_ = false;
  int32_t catalog_commit_ = 0;
  // The version of the metadata's first page when the catalog was read.
  int32_t catalog_version_ = 0;
  // Whose view the counters in memory are, and the lock manager's hold
  // count and the file's commit counter when they were read.
  int32_t counters_session_ = kNoSessionId;
  uint64_t counters_hold_changes_ = 0;
  int32_t counters_commit_ = 0;
  // The session whose counter changes are not yet in its pages.
  int32_t unwritten_session_ = kNoSessionId;
};

}  // namespace rz
