#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/record_manager.h"

namespace rz {

class TRZTableData;

// The last autoincrement value a session generated or supplied for a field
// (its object ID).
struct TRZSessionNamedObjectSequenceValue {
  int32_t object_id = -1;
  std::string name;
  int64_t value = 0;
};

// What the database and table objects need of a session: its number and
// its sequence values. The session interface proper builds on this.
class TRZBaseSession {
 public:
  virtual ~TRZBaseSession() = default;
  int32_t SessionId() const { return session_id_; }
  void SetSessionId(int32_t id) { session_id_ = id; }

  // Replaces the value stored for the same object ID, or adds it.
  void StoreSequenceValue(TRZSessionNamedObjectSequenceValue value);
  // Null when the session holds no value for the object.
  const TRZSessionNamedObjectSequenceValue* FindSequenceValueById(int32_t object_id) const;

 private:
  int32_t session_id_ = -1;  // not connected
  std::vector<TRZSessionNamedObjectSequenceValue> sequence_values_;
};

// What the table objects need of a cursor: the table it opens, its session,
// its record layout, the record it writes and a way to keep its position
// across index changes. The cursor interface proper builds on this.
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

  // The memory record being written (the new values), the copy taken when
  // an edit began (the old values) and the address of the current record:
  // what the indexes read when a record changes. Not owned.
  uint8_t* RecordBuffer() const { return record_buffer_; }
  void SetRecordBuffer(uint8_t* buffer) { record_buffer_ = buffer; }
  const uint8_t* OldRecordBuffer() const { return old_record_buffer_; }
  void SetOldRecordBuffer(const uint8_t* buffer) { old_record_buffer_ = buffer; }
  const TRZRecordAddress& CurrentAddress() const { return current_address_; }
  void SetCurrentAddress(const TRZRecordAddress& address) { current_address_ = address; }

  virtual int32_t SessionId() const = 0;
  virtual void SavePosition() = 0;
  virtual void RestorePosition() = 0;
  // Reads every record of the table in storage order through a new cursor
  // of this session opened on it, calling visit with that cursor on each
  // record (its record buffer and current address filled). This is how an
  // index fills itself; the reading cursor is gone afterwards, also when
  // visit raises.
  virtual void ForEachTableRecord(TRZTableData& table,
                                  const std::function<void(TRZCursor& reader)>& visit) = 0;

 private:
  std::string table_name_;
  bool temporary_table_ = false;
  int32_t first_field_offset_ = 0;
  int32_t memory_record_size_ = 0;
  uint8_t* record_buffer_ = nullptr;
  const uint8_t* old_record_buffer_ = nullptr;
  TRZRecordAddress current_address_;
};

}  // namespace rz
