#pragma once

// Database files for the fuzz targets and the seed writer: a disk session
// on a file, with lock retries of milliseconds (nothing else uses the
// file, so a lock that cannot be had at once never comes).

#include <memory>
#include <string>

#include "engine/storage/cursor/local_session.h"
#include "engine/storage/disk_table/disk_database.h"
#include "platform/os/file.h"

namespace rz::fuzz {

// A single-user session on the file (made first when create is set, with
// small pages: a small file is a quick input).
inline std::unique_ptr<TRZLocalSession> ConnectFile(const std::string& file_name, bool create) {
  SetDiskDatabaseFactory([create](const TRZLocalSession& session) {
    TRZDiskDatabaseOptions options;
    options.file_lock_retries = {2, 1};
    options.table_lock_retries = {2, 1};
    options.table_open_retries = {2, 1};
    options.table_read_retries = {2, 1};
    options.page_size = 1024;
    auto database = std::make_unique<TRZDiskDatabaseData>(session.DatabaseFileName(), options);
    if (create) database->CreateDatabase();
    return database;
  });
  auto session = std::make_unique<TRZLocalSession>();
  session->SetDatabaseName(file_name);
  session->SetDatabaseFileName(file_name);
  session->SetConnected(true);
  return session;
}

}  // namespace rz::fuzz
