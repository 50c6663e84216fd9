/*
 * Opening starts by attaching the component to its session by name. It then either borrows the
 * session object of a connected component with the same name or connects one of its own under the
 * session lock. The own connection asks for passwords until one fits, offers a repair when the
 * file reports the need, and takes over the settings the connection reports. Every attempt builds
 * a new session object from the component's fields, so whatever a prompt, handler or repair
 * changed in between counts at the next attempt.
 */
#include "engine/base/rz_exception.h"
#include "engine/components/database.h"
#include "engine/components/password_dialog.h"
#include "engine/components/unfinished_restructures.h"
#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/memory/memory_databases.h"
#include "platform/data/database_error.h"
#include "platform/dialogs/dialogs.h"
#include "platform/os/file.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

constexpr int32_t kWrongPassword = 30445;
constexpr double kOldFormatVersion = 2.99;

// The format version of the connected file; the current one for databases
// that have no file.
double FormatVersion(const TRZLocalSession& connection) {
  TRZDatabaseData* database = connection.DatabaseData();
  // The cast also gives null for a page manager that isn't the disk one, so such a database never
  // counts as old in AskRepair.
  auto* disk = database == nullptr
                   ? nullptr
                   : dynamic_cast<const TRZDiskPageManager*>(database->PageManager());
  return disk == nullptr ? TRZDatabaseHeader::kFormatVersion
                         : disk->GetDatabaseHeader().FormatVersion();
}

}  // namespace

void TRZDatabase::Open() {
  if (Connected()) return;
  try {
    CheckNameAndAttach();
    // Both components must allow sharing, and names match regardless of case. The borrower copies
    // only the pointer and leaves ownership with the lender; it returns before the lock, the
    // settings and the notification of an own connection.
    if (handle_shared_) {
      for (int32_t i = 0; i < session_->DatabaseCount(); ++i) {
        TRZDatabase* other = session_->Databases(i);
        if (other != this && other->HandleShared() && other->Connected() &&
            plat::UpperCase(other->DatabaseName()) == plat::UpperCase(database_name_)) {
          session_object_ = other->session_object_;
          borrowed_session_object_ = true;
          return;
        }
      }
    }
    TRZSessionLockGuard lock(*session_);
    ConnectOwnSession();
  } catch (...) {
    // At design time a failed open ends quietly, so there a return from Open doesn't prove a
    // connection; Connected() tells.
    if (IsDesigning()) return;
    throw;
  }
}

void TRZDatabase::ConnectOwnSession() {
  if (!temporary_ && !IsInProcessDatabaseName(database_name_) &&
      !plat::RegularFileExists(database_file_name_)) {
    plat::DatabaseErrorFmt("Database file '%s' does not exist", {database_file_name_}, this);
  }
  std::unique_ptr<TRZLocalSession> connection = ConnectWithPassword();
  if (connection->NeedsRepair() && AskRepair(*connection)) {
    // The repair puts a new file in place of this one, so the connection is let go first. The
    // second connection isn't asked about repair again, which lets a file whose repair made no
    // copy open as it is.
    connection.reset();
    RepairInsideOpen();
    connection = ConnectWithPassword();
  }
  // The connection's values replace the requested ones. At design time the read-only setting stays
  // as the user chose it.
  if (!IsDesigning()) read_only_ = connection->ReadOnly();
  crypto_code_ = connection->GetPassword().crypto_code;
  page_size_ = connection->PageSize();
  pages_per_extent_ = connection->PagesPerExtent();
  max_connections_ = connection->MaxConnections();
  own_session_object_ = std::move(connection);
  session_object_ = own_session_object_.get();
  // A damaged file opened for its repair is only read.
  if (!salvage_) DropUnfinishedRestructures(*this);
  session_->Notify(kDatabaseConnected, this);
}

std::unique_ptr<TRZLocalSession> TRZDatabase::MakeSessionObject() const {
  auto connection = std::make_unique<TRZLocalSession>();
  connection->SetDatabaseName(database_name_);
  connection->SetDatabaseFileName(database_file_name_);
  connection->GetPassword() = TRZPassword{password_, crypto_code_};
  connection->SetPageSize(page_size_);
  connection->SetPagesPerExtent(pages_per_extent_);
  connection->SetMaxConnections(max_connections_);
  connection->SetReadOnly(read_only_);
  connection->SetExclusive(exclusive_);
  connection->SetSalvage(salvage_);
  connection->SetMultiUser(multi_user_);
  return connection;
}

std::unique_ptr<TRZLocalSession> TRZDatabase::ConnectWithPassword() {
  for (;;) {
    // A session object that was refused is dropped; the next round reads password_ afresh.
    std::unique_ptr<TRZLocalSession> connection = MakeSessionObject();
    try {
      connection->SetConnected(true);
      return connection;
    } catch (const ERZException& error) {
      if (error.NativeError() != kWrongPassword) throw;
      // An answer that keeps the refused password would only be refused
      // again: it ends the retries like a No.
      const std::string refused = password_;
      if (!AskPassword() || password_ == refused) throw;
    }
  }
}

bool TRZDatabase::AskPassword() {
  if (OnPassword) {
    // A handler replaces the prompt entirely, and one that leaves proceed alone counts as a
    // refusal.
    bool proceed = false;
    OnPassword(this, proceed);
    return proceed;
  }
  return AskDatabasePassword(password_, "");
}

bool TRZDatabase::AskRepair(const TRZLocalSession& connection) {
  if (silent_mode_ || DesignStateFlag()) return false;
  // The old-format box has only an OK button, so conversion follows without a choice. With
  // no_questions_ set the file is opened unconverted.
  if (FormatVersion(connection) < kOldFormatVersion) {
    if (no_questions_) return false;
    plat::Dialogs().MessageDlg(
        "Database file you are opening is of old format. It will be converted to the current "
        "Rurazuro Database format now. It is recommended to make a backup of the database before "
        "continuing.",
        plat::TMsgDlgType::mtInformation, plat::mbOK);
    return true;
  }
  // The handler comes before the no_questions_ test, so it still decides when questions are
  // switched off.
  if (OnNeedRepair) {
    bool repair = false;
    OnNeedRepair(this, repair);
    return repair;
  }
  if (no_questions_) return false;
  return plat::Dialogs().MessageDlg(
             "Database file was not correctly closed last time. Do you want to repair it?",
             plat::TMsgDlgType::mtConfirmation, plat::mbYes | plat::mbNo) == plat::mrYes;
}

void TRZDatabase::RepairInsideOpen() {
  const bool old_no_questions = no_questions_;
  // Keeps questions away while the repair runs; both ways out restore the former value.
  no_questions_ = true;
  try {
    std::string log;
    RepairDatabase(log);
    // A repair without losses also shows a box, because RepairDatabase adds the name of the kept
    // original to the log.
    if (!log.empty()) {
      plat::Dialogs().MessageDlg(log, plat::TMsgDlgType::mtWarning, plat::mbOK);
    }
  } catch (...) {
    no_questions_ = old_no_questions;
    throw ERZException(20238,
                       "Cannot convert database to the new format. Please keep a copy of the "
                       "database file and report the problem to the support of this program.");
  }
  no_questions_ = old_no_questions;
}

}  // namespace rz
