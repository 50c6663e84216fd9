#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/cursor_session.h"
#include "engine/storage/page_manager.h"
#include "platform/os/critical_section.h"

namespace rz {

class TRZTableData;

// A page of a table that a salvage could not read and stepped over: a
// record page, whose records the table lists on it are lost, or a page of
// the table's list of record pages (page_list; page_no and records unknown),
// whose record pages were then found by their headers.
struct TRZUnreadPage {
  std::string table_name;
  int32_t page_no = 0;
  int32_t records = 0;
  std::string reason;
  bool page_list = false;
};

// One open database of the process, shared by all its sessions and cursors;
// it owns its table objects, at most one per table name (SameTableName).
// Every operation that reads or changes it or its tables runs under its
// lock, a re-entrant critical section; the lock order is the database list
// first, then a database, never the reverse.
class TRZDatabaseData {
 public:
  explicit TRZDatabaseData(std::string database_name);
  virtual ~TRZDatabaseData();
  TRZDatabaseData(const TRZDatabaseData&) = delete;
  TRZDatabaseData& operator=(const TRZDatabaseData&) = delete;

  // Adds the session to the users, numbered 0.
  virtual void Connect(TRZBaseSession& session);
  virtual void Disconnect(TRZBaseSession& session);
  // Appends the name of every open table.
  virtual void GetTableNames(std::vector<std::string>& names);
  // Tables whose names a salvage could not read from the file: lost.
  virtual int32_t UnreadTableNames() { return 0; }
  // The record pages a salvage stepped over since the last call.
  virtual std::vector<TRZUnreadPage> TakeUnreadPages() { return {}; }
  virtual void CreateDatabase() {}
  // A new table object for the cursor's table, added to the open tables.
  virtual TRZTableData& CreateTableData(TRZCursor& cursor) = 0;
  // The open table of the cursor's table name; null when none is open.
  virtual TRZTableData* FindTableData(const TRZCursor& cursor);
  // The open table of that name, else a new one: the only way cursors
  // reach a table object.
  virtual TRZTableData& GetTableData(TRZCursor& cursor);
  virtual int32_t GetNextObjectId() = 0;
  // Commit of the session's pages in every store that holds them: the
  // database's page store and each open table's own store.
  virtual void CommitSessionPages(int32_t session_id, bool flush);
  // The same stores drop the session's pages; then every open table
  // reloads what it caches from its pages.
  virtual void RollbackSession(int32_t session_id);
  virtual void FlushBuffers() {}
  // Around one statement of the session, which may let the tables it opens
  // keep what they take for its reads until its end (TRZDiskDatabaseData);
  // nested calls count, the outermost end releases. The end never raises.
  virtual void BeginStatementReads(int32_t /*session_id*/) {}
  virtual void EndStatementReads(int32_t /*session_id*/) noexcept {}
  // Lets go of what was kept so far, for a statement about to wait for a
  // lock: it keeps nothing another process may be waiting for meanwhile.
  virtual void YieldStatementReads(int32_t /*session_id*/) noexcept {}
  // The same around a dataset's walk over its records (one move, one step
  // of a report): a read within it that must wait for its lock, with no
  // statement running, lets the walk's kept locks go first.
  virtual void BeginWalkReads(int32_t session_id) { BeginStatementReads(session_id); }
  virtual void EndWalkReads(int32_t session_id) noexcept { EndStatementReads(session_id); }

  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }
  plat::CriticalSection& DatabaseLock() { return lock_; }
  bool TableExists(const std::string& table_name);
  // No session is connected.
  bool Unused();
  // Frees an open table object.
  void FreeTableData(TRZTableData& table);

  const std::string& DatabaseName() const { return database_name_; }
  TRZPageManager* PageManager() const { return page_manager_.get(); }
  int32_t TableCount() const { return static_cast<int32_t>(tables_.size()); }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  bool MultiUser() const { return multi_user_; }
  void SetMultiUser(bool multi_user) { multi_user_ = multi_user; }

 protected:
  TRZTableData& AddTableData(std::unique_ptr<TRZTableData> table);
  void SetPageManager(std::unique_ptr<TRZPageManager> manager) {
    page_manager_ = std::move(manager);
  }
  TRZTableData* FindOpenTable(const std::string& table_name);
  const std::vector<TRZBaseSession*>& Users() const { return users_; }
  // The commit step of the database's own page store.
  virtual void ApplyStoreChanges(int32_t session_id, bool /*flush*/) {
    page_manager_->ApplyChanges(session_id);
  }

 private:
  plat::CriticalSection lock_;
  std::vector<TRZBaseSession*> users_;
  std::vector<std::unique_ptr<TRZTableData>> tables_;
  std::string database_name_;
  std::unique_ptr<TRZPageManager> page_manager_;  // null for TEMP and MEMORY
  bool read_only_ = false;
  bool multi_user_ = false;
};

// The process-wide list of open databases, which owns them.
class TRZDatabaseDataList {
 public:
  TRZDatabaseData& Add(std::unique_ptr<TRZDatabaseData> database);
  // The database of that name (the file name of a disk database, compared
  // exactly); null when none is open.
  TRZDatabaseData* Find(const std::string& database_name);
  // The first database the predicate accepts; null when none.
  TRZDatabaseData* FindIf(const std::function<bool(TRZDatabaseData&)>& accepts);
  // Frees the database when no session is connected; true when freed.
  bool FreeIfUnused(TRZDatabaseData& database);
  plat::CriticalSection& ListLock() { return lock_; }

 private:
  plat::CriticalSection lock_;
  std::vector<std::unique_ptr<TRZDatabaseData>> databases_;
};

TRZDatabaseDataList& DatabaseDataList();

}  // namespace rz
