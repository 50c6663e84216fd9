#pragma once

#include <cstdint>
#include <string>

namespace rz {

// What the database and table objects need of a session: its number. The
// session interface proper builds on this.
class TRZBaseSession {
 public:
  virtual ~TRZBaseSession() = default;
  int32_t SessionId() const { return session_id_; }
  void SetSessionId(int32_t id) { session_id_ = id; }

 private:
  int32_t session_id_ = -1;  // not connected
};

// What the table objects need of a cursor: the table it opens, its session,
// its record layout and a way to keep its position across index changes.
// The cursor interface proper builds on this.
class TRZCursor {
 public:
  virtual ~TRZCursor() = default;

  const std::string& TableName() const { return table_name_; }
  void SetTableName(std::string name) { table_name_ = std::move(name); }
  // A TEMP table used as a query result: no index-implied constraints.
  bool TemporaryTable() const { return temporary_table_; }
  void SetTemporaryTable(bool temporary) { temporary_table_ = temporary; }
  int32_t FirstFieldOffset() const { return first_field_offset_; }
  int32_t MemoryRecordSize() const { return memory_record_size_; }
  void SetRecordLayout(int32_t first_field_offset, int32_t memory_record_size) {
    first_field_offset_ = first_field_offset;
    memory_record_size_ = memory_record_size;
  }

  virtual int32_t SessionId() const = 0;
  virtual void SavePosition() = 0;
  virtual void RestorePosition() = 0;

 private:
  std::string table_name_;
  bool temporary_table_ = false;
  int32_t first_field_offset_ = 0;
  int32_t memory_record_size_ = 0;
};

}  // namespace rz
