#pragma once

// A database file several database components of one test share, as the
// shop's windows and copies of the program share one; not part of the
// library.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/components/database.h"

namespace rz {

// A file name of this test process in the temporary folder, with no file.
inline std::string FreshTestFile(const std::string& stem) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + ".abs");
  std::filesystem::remove(path);
  return path.string();
}

// Sets the database component up as one multi-user connection to the file.
inline void ConnectShared(TRZDatabase& database, const std::string& alias,
                          const std::string& file_name) {
  database.SetDatabaseName(alias);
  database.SetDatabaseFileName(file_name);
  database.SetMultiUser(true);
  database.SetMaxConnections(5);
}

}  // namespace rz
