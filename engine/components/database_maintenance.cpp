#include <filesystem>

#include "engine/base/rz_exception.h"
#include "engine/components/database.h"
#include "platform/data/database_error.h"
#include "platform/rtl/format.h"

namespace rz {

namespace {

void RemoveFile(const std::string& file_name) {
  std::error_code ignored;
  std::filesystem::remove(file_name, ignored);
}

void RenameFile(const std::string& from, const std::string& to) {
  std::error_code ignored;
  std::filesystem::rename(from, to, ignored);
}

}  // namespace

void TRZDatabase::CreateDatabase() {
  CheckNameAndAttach();
  if (Connected()) plat::DatabaseError("Cannot perform this operation on an open database", this);
  TRZSessionLockGuard lock(*session_);
  MakeSessionObject()->CreateDatabase();
}

void TRZDatabase::DeleteDatabase() { RemoveFile(database_file_name_); }

bool TRZDatabase::RunWholeDatabaseCopy(const std::string& /*new_file_name*/, std::string& log,
                                       bool /*repair_mode*/) {
  CheckNameAndAttach();
  RequireDisconnected();
  log.clear();
  throw ERZException(30040, "Not implemented yet");
}

bool TRZDatabase::CompactDatabaseTo(const std::string& new_file_name) {
  std::string log;
  bool copied = false;
  try {
    copied = RunWholeDatabaseCopy(new_file_name, log, false);
  } catch (...) {
    RemoveFile(new_file_name);
    throw;
  }
  if (!copied) {
    RemoveFile(new_file_name);
    throw ERZException::CreateFmt(30456, "Operation %s failed: %s", {"CompactDatabase", log});
  }
  return true;
}

bool TRZDatabase::CompactDatabase() {
  const std::string new_file_name = database_file_name_ + ".tmp";
  const bool compacted = CompactDatabaseTo(new_file_name);
  if (compacted) {
    DeleteDatabase();
    RenameFile(new_file_name, database_file_name_);
  }
  return compacted;
}

bool TRZDatabase::RepairDatabaseTo(const std::string& new_file_name, std::string& log) {
  return RunWholeDatabaseCopy(new_file_name, log, true);
}

void TRZDatabase::RepairDatabase(std::string& log) {
  log.clear();
  const std::string new_file_name = database_file_name_ + ".tmp";
  bool repaired = false;
  try {
    repaired = RepairDatabaseTo(new_file_name, log);
  } catch (...) {
    RemoveFile(new_file_name);
    throw;
  }
  if (repaired) {
    DeleteDatabase();
    RenameFile(new_file_name, database_file_name_);
    return;
  }
  if (log.empty()) log = "Unknown error";
  RemoveFile(new_file_name);
}

}  // namespace rz
