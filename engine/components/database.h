#pragma once

// The database component: one connection of a program to one database (a
// file, "MEMORY" or "TEMP"), found by datasets through its DatabaseName in
// its session. While connected it owns its TRZLocalSession, or borrows the
// one of another component of its session with the same name when both
// have HandleShared; a component that lends its session object closes its
// borrowers before freeing it.
//
// DatabaseName is checked against the session's other components only
// outside loading: windows loaded from their resources may carry the same
// alias, and the component that joined the session first serves both.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/components/operation_steps.h"
#include "engine/components/session.h"
#include "engine/storage/cursor/local_session.h"
#include "platform/data/component.h"

namespace rz {

// What the database component needs of a dataset attached to it.
class TRZAttachedDataSet {
 public:
  virtual bool IsQuery() const = 0;
  // Closes the dataset and detaches it from its database.
  virtual void CloseAndRelease() = 0;
  // The database is being freed with the dataset still attached (its
  // CloseAndRelease raised or kept it): the dataset closes for good and
  // forgets the database without calling it. Never raises.
  virtual void DatabaseGone() = 0;

 protected:
  ~TRZAttachedDataSet() = default;
};

class TRZDatabase : public plat::TComponent, public TRZSessionUser {
 public:
  using TNotifyEvent = std::function<void(plat::TComponent* sender)>;
  using TRZPasswordEvent = std::function<void(plat::TComponent* sender, bool& Continue)>;
  using TRZOnNeedRepairEvent = std::function<void(plat::TComponent* sender, bool& DoRepair)>;
  using TRZProgressEvent =
      std::function<void(plat::TComponent* sender, int32_t PercentDone, bool& Continue)>;

  // Disconnected and attached to its owner when that is a session, else to
  // the default session.
  explicit TRZDatabase(plat::TComponent* owner = nullptr);
  // Closes; where that raises, the datasets still attached forget this
  // component and the connection is dropped regardless. Then leaves its
  // session.
  ~TRZDatabase() override;

  bool Connected() const { return session_object_ != nullptr; }
  // Open or Close when the value changes; while loading only remembered.
  void SetConnected(bool connected);
  // Nothing when connected. Raises "Database name missing", "Database file
  // '%s' does not exist" (not for "MEMORY", "TEMP" or a temporary
  // component) and the connect's failures; a wrong password is retried
  // while the password question answers yes with a changed password. In
  // design state a failure leaves the component disconnected silently.
  void Open();
  // Nothing when disconnected. Closes and releases the attached datasets
  // (queries first) until a pass releases none, then the connection.
  void Close();

  std::string CurrentVersion() const { return "4.81 "; }
  void SetCurrentVersion(const std::string& version) { current_version_ = version; }
  const std::string& DatabaseFileName() const { return database_file_name_; }
  // A different value disconnects first.
  void SetDatabaseFileName(const std::string& file_name);
  const std::string& DatabaseName() const { return database_name_; }
  // Raises "Cannot perform this operation on an open database" when
  // connected (a designing component closes instead) and, outside loading,
  // when another component of the session holds the name.
  void SetDatabaseName(const std::string& name);
  const std::string& SessionName() const override { return session_name_; }
  // The same connected check; attaches to the named session when found.
  void SetSessionName(const std::string& name) override;
  // Null only after program end freed the default session.
  TRZSession* Session() const { return session_; }
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value) { exclusive_ = value; }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& password) { password_ = password; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }
  bool HandleShared() const { return handle_shared_; }
  void SetHandleShared(bool value) { handle_shared_ = value; }
  bool KeepConnection() const { return keep_connection_; }
  // Switching off with no user closes.
  void SetKeepConnection(bool keep);
  int32_t MaxConnections() const { return max_connections_; }
  void SetMaxConnections(int32_t value) { max_connections_ = value; }
  bool MultiUser() const { return multi_user_; }
  void SetMultiUser(bool value) { multi_user_ = value; }
  bool SilentMode() const { return silent_mode_; }
  void SetSilentMode(bool value) { silent_mode_ = value; }
  bool DisableTempFiles() const { return disable_temp_files_; }
  void SetDisableTempFiles(bool value) { disable_temp_files_ = value; }
  uint8_t CryptoCode() const { return crypto_code_; }
  int32_t PageSize() const { return page_size_; }
  int32_t PagesPerExtent() const { return pages_per_extent_; }

  TRZPasswordEvent OnPassword;
  TRZOnNeedRepairEvent OnNeedRepair;
  TNotifyEvent BeforeRepair, AfterRepair, BeforeCompact, AfterCompact;
  TRZProgressEvent OnRepairProgress, OnCompactProgress;
  // Kept for forms that assign them; nothing raises them.
  TNotifyEvent BeforeChangePassword, AfterChangePassword, BeforeChangeDatabaseSettings,
      AfterChangeDatabaseSettings;
  TRZProgressEvent OnChangePasswordProgress, OnChangeDatabaseSettingsProgress;

  // Creates the file of DatabaseFileName with the component's settings;
  // raises on a connected component.
  void CreateDatabase();
  // Deletes the file; a failure is ignored.
  void DeleteDatabase();
  // Compaction and repair copy every table into a new file. Both need the
  // file to themselves: a connected component, or a file another
  // connection has open, is refused with "Cannot perform this operation on
  // an open database". The copy is flushed and checked (its table list and
  // record counts against the original's) before it counts as made.
  //
  // In place, the copy then takes the file's name by renames that are each
  // checked, the original waiting under a backup name until the copy is in
  // place; a failed rename puts the original back and raises 30456. The
  // file stays open exclusively from the copy through the renames, so no
  // other process commits to the original meanwhile.
  // Compaction raises 30456 with the log when a table could not be copied.
  bool CompactDatabase();
  bool CompactDatabaseTo(const std::string& new_file_name);
  // A repair copies what it can: a file cut short opens for it, a record
  // page that cannot be read is stepped over, and the log names what is
  // lost (each such page with the records it held). The original file is
  // always kept under its backup name, which the log's last line names. The
  // result is false when the log reports anything else (a table or records
  // that could not be copied, a value copied as NULL). When not one table
  // could be copied from a file that has some, the original stays in its
  // place, nothing is kept beside it, and the log says that nothing was
  // salvaged. RepairDatabaseTo answers as RepairDatabase, keeping what it
  // salvaged in the new file; a copy it could not make is not left there.
  // Neither copy may name the database's own file (30456).
  bool RepairDatabase(std::string& log);
  bool RepairDatabaseTo(const std::string& new_file_name, std::string& log);
  // Opens the database, cuts the unused pages off the end of its file and
  // closes it.
  void TruncateFile();
  // Renames a file, true on success. Compaction and repair swap files
  // through it (a test puts a failing one in).
  using TRZFileRenamer = std::function<bool(const std::string& from, const std::string& to)>;
  void SetFileRenamer(TRZFileRenamer renamer) { rename_file_ = std::move(renamer); }

  // The three raise "Cannot perform this operation on a closed database"
  // when disconnected; StartTransaction raises "Database already in
  // transaction" inside one; Commit and Rollback raise 20229 outside one.
  void StartTransaction();
  void Commit(bool ForceFlush);
  void Rollback();
  bool InTransaction() const;
  // Connects for the moment when needed; failures are swallowed.
  void GetTableNames(std::vector<std::string>& names);
  // Connects when needed and stays connected.
  bool TableExists(const std::string& table_name);

  // Bookkeeping of datasets.
  int32_t DataSetCount() const { return static_cast<int32_t>(datasets_.size()); }
  TRZAttachedDataSet* DataSets(int32_t index) const { return datasets_.at(index); }
  void AttachDataSet(TRZAttachedDataSet& dataset);
  void DetachDataSet(TRZAttachedDataSet& dataset);
  int32_t RefCount() const { return ref_count_; }
  void AddRef() { ++ref_count_; }
  void ReleaseRef() {
    if (ref_count_ > 0) --ref_count_;
  }
  // While the component closes its datasets or is being freed: a dataset's
  // release then leaves disconnecting and freeing it to the component.
  bool Closing() const { return closing_; }
  bool Temporary() const { return temporary_; }
  void SetTemporary(bool value) { temporary_ = value; }
  // The connection; null when disconnected.
  TRZLocalSession* SessionObject() const { return session_object_; }

  // Joins `session` without checks (a session taking its owner's
  // components).
  void MoveToSession(TRZSession& session);
  // The session is being freed: close and join the default session; when
  // that is the one freed (at program end) the component is left without
  // a session, which only lets it be closed and freed.
  void SessionRemoved();

 protected:
  void Loaded() override;

 private:
  // Finds the session by SessionName (GetSession when activating), joins
  // it when it differs and activates it when asked.
  void AttachSession(bool activate);
  void CheckDatabaseName(const std::string& name);
  // Raises "Database name missing" for an empty name on a component that
  // is not temporary, then attaches with activation.
  void CheckNameAndAttach();
  void RequireDisconnected();
  void RequireConnected() const;
  void ConnectOwnSession();
  std::unique_ptr<TRZLocalSession> MakeSessionObject() const;
  // Connects a new session object, asking for a password while the file
  // refuses it; raises the connect's failure otherwise.
  std::unique_ptr<TRZLocalSession> ConnectWithPassword();
  bool AskPassword();
  bool AskRepair(const TRZLocalSession& connection);
  void RepairInsideOpen();
  void CloseAttachedDataSets(bool queries);
  // Runs `action` on each component of the session that borrows this one's
  // session object.
  void ForEachBorrower(const std::function<void(TRZDatabase&)>& action);
  // What a failed Close left: the datasets still attached forget this
  // component, borrowers drop the session object, and the connection goes.
  // Never raises.
  void DropConnection() noexcept;
  // Disconnects the component; its own session object (null when borrowed
  // or disconnected) is the caller's to close.
  std::unique_ptr<TRZLocalSession> TakeConnection();
  // What a whole-database copy achieved: `made` when the new file holds a
  // checked copy. The tables copied come with their record counts (-1 where
  // the copy logged a problem, so the count cannot be compared); a repair
  // lists the tables it could not copy at all.
  // A table of the copy with its record count in the original (-1 when
  // that could not be read); exact when it was copied without a log line.
  struct TRZCopiedTable {
    std::string name;
    int64_t records = -1;
    bool exact = false;
  };
  struct TRZWholeCopy {
    bool made = false;
    std::vector<TRZCopiedTable> copied_tables;
    std::vector<TRZCopiedTable> lost_tables;
    // Tables of a damaged file whose names could not be read.
    int32_t unnamed_lost_tables = 0;
    bool Whole() const { return lost_tables.empty() && unnamed_lost_tables == 0; }
  };
  // Runs on a made copy while the file is still held exclusively.
  using TRZWholeCopyDone = std::function<void()>;
  TRZWholeCopy RunWholeDatabaseCopy(const std::string& new_file_name, std::string& log,
                                    bool repair_mode, const TRZWholeCopyDone& done);
  // Compacts into the new file; done (when given) runs on the made copy.
  bool CompactInto(const std::string& new_file_name, const TRZWholeCopyDone& done);
  // Swaps the made copy in (SwapInCopy) under a backup name it picks. A
  // failure is kept in `failure` for the caller to raise once the copy has
  // ended: the files are then as SwapInCopy left them, and the copy's own
  // clean-up must not remove the new file.
  TRZWholeCopyDone SwapStep(const std::string& copy_file_name, const char* operation,
                            std::string& backup_file_name, std::exception_ptr& failure);
  // Copies every table of this (exclusively opened) database into the new
  // file. False when the user stopped.
  bool CopyEveryTable(const std::string& new_file_name, const TRZOperationSteps& steps,
                      std::string& log, bool repair_mode, TRZWholeCopy& outcome);
  // Whether the file holds exactly the tables copied, each exact one with
  // its count; one copied with errors that came out short is named in the
  // log with the records it lacks.
  bool CopyMatches(const std::string& file_name, const TRZWholeCopy& outcome, std::string& log);
  // Puts the copy in the place of the file: raises 30456 for `operation`
  // when a rename fails, with the original back in place.
  void SwapInCopy(const std::string& copy_file_name, const std::string& backup_file_name,
                  const char* operation);
  // Raises when another connection of the process has the file open.
  void RefuseSharedFile();

  std::vector<TRZAttachedDataSet*> datasets_;
  bool temporary_ = false;
  bool closing_ = false;
  bool streamed_connected_ = false;
  bool borrowed_session_object_ = false;
  int32_t ref_count_ = 0;
  std::unique_ptr<TRZLocalSession> own_session_object_;
  TRZLocalSession* session_object_ = nullptr;
  TRZSession* session_ = nullptr;
  uint8_t crypto_code_ = 0;
  int32_t page_size_ = 4096;
  int32_t pages_per_extent_ = 8;
  bool no_questions_ = false;

  std::string current_version_;
  std::string database_file_name_;
  std::string database_name_;
  std::string session_name_;
  std::string password_;
  bool exclusive_ = false;
  // Set while a repair opens the file it copies (TRZBaseSession::Salvage).
  bool salvage_ = false;
  bool read_only_ = false;
  bool handle_shared_ = false;
  bool keep_connection_ = true;
  int32_t max_connections_ = 500;
  bool multi_user_ = false;
  bool silent_mode_ = false;
  bool disable_temp_files_ = false;
  TRZFileRenamer rename_file_;
};

}  // namespace rz
