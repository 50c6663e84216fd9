#pragma once

// The shared object of one database file in a process. It opens the file
// when its first session connects and closes it when the last one leaves;
// the first session fixes the mode for all: multi-user (each session takes
// a connection slot of the file, and commits and rollbacks are bracketed by
// the table-lock work of table_lock_manager.h) or single-user (the process
// claims every slot, which keeps other processes' multi-user sessions out
// and makes a second single-user process fall back to read-only).
//
// Every session of the process has its own number, and so its own dirty
// pages and transaction: its slot in multi-user mode, the lowest number no
// other session of the object uses in single-user mode. A session that
// disconnects with uncommitted work is rolled back and its locks released,
// so nothing of it passes to the next user of its number.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/database_data.h"
#include "engine/storage/disk/active_sessions_file.h"
#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/disk/file_database.h"
#include "engine/storage/disk/system_directory.h"
#include "engine/storage/disk/table_list_file.h"
#include "engine/storage/disk/table_lock_manager.h"

namespace rz {

class TRZDiskTableData;

// What the session that makes the object gives it.
struct TRZDiskDatabaseOptions {
  bool read_only = false;
  // Connection slots of a new file; an existing file keeps its own.
  int32_t max_connections = 5;
  TRZPassword password;
  // Of a new file; an existing file keeps its own.
  int32_t page_size = 4096;
  int32_t pages_per_extent = 8;
  // File-level lock retries and the manager's own lock retries; tests
  // shorten them.
  TRZRetryPolicy file_lock_retries;
  TRZTableLockRetries table_lock_retries;
  // The open lock of a table (tries, delay) and the read lock around each
  // read of a multi-user table.
  TRZTableLockRetries table_open_retries{50, 100};
  TRZTableLockRetries table_read_retries{2250, 40};
  // The page cache's capacity in pages; 0 follows the file's size within
  // the free memory.
  int32_t cache_pages = 0;
};

class TRZDiskDatabaseData : public TRZDatabaseData, public TRZFileDatabase {
 public:
  // Closed until the first Connect; file_name is also the object's name.
  TRZDiskDatabaseData(std::string file_name, TRZDiskDatabaseOptions options);
  ~TRZDiskDatabaseData() override;

  // Opens the file for the first session in its mode (session.MultiUser(),
  // session.Exclusive()); the session gets its number, its multi-user flag
  // as the file allows it and the file's needs-repair flag. A read-only
  // file that other multi-user processes have open is multi-user for its
  // sessions whatever they asked, so that they lock what they read. Raises 20235
  // for a session that asks for the other mode than the first one, 20094
  // when no slot is free, and the errors of opening the file (which is
  // closed again).
  void Connect(TRZBaseSession& session) override;
  // Rolls the session back when it left uncommitted work or locks, gives
  // its slot back, and closes the file after the last session.
  void Disconnect(TRZBaseSession& session) override;
  // The names of the table list, read again, in list order.
  void GetTableNames(std::vector<std::string>& names) override;
  // Opened for a salvage, the entries of the table list past its first
  // page that cannot be read.
  int32_t UnreadTableNames() override;
  // Opened for a salvage, a table's walk steps over a page it cannot read
  // (true), which is noted once for TakeUnreadPages; otherwise false.
  bool StepOverUnreadPage(TRZUnreadPage page);
  std::vector<TRZUnreadPage> TakeUnreadPages() override;
  // A new file with its catalog; the object stays closed.
  void CreateDatabase() override;
  TRZTableData& CreateTableData(TRZCursor& cursor) override;
  int32_t GetNextObjectId() override;
  // Multi-user: the session's changed tables are write-locked first (20233
  // when they cannot be, leaving the changes uncommitted), and its
  // transaction locks are released after.
  void CommitSessionPages(int32_t session_id, bool flush) override;
  // Multi-user: the transaction locks are released first.
  void RollbackSession(int32_t session_id) override;
  void FlushBuffers() override;

  // Table list changes are saved at once and reach the file with the next
  // commit of the system session. Raise 20129, 20130, 20131 while closed.
  void AddTableToList(int32_t table_id, const std::string& name, int32_t locks_start,
                      int32_t most_updated_start, int32_t metadata_start);
  // Reads the list again first; 30396 for a table it does not hold.
  const TRZTableListEntry& FindTableInList(const std::string& name);
  void DeleteTableFromList(const std::string& name);
  void RenameTableInList(const std::string& old_name, const std::string& new_name);
  // The tables lock around creating, deleting, renaming and opening
  // tables; raise 20210 and 20211.
  void LockTables();
  void UnlockTables();

  // The file's password (its cipher code) after opening.
  const TRZPassword& GetPassword() const override { return options_.password; }
  void TruncateFile() override;
  bool OtherProcessesConnected() override;
  bool GetSkipPageCheck() const override;
  void SetSkipPageCheck(bool skip) override;
  // Whether commits flush while the file is open (TRZDiskPageManager).
  void SetFlushCommits(bool flush) override;

  // Null while closed.
  TRZDiskPageManager* DiskPageManager() const { return disk_; }
  TRZDatabaseTableLockManager* LockManager() const { return lock_manager_.get(); }
  int32_t SlotCount() const override { return options_.max_connections; }
  int32_t PageSize() const override { return options_.page_size; }
  int32_t PagesPerExtent() const override { return options_.pages_per_extent; }
  const TRZDiskDatabaseOptions& Options() const { return options_; }
  // Single-user with every connection slot claimed: no other process can
  // open the file for writing while this object has it open.
  bool SoleUser() const { return !MultiUser() && all_slots_claimed_ && SlotCount() > 0; }
  // One session of the process is connected.
  bool SoleSession() const { return Users().size() == 1; }
  // Whether the connected session of that number is inside a transaction.
  bool SessionInTransaction(int32_t session_id) const;
  // The tables whose counters may wait in memory for their session's
  // commit (disk_table_data.h): every commit of the file writes those of
  // its session first, and every rollback of a session's pages drops them.
  void NoteUnwrittenCounters(TRZDiskTableData& table);
  // Before a dropped table's object goes.
  void ForgetTable(TRZDiskTableData& table);
  // Frees the object of the table of that name, so that the table is read
  // from the file again when next opened; raises 10150 while a cursor has
  // it open.
  void ReleaseIdleTable(const std::string& name);

  // Multi-user, a statement's table whose catalog is kept takes its read
  // lock as it opens, before the catalog's check, and keeps it to the
  // statement's end: the open lock is then covered and the statement's own
  // read lock only counted, and one reading of the commit counter serves
  // the catalog, the counters and the pages (disk_statement_reads.cpp).
  void BeginStatementReads(int32_t session_id) override;
  void EndStatementReads(int32_t session_id) noexcept override;
  void YieldStatementReads(int32_t session_id) noexcept override;
  int32_t ReadsLetGo(int32_t session_id) const override;
  void BeginWalkReads(int32_t session_id) override;
  void EndWalkReads(int32_t session_id) noexcept override;
  bool InStatementReads(int32_t session_id) const;
  // Whether the session's reads are kept for walks only, no statement's.
  bool InWalkReadsOnly(int32_t session_id) const;
  // The read lock of the table whose locks file starts there, kept for the
  // running statement; let go again before its end.
  bool HoldsStatementRead(int32_t session_id, int32_t locks_start) const;
  void AddStatementRead(int32_t session_id, TRZDiskTableData& table, int32_t locks_start);
  void EndStatementRead(int32_t session_id, TRZDiskTableData& table, int32_t locks_start);

 protected:
  void ApplyStoreChanges(int32_t session_id, bool flush) override;

 private:
  void OpenFile(TRZBaseSession& session, bool& needs_repair);
  void CloseFile();
  // A new store for the file, with the page size it was made with.
  std::unique_ptr<TRZDiskPageManager> NewStore(bool existing_file) const;
  int32_t LowestFreeNumber() const;
  // The session's connection slot (multi-user). A read-only file whose
  // slots a single-user process holds turns single-user instead (-1).
  int32_t ConnectSlot();
  TRZTableListFile& TableList(int32_t code);

  TRZDiskDatabaseOptions options_;
  TRZDiskPageManager* disk_ = nullptr;  // the base's page manager while open
  std::unique_ptr<TRZSystemDirectory> directory_;
  std::unique_ptr<TRZActiveSessionsFile> sessions_;
  std::unique_ptr<TRZTableListFile> table_list_;
  std::unique_ptr<TRZDatabaseTableLockManager> lock_manager_;
  bool requested_multi_user_ = false;
  bool all_slots_claimed_ = false;
  // While set (a copy being made), tables take record pages without
  // checking their type and owner; it ends with the open of the file.
  bool skip_page_check_ = false;
  // Opened for a salvage: unreadable record pages are stepped over.
  bool salvage_ = false;
  std::vector<TRZUnreadPage> unread_pages_;
  std::vector<TRZDiskTableData*> unwritten_counters_;
  struct StatementRead {
    // Null once the table's object is gone.
    TRZDiskTableData* table;
    // The start page of its locks file, the lock's key.
    int32_t locks_start;
  };
  void ReleaseStatementRead(int32_t session_id, const StatementRead& read) noexcept;
  struct StatementReads {
    int32_t depth = 0;
    // Of depth, the walks'.
    int32_t walks = 0;
    // Yields that let go of something kept.
    int32_t let_go = 0;
    std::vector<StatementRead> tables;
  };
  // By session number.
  std::map<int32_t, StatementReads> statement_reads_;
};

}  // namespace rz
