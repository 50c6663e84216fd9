#include "engine/storage/disk_table/disk_table_data.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "engine/storage/disk_table/disk_database.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/record_bitmap.h"
#include "engine/storage/table_managers.h"
#include "engine/values/data_types.h"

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

TRZDiskTableData::TRZDiskTableData(TRZDiskDatabaseData& database, std::string table_name,
                                   bool memory_only)
    : TRZTableData(database, std::move(table_name), memory_only), disk_database_(database) {
  SetSharedPageStore(database.DiskPageManager());
  FreeManagers();
}

TRZDiskTableData::~TRZDiskTableData() {
  // The managers refer to the temporary store; they go first.
  SetRecordManager(nullptr);
  blobs_.reset();
  SetIndexManager(nullptr);
}

TRZDiskPageManager& TRZDiskTableData::Store() const { return *disk_database_.DiskPageManager(); }

bool TRZDiskTableData::MultiUser() const {
  // A table being created is in no list yet: nobody else can reach it.
  return !creating_ && disk_database_.MultiUser() && disk_database_.LockManager() != nullptr;
}

bool TRZDiskTableData::ReadsUnderHeaderLock() const {
  // Stores of files other processes may write check their pages (MultiUser).
  return !creating_ && !disk_database_.MultiUser() && disk_database_.ReadOnly() &&
         !disk_database_.SoleUser() && Store().MultiUser();
}

TRZDiskRecordManager* TRZDiskTableData::DiskRecords() const {
  return static_cast<TRZDiskRecordManager*>(RecordManager());
}

void TRZDiskTableData::FreeManagers() {
  WriteUnwrittenCounters(unwritten_session_);
  ForgetCounters();
  SetRecordManager(nullptr);
  blobs_.reset();
  temporary_store_ = std::make_unique<TRZTemporaryPageManager>(MemoryOnly());
  SetFieldManager(std::make_unique<TRZBaseFieldManager>());
  SetIndexManager(std::make_unique<TRZBaseIndexManager>(*this, *temporary_store_));
  SetConstraintManager(std::make_unique<TRZBaseConstraintManager>(*this));
}

void TRZDiskTableData::CreateRecordManager() {
  ForgetCounters();
  auto records = std::make_unique<TRZDiskRecordManager>(
      Store(), FieldManager(), table_id_, GetMemoryRecordSize(),
      FieldManager().FieldDefs().GetStoredRecordSize());
  records->SetPageCheckSkipped([this] {
    return disk_database_.GetSkipPageCheck() || Store().GetDatabaseHeader().FormatVersion() < 2.99;
  });
  SetRecordManager(std::move(records));
  blobs_ = std::make_unique<TRZDiskBlobManager>(Store(), *RecordManager(), FieldManager());
}

void TRZDiskTableData::SetFieldDefs(const TRZFieldDefs& defs) {
  SetFieldManager(std::make_unique<TRZBaseFieldManager>());
  TRZTableData::SetFieldDefs(defs);
}

void TRZDiskTableData::SetIndexDefs(const TRZIndexDefs& defs) {
  temporary_store_ = std::make_unique<TRZTemporaryPageManager>(MemoryOnly());
  SetIndexManager(std::make_unique<TRZBaseIndexManager>(*this, *temporary_store_));
  TRZTableData::SetIndexDefs(defs);
}

void TRZDiskTableData::SetConstraintDefs(const TRZConstraintDefs& defs) {
  for (int32_t i = 0; i < defs.GetCount(); ++i) {
    switch (defs.GetConstraintDef(i).ConstraintType()) {
      case TRZConstraintType::kPrimaryKey:
      case TRZConstraintType::kUnique:
      case TRZConstraintType::kNotNull:
      case TRZConstraintType::kCheck:
        break;
      default:
        throw ERZException(30040, "Not implemented yet");
    }
  }
  SetConstraintManager(std::make_unique<TRZBaseConstraintManager>(*this));
  TRZTableData::SetConstraintDefs(defs);
}

void TRZDiskTableData::CommitSession(int32_t session_id, bool in_transaction) {
  // The writer holds the table's write lock already: the pages go straight
  // to the file, and the session's transaction locks stay its own.
  TRZTableData::CommitSession(session_id, in_transaction);
  if (temporary_store_) temporary_store_->ApplyChanges(session_id);
}

void TRZDiskTableData::RollbackSession(int32_t session_id, bool in_transaction) {
  ForgetCounters();
  catalog_current_ = false;
  TRZTableData::RollbackSession(session_id, in_transaction);
  if (!in_transaction) ReloadAfterRollback(session_id);
  if (temporary_store_) temporary_store_->RollbackSession(session_id);
}

void TRZDiskTableData::ReloadAfterRollback(int32_t session_id) {
  DoubtCatalog();
  if (HasCounters()) ReadMostUpdated(session_id);
}

void TRZDiskTableData::RollBackChange(int32_t session_id) {
  ForgetCounters();
  catalog_current_ = false;
  try {
    Store().RollbackSession(session_id);
    ReloadAfterRollback(session_id);
  } catch (...) {
    // The failure being reported matters more than a second one.
  }
}

// --- Catalog files ---

void TRZDiskTableData::CreateCatalogFiles() {
  // The locks file is read in place, so it opens only once committed.
  new_locks_start_ = TRZTableLocksFile(Store()).CreateFile(disk_database_.SlotCount());
  metadata_file_ =
      std::make_unique<TRZInternalDBTransactedAccessFile>(Store(), kTableMetadataPageType);
  metadata_file_->CreateFile(kSystemSessionId);
  most_updated_file_ =
      std::make_unique<TRZInternalDBTransactedAccessFile>(Store(), kTableMostUpdatedPageType);
  most_updated_file_->CreateFile(kSystemSessionId);
}

void TRZDiskTableData::OpenCatalogFiles(int32_t metadata_start, int32_t most_updated_start,
                                        int32_t locks_start) {
  locks_file_ = std::make_unique<TRZTableLocksFile>(Store());
  locks_file_->Open(locks_start);
  metadata_file_ =
      std::make_unique<TRZInternalDBTransactedAccessFile>(Store(), kTableMetadataPageType);
  metadata_file_->Open(metadata_start);
  most_updated_file_ =
      std::make_unique<TRZInternalDBTransactedAccessFile>(Store(), kTableMostUpdatedPageType);
  most_updated_file_->Open(most_updated_start);
}

void TRZDiskTableData::DeleteCatalogFiles() {
  unwritten_session_ = kNoSessionId;  // they go with the table
  metadata_file_->DeleteFile(kSystemSessionId);
  most_updated_file_->DeleteFile(kSystemSessionId);
}

void TRZDiskTableData::CloseCatalogFiles() {
  locks_file_.reset();
  metadata_file_.reset();
  most_updated_file_.reset();
}

void TRZDiskTableData::WriteMetadata(int32_t session_id) {
  TRZMemoryStream stream;
  FieldManager().SaveFieldDefsToStream(stream);
  IndexManager().SaveIndexDefsToStream(stream);
  ConstraintManager().SaveConstraintDefsToStream(stream);
  DiskRecords()->SaveRoot(stream);
  blobs_->SaveRoot(stream);
  metadata_file_->WriteFile(session_id, stream.Memory(), 1, 1, stream.Size());
}

void TRZDiskTableData::ReadMetadata(int32_t session_id) {
  const std::vector<uint8_t> contents = metadata_file_->ReadContents(session_id);
  TRZMemoryStream stream;
  stream.SetSize(static_cast<int64_t>(contents.size()));
  if (!contents.empty()) std::memcpy(stream.Memory(), contents.data(), contents.size());
  stream.SetPosition(0);
  FieldManager().LoadFieldDefsFromStream(stream);
  FieldManager().CalcOffsets();
  CreateRecordManager();
  IndexManager().LoadIndexDefsFromStream(stream);
  ConstraintManager().LoadConstraintDefsFromStream(stream);
  DiskRecords()->LoadRoot(stream);
  blobs_->LoadRoot(stream);
}

void TRZDiskTableData::WriteMostUpdated(int32_t session_id) {
  const int32_t fields = FieldManager().FieldDefs().GetCount();
  std::vector<uint8_t> buffer(static_cast<size_t>((fields * 8 + 8) * 4));
  int32_t offset = 0;
  try {
    FieldManager().SaveAutoincValues(buffer, offset);
    DiskRecords()->SaveCounters(buffer, offset);
  } catch (const ERZException&) {
    throw ERZException(20164, "Invalid table header data");
  }
  // The counters in memory are now this session's view; they were another
  // session's, whose changes this one does not see.
  if (counters_session_ != session_id) ForgetCounters();
  most_updated_file_->WriteFile(session_id, buffer.data(), 0, 0, offset);
  if (unwritten_session_ == session_id) unwritten_session_ = kNoSessionId;
}

void TRZDiskTableData::WriteUnwrittenCounters(int32_t session_id) {
  if (unwritten_session_ != kNoSessionId && unwritten_session_ == session_id) {
    WriteMostUpdated(session_id);
  }
}

void TRZDiskTableData::DiscardUnwrittenCounters(int32_t session_id) {
  if (unwritten_session_ == session_id) unwritten_session_ = kNoSessionId;
}

void TRZDiskTableData::ReadMostUpdated(int32_t session_id) {
  if (!most_updated_file_) throw ERZException(20176, "Pointer is nil");
  WriteUnwrittenCounters(unwritten_session_);
  ForgetCounters();
  const uint64_t hold_changes = MultiUser() ? disk_database_.LockManager()->HoldChanges() : 0;
  // One hold of the header lock for the whole read, so the header is read
  // once rather than at each size check along the file.
  TRZHeaderLock header_lock(Store(), 20236);
  const std::vector<uint8_t> buffer = most_updated_file_->ReadContents(session_id);
  int32_t offset = 0;
  FieldManager().LoadAutoincValues(buffer, offset);
  DiskRecords()->LoadCounters(buffer, offset);
  counters_session_ = session_id;
  counters_hold_changes_ = hold_changes;
}

void TRZDiskTableData::RefreshCounters(int32_t session_id) {
  // Without other processes the counters are still shared by the sessions.
  const bool current = MultiUser() && counters_session_ == session_id &&
                       counters_hold_changes_ == disk_database_.LockManager()->HoldChanges() &&
                       HeldBy(session_id);
  if (!current) ReadMostUpdated(session_id);
}

// --- Structure ---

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

bool TRZDiskTableData::CatalogKept() {
  if (CursorCount() > 0 || !catalog_current_ || locks_file_ == nullptr) return false;
  if (disk_database_.SoleUser()) return true;
  return MultiUser() && CommitCounter() == catalog_commit_;
}

int32_t TRZDiskTableData::CommitCounter() {
  TRZHeaderLock header_lock(Store(), 20236);
  Store().RefreshHeader();
  return Store().GetDatabaseHeader().CommitCounter();
}

void TRZDiskTableData::ReleaseCatalog() {
  if (CursorCount() > 0) return;
  exclusive_ = false;
  FreeManagers();
  CloseCatalogFiles();
}

void TRZDiskTableData::DoubtCatalog() {
  catalog_current_ = false;
  ReleaseCatalog();
}

bool TRZDiskTableData::HasTemporaryIndexes() const {
  const TRZIndexDefs& defs = IndexManager().IndexDefs();
  for (int32_t i = 0; i < defs.GetCount(); ++i) {
    if (defs.GetIndexDef(i).Temporary()) return true;
  }
  return false;
}

void TRZDiskTableData::OpenCatalog(TRZCursor& cursor) {
  catalog_current_ = false;
  try {
    // One hold of the header lock for all catalog reads, so the header is
    // read once rather than at each size check along the files. No other
    // process commits while it is held (a commit holds it throughout), so
    // a page's version read once stays valid until it is let go.
    TRZHeaderLock header_lock(Store(), 20236);
    // Versions known from reads under holds that have ended since prove
    // nothing now: other processes may have committed meanwhile, even a
    // table of this name made anew on pages this one freed.
    Store().ForgetStableVersions();
    TRZStableReads stable(Store());
    const TRZTableListEntry entry = disk_database_.FindTableInList(cursor.TableName());
    SetTableName(entry.name);
    table_id_ = entry.table_id;
    OpenCatalogFiles(entry.metadata_start, entry.most_updated_start, entry.locks_start);
    FreeManagers();
    ReadMetadata(cursor.SessionId());
    ReadMostUpdated(cursor.SessionId());
    catalog_commit_ = CommitCounter();
  } catch (...) {
    CloseCatalogFiles();
    FreeManagers();
    throw;
  }
  catalog_current_ = true;
}

void TRZDiskTableData::AddCursor(TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  if (creating_) {
    TRZTableData::AddCursor(cursor);
    return;
  }
  // Other processes drop and rename tables under the tables lock: held
  // from the check of what is kept to the open lock, no drop comes between.
  const bool sole_kept = disk_database_.SoleUser() && CatalogKept();
  TablesLock tables(disk_database_, !dropping_ && !sole_kept);
  if (sole_kept || CatalogKept()) {
    // The counters in memory are every session's until another session
    // reads or changes them; then this one reads its own view again.
    if (counters_session_ != cursor.SessionId()) ReadMostUpdated(cursor.SessionId());
  } else {
    if (CursorCount() > 0 && cursor.Exclusive() && !exclusive_) {
      throw ERZException::CreateFmt(20242,
                                    "Cannot access table '%s' in exclusive mode. Probably the "
                                    "table is open by another cursors",
                                    {TableName()});
    }
    if (CursorCount() == 0) OpenCatalog(cursor);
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
                                    {TableName()});
    }
    throw ERZException::CreateFmt(20209, "Cannot open table '%s'. Table is locked", {TableName()});
  }
  cursor.SetHoldsOpenLock(true);
  exclusive_ = cursor.Exclusive();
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
  {
    TablesLock tables(disk_database_, true);
    ExclusiveRequest exclusive(*cursor);
    dropping_ = true;
    try {
      AddCursor(*cursor);
      // Every page of the drop, the indexes' included, goes in the system
      // session, so that one commit takes all of them or none.
      DropAllIndexes(nullptr);
      blobs_->DropStorage(kSystemSessionId);
      DiskRecords()->DropStorage(kSystemSessionId);
      DeleteCatalogFiles();
      const int32_t locks_start = locks_file_->GetStartPage();
      RemoveCursor(*cursor);
      disk_database_.DeleteTableFromList(TableName());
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
      if (CursorCount() > 0) RemoveCursor(*cursor);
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

// --- Record IDs, BLOBs ---

int64_t TRZDiskTableData::GetRecordIdLimit(int32_t session_id) {
  int32_t last = 0;
  if (!DiskRecords()->Pages().LastPage(session_id, last)) return 0;
  return (int64_t{last} + 1) * DiskRecords()->RecordsPerPage();
}

int64_t TRZDiskTableData::RecordAddressToRecordId(const TRZRecordAddress& address) {
  return int64_t{address.page_no} * DiskRecords()->RecordsPerPage() + address.slot;
}

TRZRecordAddress TRZDiskTableData::RecordIdToRecordAddress(int64_t record_id) {
  const int32_t n = DiskRecords()->RecordsPerPage();
  return {static_cast<int32_t>(record_id / n), static_cast<uint16_t>(record_id % n)};
}

void TRZDiskTableData::FreeCachedBlob(uint8_t* record_buffer, int32_t field_no) {
  if (blobs_) blobs_->FreeCachedBlob(record_buffer, field_no, false);
}

std::unique_ptr<TRZLocalBLOBStream> TRZDiskTableData::OpenBlobStream(const uint8_t* record,
                                                                     bool is_new, uint8_t mode,
                                                                     int32_t field_no) {
  Guard guard(Database().DatabaseLock());
  TRZBLOBDescriptor descriptor = NewBlobDescriptor(field_no, 20149);
  auto data = std::make_unique<TRZTemporaryStream>(MemoryOnly());
  is_new = is_new || mode == kBlobWrite || record == nullptr || TestBufferBit(field_no, record);
  if (!is_new) {
    // The cache handle in the buffer is the manager's to set. The value is
    // read as the session of the cursor owning the buffer sees it, its
    // own uncommitted pages included.
    auto* buffer = const_cast<uint8_t*>(record);
    int32_t session_id = kSystemSessionId;
    for (const TRZCursor* cursor : Cursors()) {
      if (cursor->RecordBuffer() == record) session_id = cursor->SessionId();
    }
    try {
      blobs_->ReadBlobToStream(session_id, buffer, *data, descriptor, field_no);
      if (descriptor.uncompressed_size < 0) {
        throw ERZException(20248, "Invalid blob field size");
      }
    } catch (...) {
      blobs_->FreeCachedBlob(buffer, field_no, false);
      throw;
    }
    data->SetPosition(0);
  }
  return std::make_unique<TRZLocalBLOBStream>(std::move(data), descriptor, is_new, field_no, mode);
}

void TRZDiskTableData::WriteBlob(uint8_t* record, int32_t field_no, TRZLocalBLOBStream& stream) {
  Guard guard(Database().DatabaseLock());
  blobs_->SetBlobFromStream(record, field_no, stream);
}

// --- Record changes ---

bool TRZDiskTableData::InStatementOrTransaction(const TRZCursor& cursor) const {
  return cursor.InStatement() || disk_database_.SessionInTransaction(cursor.SessionId());
}

void TRZDiskTableData::FinishRecordChange(TRZCursor& cursor) {
  IncludeChangedRecord(cursor);
  cursor.SetBofEof(false, false);
  CommitRecordChange(cursor);
}

void TRZDiskTableData::CommitRecordChange(TRZCursor& cursor) {
  const int32_t session_id = cursor.SessionId();
  const bool deferred = InStatementOrTransaction(cursor);
  if (deferred && disk_database_.SoleSession()) {
    // What the write would leave: the counters are this session's view
    // only if they were.
    if (counters_session_ != session_id) ForgetCounters();
    unwritten_session_ = session_id;
    disk_database_.NoteUnwrittenCounters(*this);
  } else {
    WriteMostUpdated(session_id);
  }
  CommitSession(session_id, deferred);
}

bool TRZDiskTableData::InsertRecord(TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  if (RecordManager() == nullptr) throw ERZException(20135, "Nil pointer occured");
  if (cursor.RecordBuffer() == nullptr) throw ERZException(20136, "Nil pointer occured");
  const int32_t session_id = cursor.SessionId();
  std::optional<TRZStableReads> stable;
  StableReadsWhileHeld(session_id, stable);
  try {
    if (MultiUser()) IndexManager().RebuildOutdatedTemporaryIndexes(cursor);
    blobs_->FlushBlobs(session_id, cursor.RecordBuffer());
    TRZRecordAddress address;
    if (!RecordManager()->InsertRecord(session_id, cursor.RecordBuffer(), address)) {
      RollBackChange(session_id);
      return false;
    }
    cursor.SetCurrentAddress(address);
    IndexManager().InsertRecordIntoIndexes(cursor);
    FinishRecordChange(cursor);
    return true;
  } catch (...) {
    RollBackChange(session_id);
    throw;
  }
}

bool TRZDiskTableData::UpdateRecord(TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  if (RecordManager() == nullptr) throw ERZException(20138, "Nil pointer occured");
  if (cursor.RecordBuffer() == nullptr) throw ERZException(20139, "Nil pointer occured");
  const int32_t session_id = cursor.SessionId();
  std::optional<TRZStableReads> stable;
  StableReadsWhileHeld(session_id, stable);
  try {
    if (MultiUser()) {
      RefreshCounters(session_id);
      IndexManager().RebuildOutdatedTemporaryIndexes(cursor);
    }
    blobs_->FlushBlobs(session_id, cursor.RecordBuffer());
    // The record first: a refused write must leave the indexes alone.
    if (!RecordManager()->UpdateRecord(session_id, cursor.RecordBuffer(),
                                       cursor.CurrentAddress())) {
      RollBackChange(session_id);
      return false;
    }
    IndexManager().UpdateRecordInIndexes(cursor);
    FinishRecordChange(cursor);
    return true;
  } catch (...) {
    RollBackChange(session_id);
    throw;
  }
}

bool TRZDiskTableData::DeleteRecord(TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  if (RecordManager() == nullptr) throw ERZException(20137, "Nil pointer occured");
  const int32_t session_id = cursor.SessionId();
  std::optional<TRZStableReads> stable;
  StableReadsWhileHeld(session_id, stable);
  try {
    if (MultiUser()) {
      RefreshCounters(session_id);
      IndexManager().RebuildOutdatedTemporaryIndexes(cursor);
    }
    const DeletePlan plan = PlanDelete(cursor);
    FreeCachedBlobs(cursor.RecordBuffer());
    blobs_->DeleteRecordBlobs(session_id, cursor.RecordBuffer());
    IndexManager().DeleteRecordFromIndexes(cursor);
    TRZRecordAddress address = plan.doomed;
    if (!RecordManager()->DeleteRecord(session_id, address)) {
      RollBackChange(session_id);
      return false;
    }
    CommitRecordChange(cursor);
    FinishDelete(cursor, plan);
    return true;
  } catch (...) {
    RollBackChange(session_id);
    throw;
  }
}

// --- Reads ---

bool TRZDiskTableData::HeldBy(int32_t session_id) const {
  return disk_database_.LockManager()->HoldsTable(session_id, locks_file_->GetStartPage());
}

void TRZDiskTableData::ForgetStaleVersions() {
  if (disk_database_.LockManager()->HoldsChangedSinceAsked()) Store().ForgetStableVersions();
}

void TRZDiskTableData::StableReadsWhileHeld(int32_t session_id,
                                            std::optional<TRZStableReads>& stable) {
  if (!MultiUser() || !HeldBy(session_id)) return;
  ForgetStaleVersions();
  stable.emplace(Store(), true);
}

template <typename Read>
auto TRZDiskTableData::UnderReadLock(TRZCursor& cursor, int32_t code, Read read) {
  Guard guard(Database().DatabaseLock());
  if (!MultiUser()) {
    if (!ReadsUnderHeaderLock()) return read();
    TRZHeaderLock header_lock(Store(), code);
    TRZStableReads stable(Store());
    return read();
  }
  if (HeldBy(cursor.SessionId())) {
    ForgetStaleVersions();
    TRZStableReads stable(Store(), true);
    return read();
  }
  const TRZTableLockRetries& retries = disk_database_.Options().table_read_retries;
  if (!LockTable(cursor.SessionId(), kTableReadLock, retries.tries, retries.delay_ms)) {
    throw ERZException(code, "Table is locked");
  }
  struct Unlock {
    TRZDiskTableData& table;
    int32_t session_id;
    ~Unlock() {
      try {
        table.UnlockTable(session_id, kTableReadLock);
      } catch (...) {
        // A read lock that cannot be released stays until the session ends.
      }
    }
  } unlock{*this, cursor.SessionId()};
  // The read lock keeps other processes from committing to the table, so
  // each page's version need not be read again within this one read.
  ForgetStaleVersions();
  TRZStableReads stable(Store());
  return read();
}

uint8_t TRZDiskTableData::GetRecord(TRZCursor& cursor, uint8_t mode) {
  return UnderReadLock(cursor, 20212, [&] {
    if (MultiUser() && mode != kRequestCurrent) RefreshCounters(cursor.SessionId());
    IndexManager().RebuildOutdatedTemporaryIndexes(cursor);
    return TRZTableData::GetRecord(cursor, mode);
  });
}

int64_t TRZDiskTableData::GetRecordCount(TRZCursor& cursor) {
  if (!cursor.IsRestricted()) return TRZTableData::GetRecordCount(cursor);
  // A restricted count reads every record it marks: one lock and one
  // version check per page for the whole count, as for one record.
  return UnderReadLock(cursor, 20212, [&] {
    if (MultiUser()) RefreshCounters(cursor.SessionId());
    return TRZTableData::GetRecordCount(cursor);
  });
}

bool TRZDiskTableData::Locate(TRZCursor& cursor, TRZExpression* expression) {
  return UnderReadLock(cursor, 20214, [&] { return TRZTableData::Locate(cursor, expression); });
}

bool TRZDiskTableData::FindKey(TRZCursor& cursor, TRZScanConditionCode code) {
  return UnderReadLock(cursor, 20215, [&] { return TRZTableData::FindKey(cursor, code); });
}

void TRZDiskTableData::SetRecNo(TRZCursor& cursor, int64_t rec_no) {
  UnderReadLock(cursor, 20216, [&] { TRZTableData::SetRecNo(cursor, rec_no); });
}

int64_t TRZDiskTableData::GetRecNo(TRZCursor& cursor) {
  return UnderReadLock(cursor, 20217, [&] { return TRZTableData::GetRecNo(cursor); });
}

int64_t TRZDiskTableData::GetPhysicalRecordCount(TRZCursor& cursor) {
  return UnderReadLock(cursor, 20218, [&] {
    RefreshCounters(cursor.SessionId());
    return RecordManager()->RecordCount();
  });
}

void TRZDiskTableData::SetPhysicalRecNo(TRZCursor& cursor, int64_t rec_no) {
  UnderReadLock(cursor, 20219, [&] {
    cursor.SetCurrentAddress(DiskRecords()->RecordAtRecNo(cursor.SessionId(), rec_no));
  });
}

int64_t TRZDiskTableData::GetPhysicalRecNo(TRZCursor& cursor) {
  return UnderReadLock(cursor, 20220, [&] {
    return DiskRecords()->RecNoOfRecord(cursor.SessionId(), cursor.CurrentAddress());
  });
}

// --- Locks ---

bool TRZDiskTableData::LockTable(int32_t session_id, int32_t lock_type, int32_t tries,
                                 int32_t delay_ms) {
  if (!MultiUser()) {
    if (lock_type != kTableReadLock || !ReadsUnderHeaderLock()) return true;
    Guard guard(Database().DatabaseLock());
    return Store().LockDatabaseRetrying();
  }
  if (!disk_database_.LockManager()->LockTable(session_id, static_cast<uint8_t>(lock_type), false,
                                               delay_ms, tries, *locks_file_)) {
    return false;
  }
  // Other processes may have changed the record count and autoincrement
  // values since this one read them; a writer reads them again once nobody
  // else can change them, before it numbers a record or counts it.
  if ((lock_type == kWriteLock || lock_type == kTransactionLock) && HasCounters()) {
    RefreshCounters(session_id);
  }
  return true;
}

bool TRZDiskTableData::UnlockTable(int32_t session_id, int32_t lock_type) {
  if (!MultiUser()) {
    if (lock_type != kTableReadLock || !ReadsUnderHeaderLock()) return true;
    Guard guard(Database().DatabaseLock());
    return Store().UnlockDatabase();
  }
  return disk_database_.LockManager()->UnlockTable(session_id, static_cast<uint8_t>(lock_type),
                                                   false, false, *locks_file_);
}

bool TRZDiskTableData::LockRecord(int32_t session_id, const TRZRecordAddress& address,
                                  int32_t tries, int32_t delay_ms) {
  if (!MultiUser()) return true;
  return disk_database_.LockManager()->LockRecord(session_id, *locks_file_, delay_ms, tries,
                                                  address);
}

void TRZDiskTableData::UnlockRecord(int32_t session_id, const TRZRecordAddress& address) {
  if (!MultiUser()) return;
  disk_database_.LockManager()->UnlockRecord(session_id, *locks_file_, address);
}

}  // namespace rz
