#pragma once

// A connection of one database component to one database. Connecting
// attaches the session to the one database object of its database in the
// process: "MEMORY" or "TEMP" (chosen by the database name, exactly as
// written), which live as long as the engine and are never opened as
// files, or the disk database object of its file (file names compared
// upper-cased), which the first session creates through the registered
// disk-database factory and the last one frees.
//
// The session carries the transaction flag that every table operation
// consults: inside a transaction changes to disk tables stay private to the
// session until Commit or Rollback. TEMP and MEMORY tables apply their
// changes at once regardless.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/cursor_session.h"
#include "engine/storage/database_data.h"
#include "engine/storage/disk/page_crypto.h"

namespace rz {

class TRZLocalSession;

// Makes the disk database object for a session's file (not yet connected).
using TRZDiskDatabaseFactory =
    std::function<std::unique_ptr<TRZDatabaseData>(const TRZLocalSession& session)>;
// The disk side registers its factory once at start-up; until then a
// session of a file database cannot connect (30040).
void SetDiskDatabaseFactory(TRZDiskDatabaseFactory factory);

class TRZLocalSession : public TRZBaseSession {
 public:
  TRZLocalSession() = default;
  ~TRZLocalSession() override;
  TRZLocalSession(const TRZLocalSession&) = delete;
  TRZLocalSession& operator=(const TRZLocalSession&) = delete;

  TRZPassword& GetPassword() { return password_; }
  const TRZPassword& GetPassword() const { return password_; }
  int32_t PageSize() const { return page_size_; }
  void SetPageSize(int32_t size) { page_size_ = size; }
  int32_t PagesPerExtent() const { return pages_per_extent_; }
  void SetPagesPerExtent(int32_t pages) { pages_per_extent_ = pages; }

  bool MatchesDatabaseData(TRZDatabaseData& database) const;
  // The first matching database of the process; null when none is open.
  TRZDatabaseData* FindDatabaseData() const;
  // Found, or made and added to the list (disk databases through the
  // factory; TEMP and MEMORY are made as the engine's start makes them).
  TRZDatabaseData& FindOrCreateDatabaseData();

  bool GetConnected() const { return database_ != nullptr; }
  // Connects (nothing when connected): a failed connect leaves the session
  // unconnected, frees a database object it made and raises; a later
  // connect may succeed. Disconnecting frees a disk database object that
  // has no session left.
  void SetConnected(bool connected);
  // Connected to a disk database: whether its record pages are taken
  // without their type and owner test (while a whole database is copied);
  // otherwise false, and setting does nothing.
  bool GetSkipPageCheck() const;
  void SetSkipPageCheck(bool skip);
  // Connected to a disk database: whether its commits flush while it stays
  // open (off while a copy is made, flushed once when complete); otherwise
  // nothing.
  void SetFlushCommits(bool flush);
  // Raises 20092 when the database is open in the process.
  void CreateDatabase();
  void GetTableNames(std::vector<std::string>& names);
  int32_t UnreadTableNames();
  std::vector<TRZUnreadPage> TakeUnreadPages();
  bool TableExists(const std::string& table_name);
  // Transactions do not nest: a second start only sets the flag again.
  void StartTransaction() { SetInTransaction(true); }
  // Both raise 20229 outside a transaction.
  void Commit(bool flush);
  void Rollback();
  void FlushBuffers();
  // Connected to a disk database: cuts the unused pages off the end of its
  // file; otherwise nothing.
  void TruncateFile();
  // Connected to a disk database: whether others than its sessions hold
  // connection slots of its file now; otherwise false.
  bool OtherProcessesConnected();

  // The database attached; null when unconnected.
  TRZDatabaseData* DatabaseData() const { return database_; }

 private:
  // Runs action on the connected database, or on the one found or made for
  // the moment (freed again when made and unused).
  void WithDatabase(const std::function<void(TRZDatabaseData&)>& action);

  TRZDatabaseData* database_ = nullptr;
  TRZPassword password_;
  int32_t page_size_ = 0;
  int32_t pages_per_extent_ = 0;
};

}  // namespace rz
