#pragma once

// The database a parameterised SQL test runs on: "MEMORY" as it is, or any
// other name as a database file made in a temporary folder for the test
// and removed with it, connected single-user or multi-user.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/components/database.h"

namespace rz {

class ScratchDatabase {
 public:
  explicit ScratchDatabase(const std::string& name, bool multi_user = false) {
    if (name == "MEMORY") return;
    folder_ = (std::filesystem::temp_directory_path() / "rz_sql_scratch_XXXXXX").string();
    if (::mkdtemp(folder_.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    database_.SetDatabaseName(name);
    database_.SetDatabaseFileName(folder_ + "/dat_rent.abs");
    database_.SetMultiUser(multi_user);
    database_.CreateDatabase();
    database_.Open();
  }
  ~ScratchDatabase() {
    if (folder_.empty()) return;
    database_.Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // Disconnects and connects again, so that what was written is read back
  // from the file; nothing on MEMORY.
  void Reconnect() {
    if (folder_.empty()) return;
    database_.Close();
    database_.Open();
  }
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

 private:
  std::string folder_;
  TRZDatabase database_;
};

}  // namespace rz
