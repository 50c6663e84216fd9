/*
 * Joins the sessions of one process to one database file. Connect opens the store for the first
 * session and settles whether sessions get a connection slot or just a number, and Disconnect
 * undoes this in reverse. The store belongs to the base class, disk_ only points at it, and the
 * directory, session, table list and lock objects are built on it, so CloseFile drops them before
 * the store. Commits and rollbacks add the table-lock work around the base's page work, and table
 * list changes are reload, edit and save in one hold of the database lock.
 */
#include "engine/storage/disk_table/disk_database.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/base/first_failure.h"
#include "engine/base/rz_exception.h"
#include "engine/storage/disk/database_file.h"
#include "engine/storage/disk/database_header.h"
#include "engine/storage/disk_table/disk_table_data.h"
#include "platform/os/system_info.h"

namespace rz {

namespace {

// The list as the file has it now. Another process may have dropped, made
// or renamed tables since it was read; the caller holds the tables lock,
// so what is read stays so, and a change then keeps every other process's
// entries.
TRZTableListFile& Loaded(TRZTableListFile& list) {
  list.Load();
  return list;
}

using Guard = std::lock_guard<plat::CriticalSection>;

// The page size in the header of an existing file; fallback when the file
// shows none, so that opening it reports why.
uint16_t StoredPageSize(const std::string& file_name, uint16_t fallback) {
  // Uses a file object of its own, because the page manager takes its page size when it is built
  // and so cannot be used to find it out.
  TRZDatabaseFile file;
  file.OpenFile(file_name, 0, 1);
  int64_t base = 0;
  // The header is read from the place where the signature was found, which base receives, not from
  // a fixed offset.
  if (!file.FindSignature(base)) return fallback;
  TRZDatabaseHeader header;
  file.ReadBufferChecked(header.Bytes(), 10464, base, kDatabaseHeaderSize);
  uint16_t size = header.PageSize();
  // A size that leaves no room beyond two page headers, 0 among them, counts as no size at all, so
  // a damaged header cannot set up a store with unusable pages.
  return header.SignatureMatches() && size > 2 * kDiskPageHeaderSize ? size : fallback;
}

}  // namespace

TRZDiskDatabaseData::TRZDiskDatabaseData(std::string file_name, TRZDiskDatabaseOptions options)
    : TRZDatabaseData(std::move(file_name)), options_(std::move(options)) {
  // Only the starting value: an open or a failed claim of the slots may change the flag, and
  // CloseFile sets it back from the option.
  SetReadOnly(options_.read_only);
}

TRZDiskDatabaseData::~TRZDiskDatabaseData() {
  // An exception leaving a destructor would end the process, so a failure to close is dropped
  // here.
  try {
    CloseFile();
  } catch (...) {
  }
}

std::unique_ptr<TRZDiskPageManager> TRZDiskDatabaseData::NewStore(bool existing_file) const {
  // The option has to fit in 16 bits; 4096 or 8192 pass unchanged.
  auto page_size = static_cast<uint16_t>(options_.page_size);
  if (existing_file) page_size = StoredPageSize(DatabaseName(), page_size);
  // The whole reading of the free memory: the allocator's figure stops at
  // 2 GiB, which would hold the cache at half the pages a file may keep.
  auto store = std::make_unique<TRZDiskPageManager>(page_size, plat::AvailablePhysicalMemory());
  store->SetRetryPolicy(options_.file_lock_retries);
  store->SetCachePages(options_.cache_pages);
  return store;
}

void TRZDiskDatabaseData::OpenFile(TRZBaseSession& session, bool& needs_repair) {
  // Kept apart from MultiUser(), which may end up different from what was asked. Connect compares
  // later sessions with this request, so a second multi-user session is still let in after the
  // file has turned single-user.
  requested_multi_user_ = session.MultiUser();
  SetMultiUser(session.MultiUser());
  auto store = NewStore(true);
  // Filled with what the session asks for and read again after the open, since the file may allow
  // less.
  TRZOpenOptions open{session.MultiUser(), session.Exclusive(), ReadOnly(), session.Salvage()};
  store->OpenDatabaseFile(DatabaseName(), options_.password, open, needs_repair);
  // Set only once the open has succeeded. If it throws, disk_ is still null, the local store frees
  // itself and the next Connect starts afresh.
  disk_ = store.get();
  salvage_ = open.salvage;
  // The hooks go through unwritten_counters_ at each call, so tables noted after the open are
  // covered. A table has to leave the list through ForgetTable before it is freed, or these loops
  // would follow a dead pointer.
  disk_->SetBeforeCommit([this](int32_t session_id) {
    for (TRZDiskTableData* table : unwritten_counters_) table->WriteUnwrittenCounters(session_id);
  });
  disk_->SetBeforeRollback([this](int32_t session_id) {
    for (TRZDiskTableData* table : unwritten_counters_) table->DiscardUnwrittenCounters(session_id);
  });
  SetPageManager(std::move(store));
  // The store now belongs to the base, so a failure while reading the catalog has to be undone by
  // CloseFile; leaving disk_ set would make the next Connect skip the open.
  try {
    SetMultiUser(open.multi_user);
    SetReadOnly(open.read_only);
    // The file's own values replace the options and stay there after the close, as CloseFile puts
    // back only the read-only flag.
    options_.password = disk_->GetPassword();
    options_.page_size = disk_->GetDatabaseHeader().PageSize();
    options_.pages_per_extent = disk_->GetDatabaseHeader().PagesPerExtent();
    {
      // Multi-user, one hold of the header lock for the catalog reads, so
      // the header is read once rather than at each size check along the
      // files (a sole writer reads it only at the open).
      std::optional<TRZHeaderLock> header_lock;
      if (open.multi_user) header_lock.emplace(*disk_, 20236);
      directory_ = std::make_unique<TRZSystemDirectory>(*disk_);
      // The directory must be loaded before the two FindStartPage calls below, which look up in it
      // where the other catalog files begin.
      directory_->Load();
      sessions_ = std::make_unique<TRZActiveSessionsFile>(*disk_);
      sessions_->Open(directory_->FindStartPage(kActiveSessionsFileKind));
      // Has to come before the lock manager is made, which is sized by it: a file made with 9
      // slots gives 9 here even if the options said 5.
      options_.max_connections = sessions_->SlotCount();
      table_list_ = std::make_unique<TRZTableListFile>(*disk_);
      table_list_->Open(directory_->FindStartPage(kTableListFileKind));
      table_list_->SetSalvage(open.salvage);
      table_list_->Load();
    }
    lock_manager_ = std::make_unique<TRZDatabaseTableLockManager>(options_.max_connections, *disk_);
    lock_manager_->SetRetries(options_.table_lock_retries);
  } catch (...) {
    CloseFile();
    throw;
  }
}

// Also runs after a half-finished open and from the destructor, so any of the members may still be
// null.
void TRZDiskDatabaseData::CloseFile() {
  // Tables may keep their catalog files open between cursors; those work
  // in the store about to go.
  std::vector<std::string> names;
  // The qualified call asks the base for its own tables. The override would go to the file's table
  // list and raise 30389 when table_list_ is null, as after an open that failed early.
  TRZDatabaseData::GetTableNames(names);
  for (const std::string& name : names) {
    static_cast<TRZDiskTableData*>(FindOpenTable(name))->ReleaseCatalog();
  }
  directory_.reset();
  table_list_.reset();
  sessions_.reset();
  lock_manager_.reset();
  all_slots_claimed_ = false;
  // A read-only fallback holds for one opening only; the next one tries to write again if the
  // options allow it.
  SetReadOnly(options_.read_only);
  if (disk_ == nullptr) return;
  disk_ = nullptr;
  skip_page_check_ = false;
  salvage_ = false;
  // Pages not fetched with TakeUnreadPages before the last session leaves are lost here.
  unread_pages_.clear();
  SetPageManager(nullptr);
}

int32_t TRZDiskDatabaseData::LowestFreeNumber() const {
  int32_t number = 0;
  // With sessions 0 and 2 connected this gives 1, and with none 0. The session being connected is
  // not in Users() yet, so its old number does not count.
  while (std::ranges::any_of(
      Users(), [&](const TRZBaseSession* user) { return user->SessionId() == number; })) {
    ++number;
  }
  return number;
}

void TRZDiskDatabaseData::Connect(TRZBaseSession& session) {
  Guard guard(DatabaseLock());
  if (disk_ == nullptr) {
    bool needs_repair = false;
    OpenFile(session, needs_repair);
    session.SetNeedsRepair(needs_repair);
  }
  // The session that opened the file matches by definition, so a throw here leaves the file open
  // for the sessions already using it.
  if (session.MultiUser() != requested_multi_user_) {
    throw ERZException(20235,
                       "Cannot open database in multi-user and signle-user mode at the same time");
  }
  // Counters wait unwritten only while one session is connected.
  for (TRZDiskTableData* table : unwritten_counters_) {
    // The newcomer is not registered yet, so the counters are written under the numbers of the
    // sessions before it; for a first session the loop does nothing.
    for (TRZBaseSession* user : Users()) table->WriteUnwrittenCounters(user->SessionId());
  }
  int32_t number = -1;
  try {
    if (MultiUser()) number = ConnectSlot();
    // Asked again instead of an else, because ConnectSlot may just have switched to single-user.
    // Once the claim has succeeded, later sessions of the process share it and skip this block.
    if (!MultiUser() && !all_slots_claimed_) {
      all_slots_claimed_ = sessions_->ClaimAllSlots();
      if (!all_slots_claimed_) SetReadOnly(true);
      // Other processes have the file: a first reader that shares it
      // takes a slot and locks as they do.
      if (!all_slots_claimed_ && Users().empty() && disk_->MultiUser()) {
        SetMultiUser(true);
        number = ConnectSlot();
      }
    }
    // Covers a ConnectSlot that gave up and returned -1: a first session then gets 0, and sessions
    // joining it get 1, 2 and so on.
    if (!MultiUser()) number = LowestFreeNumber();
  } catch (...) {
    // With other sessions connected the file must stay open; only a failed first session takes it
    // down again.
    if (Users().empty()) CloseFile();
    throw;
  }
  // The session learns the mode in force, which can differ from the one it asked for.
  session.SetMultiUser(MultiUser());
  TRZDatabaseData::Connect(session);
  session.SetSessionId(number);
}

int32_t TRZDiskDatabaseData::ConnectSlot() {
  try {
    // The slot serves as the session number too, so page changes and table locks are kept under
    // the same number.
    return sessions_->Connect();
  } catch (const ERZException& error) {
    // A single-user process holds every slot. It takes no table locks, so
    // a reader's would guard nothing: the file's first reader reads as a
    // single-user one then.
    if (!ReadOnly() || !Users().empty() || error.NativeError() != 20094) throw;
  }
  SetMultiUser(false);
  return -1;
}

void TRZDiskDatabaseData::Disconnect(TRZBaseSession& session) {
  Guard guard(DatabaseLock());
  // A session that never got in, for example one refused with 20235, must not touch the locks or
  // slots of others.
  bool registered = std::ranges::find(Users(), &session) != Users().end();
  // An error is held back until the session is unregistered and the file closed if it was the
  // last; otherwise Users() would keep a session that has left.
  std::exception_ptr failure;
  if (registered && disk_ != nullptr) {
    int32_t number = session.SessionId();
    try {
      if (disk_->HasDirtyPages(number) || (MultiUser() && lock_manager_->HasLocks(number))) {
        RollbackSession(number);
        session.SetInTransaction(false);
      }
      if (MultiUser()) {
        // Locks go before the slot: once the slot is free, another process may take the same
        // number.
        lock_manager_->ReleaseAllLocks(number);
        sessions_->Disconnect(number);
      } else if (all_slots_claimed_ && Users().size() == 1) {
        // The leaving session is still in Users(), so a size of 1 means it is the last; until then
        // the claim protects the others.
        all_slots_claimed_ = false;
        sessions_->ReleaseAllSlots();
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }
  TRZDatabaseData::Disconnect(session);
  if (Users().empty()) CloseFile();
  if (failure) std::rethrow_exception(failure);
}

void TRZDiskDatabaseData::GetTableNames(std::vector<std::string>& names) {
  Guard guard(DatabaseLock());
  TableList(30389).GetTableNames(names);
}

int32_t TRZDiskDatabaseData::UnreadTableNames() {
  Guard guard(DatabaseLock());
  return TableList(30389).UnreadEntries();
}

bool TRZDiskDatabaseData::StepOverUnreadPage(TRZUnreadPage page) {
  Guard guard(DatabaseLock());
  if (!salvage_) return false;
  // A walk may come by the page again (the copy goes back to redo a batch).
  const bool noted = std::ranges::any_of(unread_pages_, [&](const TRZUnreadPage& unread) {
    return unread.page_no == page.page_no && unread.page_list == page.page_list &&
           unread.table_name == page.table_name;
  });
  // Page, page list and table together make the key, so a page met again through another table
  // gets its own entry. The answer is true for a repeated page as well, since the walk still has
  // to pass it.
  if (!noted) unread_pages_.push_back(std::move(page));
  return true;
}

std::vector<TRZUnreadPage> TRZDiskDatabaseData::TakeUnreadPages() {
  Guard guard(DatabaseLock());
  // Hands the notes over and leaves an empty list, so the next call returns only what was noted
  // since.
  return std::exchange(unread_pages_, {});
}

void TRZDiskDatabaseData::CreateDatabase() {
  Guard guard(DatabaseLock());
  // A local store does the work and disk_ stays null, so the new file is opened by a later Connect
  // like any other.
  auto store = NewStore(false);
  store->CreateDatabaseFile(DatabaseName(), options_.password,
                            static_cast<uint16_t>(options_.pages_per_extent));
  TRZSystemDirectory directory(*store);
  directory.CreateDirectory();
  directory.AddEntry(kActiveSessionsFileKind,
                     TRZActiveSessionsFile(*store).CreateFile(options_.max_connections));
  directory.AddEntry(kTableListFileKind, TRZTableListFile(*store).CreateFile());
  // Saved after both entries are in, and applied below before the close; until then the catalog
  // exists only as uncommitted pages of the system session.
  directory.Save();
  store->ApplyChanges(kSystemSessionId);
  store->CloseDatabaseFile();
}

TRZTableData& TRZDiskDatabaseData::CreateTableData(TRZCursor& cursor) {
  return AddTableData(
      std::make_unique<TRZDiskTableData>(*this, cursor.TableName(), cursor.MemoryOnly()));
}

bool TRZDiskDatabaseData::SessionInTransaction(int32_t session_id) const {
  for (const TRZBaseSession* session : Users()) {
    if (session->SessionId() == session_id) return session->InTransaction();
  }
  return false;
}

int32_t TRZDiskDatabaseData::GetNextObjectId() {
  Guard guard(DatabaseLock());
  if (disk_ == nullptr) throw ERZException(30399, "Error - database file is not opened.");
  return disk_->GetNextObjectId();
}

void TRZDiskDatabaseData::ApplyStoreChanges(int32_t session_id, bool flush) {
  disk_->ApplyChanges(session_id, flush);
}

void TRZDiskDatabaseData::CommitSessionPages(int32_t session_id, bool flush) {
  Guard guard(DatabaseLock());
  // Negative numbers, such as the -1 of no slot, take no part in table locking, as slots count
  // from 0.
  bool locking = MultiUser() && session_id >= 0;
  if (locking && !lock_manager_->PrepareCommit(session_id)) {
    throw ERZException(20233, "Cannot commit changes. Locks of modified tables failed");
  }
  TRZDatabaseData::CommitSessionPages(session_id, flush);
  // Not reached when the page commit throws: the session then keeps its locks along with its
  // changes, and a rollback or Disconnect lets them go.
  if (locking) lock_manager_->ReleaseTransactionLocks(session_id);
}

void TRZDiskDatabaseData::NoteUnwrittenCounters(TRZDiskTableData& table) {
  if (std::ranges::find(unwritten_counters_, &table) == unwritten_counters_.end()) {
    unwritten_counters_.push_back(&table);
  }
}

void TRZDiskDatabaseData::ForgetTable(TRZDiskTableData& table) {
  std::erase(unwritten_counters_, &table);
  for (auto& [session_id, reads] : statement_reads_) {
    for (StatementRead& read : reads.tables) {
      // Only the pointer is cleared. The entry stays, because its locks_start still names the lock
      // that is held.
      if (read.table == &table) read.table = nullptr;
    }
  }
}

void TRZDiskDatabaseData::ReleaseIdleTable(const std::string& name) {
  Guard guard(DatabaseLock());
  auto* table = static_cast<TRZDiskTableData*>(FindOpenTable(name));
  if (table == nullptr) return;
  if (table->CursorCount() > 0) {
    throw ERZException::CreateFmt(
        10150, "Cannot rename table '%s'. Table is open by another dataset", name);
  }
  // Catalog, then references, then the object: after FreeTableData the pointer is dead, and
  // nothing may still lead to it.
  table->ReleaseCatalog();
  ForgetTable(*table);
  FreeTableData(*table);
}

void TRZDiskDatabaseData::RollbackSession(int32_t session_id) {
  Guard guard(DatabaseLock());
  // Locks that cannot all be let go still leave no pages behind: kept
  // after the transaction ended, they would go with the next commit.
  TRZFirstFailure failure;
  if (MultiUser() && session_id >= 0) {
    failure.Run([&] { lock_manager_->ReleaseTransactionLocks(session_id); });
  }
  failure.Run([&] { TRZDatabaseData::RollbackSession(session_id); });
  // Raised only after both steps have had their turn.
  failure.Raise();
}

void TRZDiskDatabaseData::FlushBuffers() {
  Guard guard(DatabaseLock());
  if (disk_ != nullptr) disk_->File().FlushFileBuffers();
}

TRZTableListFile& TRZDiskDatabaseData::TableList(int32_t code) {
  // The caller passes the code, so that a closed file is reported by the operation that met it,
  // such as 20130 for a delete.
  if (table_list_ == nullptr) throw ERZException(code, "Pointer is nil");
  return *table_list_;
}

void TRZDiskDatabaseData::AddTableToList(int32_t table_id, const std::string& name,
                                         int32_t locks_start, int32_t most_updated_start,
                                         int32_t metadata_start) {
  Guard guard(DatabaseLock());
  TRZTableListFile& list = Loaded(TableList(20129));
  list.AddTable(table_id, name, locks_start, most_updated_start, metadata_start);
  // Saved at once, since the next operation loads the list again and would lose an entry held only
  // in memory.
  list.Save();
}

const TRZTableListEntry& TRZDiskDatabaseData::FindTableInList(const std::string& name) {
  Guard guard(DatabaseLock());
  // The reference outlives the guard, and a later call loads the list anew, so callers should copy
  // what they need to keep.
  return Loaded(TableList(20129)).FindTable(name);
}

void TRZDiskDatabaseData::DeleteTableFromList(const std::string& name) {
  Guard guard(DatabaseLock());
  TRZTableListFile& list = Loaded(TableList(20130));
  list.DeleteTable(name);
  list.Save();
}

void TRZDiskDatabaseData::RenameTableInList(const std::string& old_name,
                                            const std::string& new_name) {
  Guard guard(DatabaseLock());
  TRZTableListFile& list = Loaded(TableList(20131));
  list.RenameTable(old_name, new_name);
  list.Save();
}

void TRZDiskDatabaseData::LockTables() {
  Guard guard(DatabaseLock());
  // The database lock is held through all the retries, so other sessions of this process wait here
  // too.
  if (disk_ == nullptr ||
      !RetryUntil(disk_->RetryPolicy(), [this] { return disk_->LockTables(); })) {
    throw ERZException(20210, "Database tables are locked");
  }
}

void TRZDiskDatabaseData::UnlockTables() {
  Guard guard(DatabaseLock());
  if (disk_ == nullptr || !disk_->UnlockTables()) {
    throw ERZException(20211, "Cannot unlock database tables");
  }
}

void TRZDiskDatabaseData::TruncateFile() {
  Guard guard(DatabaseLock());
  if (disk_ != nullptr) disk_->TruncateFile();
}

bool TRZDiskDatabaseData::OtherProcessesConnected() {
  Guard guard(DatabaseLock());
  // A single-user process holds every slot itself.
  if (sessions_ == nullptr || !MultiUser()) return false;
  for (int32_t slot = 0; slot < sessions_->SlotCount(); ++slot) {
    // Own slots are taken as well and would give a false yes: with 5 slots and sessions 0 and 1
    // here, only 2 to 4 are probed.
    const bool own = std::ranges::any_of(
        Users(), [slot](const TRZBaseSession* user) { return user->SessionId() == slot; });
    if (!own && sessions_->SlotTaken(slot)) return true;
  }
  return false;
}

bool TRZDiskDatabaseData::GetSkipPageCheck() const { return disk_ != nullptr && skip_page_check_; }

void TRZDiskDatabaseData::SetFlushCommits(bool flush) {
  Guard guard(DatabaseLock());
  // Kept by the store and not by this object, so it has no effect while closed and must be set
  // again after a reopening.
  if (disk_ != nullptr) disk_->SetFlushCommits(flush);
}

void TRZDiskDatabaseData::SetSkipPageCheck(bool skip) {
  Guard guard(DatabaseLock());
  if (disk_ != nullptr) skip_page_check_ = skip;
}

}  // namespace rz
