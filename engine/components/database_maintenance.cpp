#include <exception>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/components/database.h"
#include "platform/data/database_error.h"
#include "platform/os/file.h"
#include "platform/rtl/format.h"

namespace rz {

namespace {

void RemoveFile(const std::string& file_name) { plat::FileDelete(file_name); }

// A name beside the file that no file has yet.
std::string FreeBackupName(const std::string& file_name) {
  std::string name;
  do {
    name = MakeUniqueName(file_name + ".bak");
  } while (plat::FileExists(name));
  return name;
}

}  // namespace

void TRZDatabase::CreateDatabase() {
  CheckNameAndAttach();
  if (Connected()) plat::DatabaseError("Cannot perform this operation on an open database", this);
  TRZSessionLockGuard lock(*session_);
  MakeSessionObject()->CreateDatabase();
}

void TRZDatabase::DeleteDatabase() { RemoveFile(database_file_name_); }

void TRZDatabase::TruncateFile() {
  Open();
  try {
    session_object_->TruncateFile();
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

void TRZDatabase::RefuseSharedFile() {
  if (MakeSessionObject()->FindDatabaseData() != nullptr) {
    plat::DatabaseError("Cannot perform this operation on an open database", this);
  }
}

// The original is renamed out of the way before the copy takes its name,
// so that at every moment one complete database carries a known name; a
// rename that fails undoes the one before it, and with the original back
// the copy is dropped.
void TRZDatabase::SwapInCopy(const std::string& copy_file_name, const std::string& backup_file_name,
                             const char* operation) {
  auto rename = [this](const std::string& from, const std::string& to) {
    return rename_file_ ? rename_file_(from, to) : plat::FileRename(from, to);
  };
  auto fail = [&](const std::string& why) {
    throw ERZException::CreateFmt(30456, "Operation %s failed: %s", operation, why);
  };
  if (!rename(database_file_name_, backup_file_name)) {
    RemoveFile(copy_file_name);
    fail(plat::Format("Cannot rename '%s' to '%s'", database_file_name_, backup_file_name));
  }
  if (!rename(copy_file_name, database_file_name_)) {
    std::string why =
        plat::Format("Cannot rename '%s' to '%s'", copy_file_name, database_file_name_);
    if (rename(backup_file_name, database_file_name_)) {
      RemoveFile(copy_file_name);
    } else {
      why += plat::Format("; the original database is left as '%s'", backup_file_name);
    }
    fail(why);
  }
}

TRZDatabase::TRZWholeCopyDone TRZDatabase::SwapStep(const std::string& copy_file_name,
                                                    const char* operation,
                                                    std::string& backup_file_name,
                                                    std::exception_ptr& failure) {
  return [=, this, &backup_file_name, &failure] {
    try {
      backup_file_name = FreeBackupName(database_file_name_);
      SwapInCopy(copy_file_name, backup_file_name, operation);
    } catch (...) {
      failure = std::current_exception();
    }
  };
}

bool TRZDatabase::CompactInto(const std::string& new_file_name, const TRZWholeCopyDone& done) {
  std::string log;
  const TRZWholeCopy outcome = RunWholeDatabaseCopy(new_file_name, log, false, done);
  if (!outcome.made) {
    throw ERZException::CreateFmt(30456, "Operation %s failed: %s", "CompactDatabase", log);
  }
  return true;
}

bool TRZDatabase::CompactDatabaseTo(const std::string& new_file_name) {
  return CompactInto(new_file_name, nullptr);
}

bool TRZDatabase::CompactDatabase() {
  const std::string new_file_name = database_file_name_ + ".tmp";
  std::string backup_file_name;
  std::exception_ptr swap_failure;
  CompactInto(new_file_name,
              SwapStep(new_file_name, "CompactDatabase", backup_file_name, swap_failure));
  if (swap_failure) std::rethrow_exception(swap_failure);
  RemoveFile(backup_file_name);
  return true;
}

bool TRZDatabase::RepairDatabaseTo(const std::string& new_file_name, std::string& log) {
  return RunWholeDatabaseCopy(new_file_name, log, true, nullptr).made && log.empty();
}

bool TRZDatabase::RepairDatabase(std::string& log) {
  log.clear();
  const std::string new_file_name = database_file_name_ + ".tmp";
  std::string backup_file_name;
  std::exception_ptr swap_failure;
  const TRZWholeCopy outcome = RunWholeDatabaseCopy(
      new_file_name, log, true,
      SwapStep(new_file_name, "RepairDatabase", backup_file_name, swap_failure));
  if (swap_failure) std::rethrow_exception(swap_failure);
  if (!outcome.made) {
    if (log.empty()) log = "Unknown error";
    return false;
  }
  // Whatever the log reports (a lost table, a value copied as NULL) still
  // lies in the original, and so does what damage changed unseen (a value
  // read wrongly is copied as it reads).
  const bool clean = log.empty();
  log += plat::Format("The original database is kept as '%s'.\r\n", backup_file_name);
  return clean;
}

}  // namespace rz
