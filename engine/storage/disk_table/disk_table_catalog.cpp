#include "engine/storage/disk_table/disk_table_data.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "engine/storage/disk_table/disk_database.h"
#include "engine/storage/table_managers.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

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
  counters_commit_ = Store().CurrentCommitCounter();
}

void TRZDiskTableData::RefreshCounters(int32_t session_id) {
  // Without other processes the counters are still shared by the sessions.
  if (!MultiUser() || counters_session_ != session_id || !HeldBy(session_id)) {
    ReadMostUpdated(session_id);
    return;
  }
  // Held since they were read, nobody else has committed to the table.
  // Held only since later, the table's last commit is over before the hold
  // began, and it moved the commit counter on: a counter that still stands
  // where it stood at the reading proves there was none since. The stable
  // reads' counter serves, once confirmed since the holds last changed.
  ForgetStaleVersions();
  const bool current = counters_hold_changes_ == disk_database_.LockManager()->HoldChanges() ||
                       Store().StableCommitCounter() == counters_commit_;
  if (!current) ReadMostUpdated(session_id);
}

bool TRZDiskTableData::CatalogInMemory() const {
  return CursorCount() == 0 && catalog_current_ && locks_file_ != nullptr;
}

bool TRZDiskTableData::CatalogKept() {
  if (!CatalogInMemory()) return false;
  if (disk_database_.SoleUser()) return true;
  return MultiUser() && Store().CurrentCommitCounter() == catalog_commit_;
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
    LoadCatalog(cursor.SessionId());
  } catch (...) {
    CloseCatalogFiles();
    FreeManagers();
    throw;
  }
  catalog_current_ = true;
}

void TRZDiskTableData::LoadCatalog(int32_t session_id) {
  FreeManagers();
  ReadMetadata(session_id);
  ReadMostUpdated(session_id);
  catalog_commit_ = Store().CurrentCommitCounter();
  catalog_version_ = Store().ReadPageVersion(metadata_file_->StartPage());
}

void TRZDiskTableData::CatchUpCatalog(int32_t session_id) {
  if (!MultiUser() || Store().CurrentCommitCounter() == catalog_commit_) return;
  if (Store().ReadPageVersion(metadata_file_->StartPage()) == catalog_version_) return;
  try {
    TRZHeaderLock header_lock(Store(), 20236);
    Store().ForgetStableVersions();
    TRZStableReads stable(Store());
    LoadCatalog(session_id);
  } catch (...) {
    catalog_current_ = false;
    throw;
  }
}

}  // namespace rz
