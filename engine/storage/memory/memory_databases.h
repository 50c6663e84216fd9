#pragma once

// The two databases that live only in this process: "TEMP", where queries
// and datasets keep temporary and result tables, and "MEMORY", the
// in-memory database applications use like a file. Each exists once per
// process, from the engine's start to its end: they are never freed when
// their last session disconnects and never opened as files.

#include <cstdint>
#include <string>

#include "engine/storage/database_data.h"

namespace rz {

inline constexpr const char* kTemporaryDatabaseName = "TEMP";
inline constexpr const char* kMemoryDatabaseName = "MEMORY";

// Object IDs from a counter of its own.
class TRZInProcessDatabaseData : public TRZDatabaseData {
 public:
  using TRZDatabaseData::TRZDatabaseData;
  int32_t GetNextObjectId() override;

 private:
  int32_t object_id_counter_ = 0;
};

class TRZTemporaryDatabaseData : public TRZInProcessDatabaseData {
 public:
  TRZTemporaryDatabaseData() : TRZInProcessDatabaseData(kTemporaryDatabaseName) {}
  // Stored in memory only when the cursor asks for it.
  TRZTableData& CreateTableData(TRZCursor& cursor) override;
};

class TRZMemoryDatabaseData : public TRZInProcessDatabaseData {
 public:
  TRZMemoryDatabaseData() : TRZInProcessDatabaseData(kMemoryDatabaseName) {}
  TRZTableData& CreateTableData(TRZCursor& cursor) override;
};

// Whether the name is exactly "TEMP" or "MEMORY" (case-sensitive).
bool IsInProcessDatabaseName(const std::string& database_name);
// The TEMP or MEMORY object in DatabaseDataList, added there first when
// absent (the engine's start adds both).
TRZDatabaseData& GetInProcessDatabase(const std::string& database_name);

}  // namespace rz
