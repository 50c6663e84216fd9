#include <mutex>

#include "engine/base/rz_exception.h"
#include "engine/storage/disk_table/disk_database.h"
#include "engine/storage/disk_table/disk_table_data.h"
#include "engine/storage/table_managers.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

namespace {

// The tables lock of the database, released on every path.
class TablesLock {
 public:
  TablesLock(TRZDiskDatabaseData& database, bool take) : database_(take ? &database : nullptr) {
    if (database_ != nullptr) database_->LockTables();
  }
  ~TablesLock() {
    if (database_ != nullptr) database_->UnlockTables();
  }
  TablesLock(const TablesLock&) = delete;
  TablesLock& operator=(const TablesLock&) = delete;

 private:
  TRZDiskDatabaseData* database_;
};

// The cursor's exclusive request, set for one operation and restored.
class ExclusiveRequest {
 public:
  explicit ExclusiveRequest(TRZCursor& cursor) : cursor_(cursor), saved_(cursor.Exclusive()) {
    cursor.SetExclusive(true);
  }
  ~ExclusiveRequest() { cursor_.SetExclusive(saved_); }
  ExclusiveRequest(const ExclusiveRequest&) = delete;
  ExclusiveRequest& operator=(const ExclusiveRequest&) = delete;

 private:
  TRZCursor& cursor_;
  bool saved_;
};

}  // namespace

void TRZDiskTableData::CreateTable(TRZCursor& cursor, const TRZFieldDefs& field_defs,
                                   const TRZIndexDefs& index_defs,
                                   const TRZConstraintDefs& constraint_defs) {
  Guard guard(Database().DatabaseLock());
  if (field_defs.GetCount() == 0) {
    throw ERZException(20128, "Error creating table - no fields were specified");
  }
  SetTableName(cursor.TableName());
  table_id_ = Database().GetNextObjectId();
  TablesLock tables(disk_database_, true);
  try {
    CreateCatalogFiles();
    SetFieldDefs(field_defs);
    SetIndexDefs(index_defs);
    SetConstraintDefs(constraint_defs);
    CreateRecordManager();
    GetRecordLayout(cursor);
    WriteMostUpdated(kSystemSessionId);
    DiskRecords()->CreateStorage();
    if (FieldManager().CheckBlobFields()) blobs_->CreateStorage();
    // The indexes read the new table through cursors of their own, which
    // find it open and take no locks.
    creating_ = true;
    IndexManager().CreateAllIndexes(cursor);
    creating_ = false;
    WriteMetadata(kSystemSessionId);
    disk_database_.AddTableToList(table_id_, TableName(), new_locks_start_,
                                  most_updated_file_->StartPage(), metadata_file_->StartPage());
    Store().ApplyChanges(cursor.SessionId());
    Store().ApplyChanges(kSystemSessionId);
  } catch (...) {
    creating_ = false;
    Store().RollbackSession(kSystemSessionId);
    Store().RollbackSession(cursor.SessionId());
    CloseCatalogFiles();
    FreeManagers();
    throw;
  }
  CloseCatalogFiles();
  FreeManagers();
}

void TRZDiskTableData::AddCursor(TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  if (creating_) {
    TRZTableData::AddCursor(cursor);
    return;
  }
  if (OpenKeptCatalog(cursor)) return;
  // Other processes drop and rename tables under the tables lock: held
  // from the check of what is kept to the open lock, no drop comes between.
  const bool sole_kept = disk_database_.SoleUser() && CatalogKept();
  TablesLock tables(disk_database_, !dropping_ && !sole_kept);
  const bool first = CursorCount() == 0;
  if (sole_kept || CatalogKept()) {
    // The counters in memory are every session's until another session
    // reads or changes them; then this one reads its own view again.
    if (counters_session_ != cursor.SessionId()) ReadMostUpdated(cursor.SessionId());
  } else {
    if (CursorCount() > 0 && cursor.Exclusive() && !exclusive_) {
      throw ERZException::CreateFmt(20242,
                                    "Cannot access table '%s' in exclusive mode. Probably the "
                                    "table is open by another cursors",
                                    TableName());
    }
    if (first) OpenCatalog(cursor);
  }
  TRZTableData::AddCursor(cursor);
  const TRZTableLockRetries& retries = disk_database_.Options().table_open_retries;
  const int32_t type = cursor.Exclusive() ? kTableExclusiveLock : kTableOpenLock;
  if (!LockTable(cursor.SessionId(), type, retries.tries, retries.delay_ms)) {
    RemoveCursor(cursor);
    if (cursor.Exclusive()) {
      throw ERZException::CreateFmt(20208,
                                    "Cannot access table '%s' in exclusive mode. Probably the "
                                    "table is open by another user",
                                    TableName());
    }
    throw ERZException::CreateFmt(20209, "Cannot open table '%s'. Table is locked", TableName());
  }
  cursor.SetHoldsOpenLock(true);
  exclusive_ = cursor.Exclusive();
  if (!first) return;
  try {
    CatchUpCatalog(cursor.SessionId());
  } catch (...) {
    RemoveCursor(cursor);
    throw;
  }
}

bool TRZDiskTableData::OpenKeptCatalog(TRZCursor& cursor) {
  if (!MultiUser() || cursor.Exclusive() || dropping_ || !CatalogInMemory()) return false;
  // The open lock first, then the check, needs no tables lock: a drop,
  // rename or change of the catalog by another process holds the table
  // exclusively, which the open lock keeps out from now on, and commits,
  // which moves the counter on. A counter that stands where it stood when
  // the catalog was read proves there was none before either, so the lock
  // was taken on the table's own locks file. Once it moved, the lock may
  // lie on the bytes of a locks file dropped meanwhile: it goes again at
  // once, and the open reads the catalog under the tables lock.
  // The same holds of a statement's read lock taken first: it keeps the
  // drops out as well, and the writers, so the counter read under it
  // serves the statement's reads too.
  const int32_t session_id = cursor.SessionId();
  bool read_taken = false;
  const bool read_held = StatementReadHeld(session_id, read_taken);
  const TRZTableLockRetries& retries = disk_database_.Options().table_open_retries;
  const bool locked = LockTable(session_id, kTableOpenLock, retries.tries, retries.delay_ms);
  bool kept = false;
  auto let_go = [&] {
    if (locked) UnlockTable(session_id, kTableOpenLock);
    if (read_taken) {
      disk_database_.EndStatementRead(session_id, *this, locks_file_->GetStartPage());
    }
  };
  try {
    kept = (read_held ? CommitCounterWhileHeld() : Store().CurrentCommitCounter()) ==
           catalog_commit_;
    if (kept && locked && counters_session_ != session_id) ReadMostUpdated(session_id);
  } catch (...) {
    let_go();
    throw;
  }
  if (!kept) {
    let_go();
    return false;
  }
  if (!locked) {
    throw ERZException::CreateFmt(20209, "Cannot open table '%s'. Table is locked", TableName());
  }
  TRZTableData::AddCursor(cursor);
  cursor.SetHoldsOpenLock(true);
  exclusive_ = false;
  return true;
}

bool TRZDiskTableData::StatementReadHeld(int32_t session_id, bool& taken) {
  taken = false;
  if (!disk_database_.InStatementReads(session_id)) return false;
  const int32_t locks_start = locks_file_->GetStartPage();
  if (disk_database_.HoldsStatementRead(session_id, locks_start)) return true;
  if (!LockTable(session_id, kTableReadLock, 1, 0)) return false;
  disk_database_.AddStatementRead(session_id, *this, locks_start);
  taken = true;
  return true;
}

bool TRZDiskTableData::ReleaseReadBy(int32_t session_id, int32_t locks_start) {
  if (locks_file_ == nullptr || locks_file_->GetStartPage() != locks_start) return false;
  disk_database_.LockManager()->UnlockTable(session_id, kReadLock, true, false, *locks_file_);
  return true;
}

int32_t TRZDiskTableData::CommitCounterWhileHeld() {
  ForgetStaleVersions();
  TRZStableReads stable(Store(), true);
  return Store().StableCommitCounter();
}

void TRZDiskTableData::RemoveCursor(TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  if (cursor.HoldsOpenLock()) {
    cursor.SetHoldsOpenLock(false);
    UnlockTable(cursor.SessionId(), exclusive_ ? kTableExclusiveLock : kTableOpenLock);
  }
  TRZTableData::RemoveCursor(cursor);
  if (CursorCount() > 0 || creating_) return;
  exclusive_ = false;
  const bool keep = catalog_current_ && !dropping_ && (disk_database_.SoleUser() || MultiUser()) &&
                    !HasTemporaryIndexes();
  if (!keep) ReleaseCatalog();
}

void TRZDiskTableData::DeleteTable(TRZCursor* cursor, bool force) {
  Guard guard(Database().DatabaseLock());
  TRZTableData::DeleteTable(cursor, force);
  if (cursor == nullptr) throw ERZException(20137, "Nil pointer occured");
  Drop(*cursor, "", 0);
}

bool TRZDiskTableData::HandOverName(const std::string& successor, int32_t changes,
                                    TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  TRZTableData::DeleteTable(&cursor, false);
  // The successor's object, if any, goes now: after the commit the
  // successor is read again under this name.
  disk_database_.ReleaseIdleTable(successor);
  Drop(cursor, successor, changes);
  return true;
}

void TRZDiskTableData::Drop(TRZCursor& cursor, const std::string& successor, int32_t changes) {
  {
    TablesLock tables(disk_database_, true);
    ExclusiveRequest exclusive(cursor);
    dropping_ = true;
    try {
      AddCursor(cursor);
      // The successor was made from the table as it stood then: a change
      // another user made since would be lost with the table.
      if (!successor.empty() && ChangeCounter() != changes) {
        throw ERZException::CreateFmt(20208,
                                      "Cannot access table '%s' in exclusive mode. Probably the "
                                      "table is open by another user",
                                      TableName());
      }
      // Every page of the drop, the indexes' included, goes in the system
      // session, so that one commit takes all of them or none.
      DropAllIndexes(nullptr);
      blobs_->DropStorage(kSystemSessionId);
      DiskRecords()->DropStorage(kSystemSessionId);
      DeleteCatalogFiles();
      const int32_t locks_start = locks_file_->GetStartPage();
      RemoveCursor(cursor);
      disk_database_.DeleteTableFromList(TableName());
      if (!successor.empty()) disk_database_.RenameTableInList(successor, TableName());
      Store().ApplyChanges(kSystemSessionId);
      // The locks file is written in place, not through the session: it
      // goes only once the drop is committed.
      try {
        TRZTableLocksFile locks(Store());
        locks.Open(locks_start);
        locks.DeleteFile();
      } catch (...) {
        // Its pages stay unused; the table is gone all the same.
      }
    } catch (...) {
      // Nothing of a drop cut short may be committed later: the table
      // stays as it was.
      Store().RollbackSession(kSystemSessionId);
      if (CursorCount() > 0) RemoveCursor(cursor);
      dropping_ = false;
      throw;
    }
    dropping_ = false;
  }
  disk_database_.ForgetTable(*this);
  Database().FreeTableData(*this);
}

void TRZDiskTableData::EmptyTable(TRZCursor* cursor) {
  Guard guard(Database().DatabaseLock());
  if (cursor == nullptr) throw ERZException(20137, "Nil pointer occured");
  const int32_t session_id = cursor->SessionId();
  ExclusiveRequest exclusive(*cursor);
  AddCursor(*cursor);
  try {
    TRZTableData::EmptyTable(cursor);
    blobs_->RemoveAllBlobs(session_id);
    DiskRecords()->RemoveAllRecords(session_id);
    WriteMostUpdated(session_id);
    CommitSession(session_id, disk_database_.SessionInTransaction(session_id));
  } catch (...) {
    RollBackChange(session_id);
    RemoveCursor(*cursor);
    throw;
  }
  RemoveCursor(*cursor);
}

void TRZDiskTableData::RenameTable(const std::string& new_name, TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  TablesLock tables(disk_database_, true);
  {
    ExclusiveRequest exclusive(cursor);
    dropping_ = true;
    try {
      AddCursor(cursor);
      RemoveCursor(cursor);
    } catch (...) {
      dropping_ = false;
      throw;
    }
    dropping_ = false;
  }
  const std::string old_name = TableName();
  try {
    disk_database_.RenameTableInList(old_name, new_name);
    Store().ApplyChanges(kSystemSessionId);
  } catch (...) {
    Store().RollbackSession(kSystemSessionId);
    throw;
  }
  TRZTableData::RenameTable(new_name, cursor);
}

void TRZDiskTableData::RenameField(const std::string& old_name, const std::string& new_name) {
  Guard guard(Database().DatabaseLock());
  TRZTableData::RenameField(old_name, new_name);
  try {
    WriteMetadata(kSystemSessionId);
    Store().ApplyChanges(kSystemSessionId);
  } catch (...) {
    // The new name stays in memory only.
    catalog_current_ = false;
    Store().RollbackSession(kSystemSessionId);
    throw;
  }
}

void TRZDiskTableData::AddIndex(const TRZIndexDef& def, TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  try {
    TRZTableData::AddIndex(def, cursor);
    WriteMetadata(cursor.SessionId());
    CommitSession(cursor.SessionId(), false);
  } catch (...) {
    RollBackChange(cursor.SessionId());
    throw;
  }
}

void TRZDiskTableData::DropIndex(int32_t index_id, TRZCursor* cursor) {
  Guard guard(Database().DatabaseLock());
  const TRZIndexDef* def = nullptr;
  TRZIndexDefs& defs = IndexManager().IndexDefs();
  for (int32_t i = 0; i < defs.GetCount(); ++i) {
    if (defs.GetIndexDef(i).ObjectId() == index_id) def = &defs.GetIndexDef(i);
  }
  const bool temporary = def != nullptr && def->Temporary();
  TRZTableData::DropIndex(index_id, cursor);
  if (cursor == nullptr) {
    // The file still lists a lasting index that is gone from memory.
    if (!temporary) catalog_current_ = false;
    return;
  }
  if (temporary) {
    IndexManager().ApplyTemporaryIndexChanges(cursor->SessionId());
    return;
  }
  try {
    WriteMetadata(cursor->SessionId());
    CommitSession(cursor->SessionId(), false);
  } catch (...) {
    RollBackChange(cursor->SessionId());
    throw;
  }
}

}  // namespace rz
