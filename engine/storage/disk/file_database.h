#pragma once

#include <cstdint>

#include "engine/storage/disk/page_crypto.h"

namespace rz {

// What a session asks of a database kept in a file beyond what every
// database answers (database_data.h): the values the file stores and the
// switches of the open file. The disk database object implements it; a
// session finds it on the database it is connected to, and MEMORY and
// TEMP have none.
class TRZFileDatabase {
 public:
  virtual ~TRZFileDatabase() = default;

  // The file's own values, which win over those a session asked for.
  virtual const TRZPassword& GetPassword() const = 0;
  virtual int32_t PageSize() const = 0;
  virtual int32_t PagesPerExtent() const = 0;
  virtual int32_t SlotCount() const = 0;
  // Whether tables take record pages without checking their type and
  // owner (while a whole database is copied).
  virtual bool GetSkipPageCheck() const = 0;
  virtual void SetSkipPageCheck(bool skip) = 0;
  // Whether commits flush while the file is open (TRZDiskPageManager).
  virtual void SetFlushCommits(bool flush) = 0;
  // Cuts the unused pages off the end of the file.
  virtual void TruncateFile() = 0;
  // Whether connection slots of the file are held now by others than this
  // object's sessions: other processes, or other database objects of this
  // one.
  virtual bool OtherProcessesConnected() = 0;
};

}  // namespace rz
