/*
 * Ties a session to the process-wide object of its database and routes the session's calls to it.
 * SetConnected finds or makes that object, and the pointer it stores is both the connected flag
 * and the target of Commit, Rollback and the file settings. Calls that also work unconnected go
 * through WithDatabase, which finds or makes an object for the length of one call. The list lock
 * is taken again inside calls that already hold it, so it must be one that the same thread can
 * re-enter. After use, disk objects are offered to FreeIfUnused, while MEMORY and TEMP are left
 * alone.
 */
#include "engine/storage/cursor/local_session.h"

#include <mutex>

#include "engine/base/rz_exception.h"
#include "engine/storage/disk/file_database.h"
#include "engine/storage/memory/memory_databases.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

using Guard = std::lock_guard<plat::CriticalSection>;

// A function-local static is built on first use, so registering a factory works whatever the order
// in which static objects are initialised.
TRZDiskDatabaseFactory& DiskDatabaseFactory() {
  static TRZDiskDatabaseFactory factory;
  return factory;
}

void RequireTransaction(const TRZBaseSession& session) {
  if (!session.InTransaction()) {
    throw ERZException(20229, "Database is not in transaction. Cannot perform operation");
  }
}

// The file side of a database kept in a file; null for MEMORY and TEMP.
TRZFileDatabase* AsFileDatabase(TRZDatabaseData* database) {
  return dynamic_cast<TRZFileDatabase*>(database);
}

}  // namespace

void SetDiskDatabaseFactory(TRZDiskDatabaseFactory factory) {
  DiskDatabaseFactory() = std::move(factory);
}

TRZLocalSession::~TRZLocalSession() {
  try {
    SetConnected(false);
  } catch (...) {
    // A destructor must not raise; the database outlives a failed release.
  }
}

// An in-process name is compared exactly, any other session by file name only. The first test in
// the second return matters for a file called "memory": upper-cased it equals "MEMORY" and would
// otherwise attach to the in-process database.
bool TRZLocalSession::MatchesDatabaseData(TRZDatabaseData& database) const {
  if (IsInProcessDatabaseName(DatabaseName())) return database.DatabaseName() == DatabaseName();
  return !IsInProcessDatabaseName(database.DatabaseName()) &&
         plat::UpperCase(database.DatabaseName()) == plat::UpperCase(DatabaseFileName());
}

TRZDatabaseData* TRZLocalSession::FindDatabaseData() const {
  return DatabaseDataList().FindIf(
      [this](TRZDatabaseData& database) { return MatchesDatabaseData(database); });
}

TRZDatabaseData& TRZLocalSession::FindOrCreateDatabaseData() {
  TRZDatabaseDataList& list = DatabaseDataList();
  // The lock spans lookup and adding, so two threads opening the same file cannot both miss it and
  // add two objects.
  Guard guard(list.ListLock());
  if (TRZDatabaseData* found = FindDatabaseData()) return *found;
  if (IsInProcessDatabaseName(DatabaseName())) return GetInProcessDatabase(DatabaseName());
  if (!DiskDatabaseFactory()) throw ERZException(30040, "Not implemented yet");
  return list.Add(DiskDatabaseFactory()(*this));
}

void TRZLocalSession::SetConnected(bool connected) {
  // Asking for the present state does nothing, which lets the destructor disconnect without
  // looking first.
  if (connected == GetConnected()) return;
  TRZDatabaseDataList& list = DatabaseDataList();
  Guard guard(list.ListLock());
  if (connected) {
    TRZDatabaseData& database = FindOrCreateDatabaseData();
    try {
      database.Connect(*this);
    } catch (...) {
      // The object may have been found rather than made here, so other sessions may be using it;
      // hence the conditional free.
      if (!IsInProcessDatabaseName(database.DatabaseName())) list.FreeIfUnused(database);
      SetSessionId(-1);
      throw;
    }
    // Set only after Connect has returned, so a session whose connect failed never reports itself
    // connected.
    database_ = &database;
    // Only ever switched on: a session that asked for read-only keeps it on a writable database.
    if (database.ReadOnly()) SetReadOnly(true);
    // The values stored in the file win over those the component asked for.
    if (TRZFileDatabase* file = AsFileDatabase(&database)) {
      password_ = file->GetPassword();
      page_size_ = file->PageSize();
      pages_per_extent_ = file->PagesPerExtent();
      SetMaxConnections(file->SlotCount());
    }
    return;
  }
  TRZDatabaseData& database = *database_;
  // Cleared before Disconnect, so that a Disconnect that raises cannot be run a second time by the
  // destructor.
  database_ = nullptr;
  database.Disconnect(*this);
  SetSessionId(-1);
  if (!IsInProcessDatabaseName(database.DatabaseName())) list.FreeIfUnused(database);
}

// The object made here serves the creation only and is offered for freeing on both ways out; the
// session itself stays unconnected.
void TRZLocalSession::CreateDatabase() {
  TRZDatabaseDataList& list = DatabaseDataList();
  Guard guard(list.ListLock());
  if (FindDatabaseData() != nullptr) {
    throw ERZException(20092, "Cannot create database. Database is already open");
  }
  if (!DiskDatabaseFactory()) throw ERZException(30040, "Not implemented yet");
  TRZDatabaseData& database = list.Add(DiskDatabaseFactory()(*this));
  try {
    database.CreateDatabase();
  } catch (...) {
    list.FreeIfUnused(database);
    throw;
  }
  list.FreeIfUnused(database);
}

void TRZLocalSession::WithDatabase(const std::function<void(TRZDatabaseData&)>& action) {
  if (database_ != nullptr) {
    action(*database_);
    return;
  }
  TRZDatabaseDataList& list = DatabaseDataList();
  Guard guard(list.ListLock());
  TRZDatabaseData& database = FindOrCreateDatabaseData();
  try {
    action(database);
  } catch (...) {
    if (!IsInProcessDatabaseName(database.DatabaseName())) list.FreeIfUnused(database);
    throw;
  }
  if (!IsInProcessDatabaseName(database.DatabaseName())) list.FreeIfUnused(database);
}

void TRZLocalSession::GetTableNames(std::vector<std::string>& names) {
  WithDatabase([&](TRZDatabaseData& database) { database.GetTableNames(names); });
}

int32_t TRZLocalSession::UnreadTableNames() {
  int32_t unread = 0;
  WithDatabase([&](TRZDatabaseData& database) { unread = database.UnreadTableNames(); });
  return unread;
}

std::vector<TRZUnreadPage> TRZLocalSession::TakeUnreadPages() {
  std::vector<TRZUnreadPage> pages;
  WithDatabase([&](TRZDatabaseData& database) { pages = database.TakeUnreadPages(); });
  return pages;
}

bool TRZLocalSession::TableExists(const std::string& table_name) {
  bool exists = false;
  WithDatabase([&](TRZDatabaseData& database) { exists = database.TableExists(table_name); });
  return exists;
}

void TRZLocalSession::Commit(bool flush) {
  RequireTransaction(*this);
  // When this raises, the flag below stays set, so the transaction is still open and the caller
  // can roll it back.
  if (database_ != nullptr) database_->CommitSessionPages(SessionId(), flush);
  SetInTransaction(false);
}

void TRZLocalSession::Rollback() {
  RequireTransaction(*this);
  // The transaction ends even when undoing it fails (a full disk): its
  // changes reached the file only through a commit's journal, which
  // undoes them.
  try {
    if (database_ != nullptr) database_->RollbackSession(SessionId());
  } catch (...) {
    SetInTransaction(false);
    throw;
  }
  SetInTransaction(false);
}

bool TRZLocalSession::GetSkipPageCheck() const {
  // A dynamic_cast of a null pointer gives null, so the unconnected session and the in-process
  // database share one test here and in the methods below.
  TRZFileDatabase* file = AsFileDatabase(database_);
  return file != nullptr && file->GetSkipPageCheck();
}

void TRZLocalSession::SetFlushCommits(bool flush) {
  if (TRZFileDatabase* file = AsFileDatabase(database_)) file->SetFlushCommits(flush);
}

void TRZLocalSession::SetSkipPageCheck(bool skip) {
  if (TRZFileDatabase* file = AsFileDatabase(database_)) file->SetSkipPageCheck(skip);
}

bool TRZLocalSession::OtherProcessesConnected() {
  TRZFileDatabase* file = AsFileDatabase(database_);
  return file != nullptr && file->OtherProcessesConnected();
}

void TRZLocalSession::TruncateFile() {
  if (TRZFileDatabase* file = AsFileDatabase(database_)) file->TruncateFile();
}

void TRZLocalSession::FlushBuffers() {
  if (database_ != nullptr) database_->FlushBuffers();
}

}  // namespace rz
