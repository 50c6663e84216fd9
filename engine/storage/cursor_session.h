#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/record_manager.h"

namespace rz {

class TRZExpression;
class TRZRecordBitmap;
class TRZTableData;
struct TRZIndexPositionCache;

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

  // The connection settings the database component fills in before it
  // connects: "MEMORY", "TEMP" or the component's name, and the file.
  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(std::string name) { database_name_ = std::move(name); }
  const std::string& DatabaseFileName() const { return database_file_name_; }
  void SetDatabaseFileName(std::string name) { database_file_name_ = std::move(name); }
  bool InTransaction() const { return in_transaction_; }
  void SetInTransaction(bool value) { in_transaction_ = value; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value) { exclusive_ = value; }
  int32_t MaxConnections() const { return max_connections_; }
  void SetMaxConnections(int32_t value) { max_connections_ = value; }
  bool NeedsRepair() const { return needs_repair_; }
  void SetNeedsRepair(bool value) { needs_repair_ = value; }
  // Opening for a repair: a file shorter than its header says opens, its
  // missing pages read as damaged ones.
  bool Salvage() const { return salvage_; }
  void SetSalvage(bool value) { salvage_ = value; }
  bool MultiUser() const { return multi_user_; }
  void SetMultiUser(bool value) { multi_user_ = value; }

  // Replaces the value stored for the same object ID, or adds it.
  void StoreSequenceValue(TRZSessionNamedObjectSequenceValue value);
  // Null when the session holds no value for the object.
  const TRZSessionNamedObjectSequenceValue* FindSequenceValueById(int32_t object_id) const;

 private:
  std::string database_name_;
  std::string database_file_name_;
  int32_t session_id_ = -1;  // not connected
  bool in_transaction_ = false;
  bool read_only_ = false;
  bool exclusive_ = false;
  int32_t max_connections_ = 0;
  bool needs_repair_ = false;
  bool salvage_ = false;
  bool multi_user_ = false;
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
  // Tables this cursor creates stay in memory (a dataset kept in memory).
  bool MemoryOnly() const { return memory_only_; }
  void SetMemoryOnly(bool memory_only) { memory_only_ = memory_only; }
  // The dataset's copy of the design-state flag.
  bool DesignState() const { return design_state_; }
  void SetDesignState(bool design_state) { design_state_ = design_state; }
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

  // Where the cursor stands and what it sees, which the table's navigation
  // and scans read and move. Buffers and expressions here are borrowed:
  // the cursor implementation owns them.
  int32_t ActiveIndexId() const { return active_index_id_; }
  void SetActiveIndexId(int32_t id) { active_index_id_ = id; }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  void SetBofEof(bool bof, bool eof) {
    bof_ = bof;
    eof_ = eof;
  }
  TRZExpression* FilterExpression() const { return filter_; }
  TRZExpression* QueryCondition() const { return query_condition_; }
  // The dataset's record test; null when it has none.
  const std::function<bool()>& RecordTest() const { return record_test_; }
  void SetRecordTest(std::function<bool()> test) { record_test_ = std::move(test); }
  // Range on the active index; null buffers mean no bound.
  struct Range {
    const uint8_t* start_key = nullptr;
    const uint8_t* end_key = nullptr;
    bool start_exclusive = false;
    bool end_exclusive = false;
    int32_t start_field_count = 0;
    int32_t end_field_count = 0;
  };
  const Range& KeyRange() const { return range_; }
  // The distinct key: of every group of records equal over this many
  // leading active-index columns only the first shows; 0 for none.
  int32_t DistinctKeyFieldCount() const { return distinct_key_field_count_; }
  void SetDistinctKeyFieldCount(int32_t count) { distinct_key_field_count_ = count; }
  // Scratch record buffer holding the current record while moving to the
  // next or prior distinct key.
  uint8_t* KeyBuffer() const { return key_buffer_; }
  void SetKeyBuffer(uint8_t* buffer) { key_buffer_ = buffer; }
  // The values FindKey looks for, in a record buffer, and their count.
  uint8_t* KeySearchBuffer() const { return key_search_buffer_; }
  int32_t KeySearchFieldCount() const { return key_search_field_count_; }
  void SetKeySearch(uint8_t* buffer, int32_t field_count) {
    key_search_buffer_ = buffer;
    key_search_field_count_ = field_count;
  }
  TRZRecordBitmap* Bitmap() const { return bitmap_; }
  // The index choice of the last scan over the cursor's own conditions
  // (ScanRun::Choose) and what it was made for: the table's change
  // counter and each condition's index, kind and key width.
  struct ScanChoice {
    std::vector<int32_t> made_for;
    int32_t first = -1;
    int32_t second = -1;
  };
  ScanChoice& KeptScanChoice() { return kept_scan_choice_; }
  TRZIndexPositionCache* PositionCache() const { return position_cache_; }

  // Whether the cursor asks for its table to itself, and whether it holds
  // the table's open lock (tables of a database file).
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool exclusive) { exclusive_ = exclusive; }
  bool HoldsOpenLock() const { return holds_open_lock_; }
  void SetHoldsOpenLock(bool holds) { holds_open_lock_ = holds; }

  bool HasIndex() const { return active_index_id_ != -1; }
  bool HasKeyFields() const { return distinct_key_field_count_ > 0; }
  bool HasFilter() const {
    return filter_ != nullptr || query_condition_ != nullptr || record_test_ != nullptr;
  }
  bool HasRange() const { return range_.start_key != nullptr || range_.end_key != nullptr; }
  // The cursor sees a subset of the records or another order: its counts
  // and numbers come from the record bitmap.
  bool IsRestricted() const { return HasFilter() || HasRange() || HasKeyFields(); }
  void InvalidateBitmap();
  void SetRange(const uint8_t* start_key, const uint8_t* end_key, bool start_exclusive,
                bool end_exclusive, int32_t start_field_count, int32_t end_field_count);
  // The key buffers belong to the caller and are only forgotten.
  void CancelRange();

  virtual int32_t SessionId() const = 0;
  // A statement of the cursor runs outside a transaction: its changes are
  // committed once at the statement's end, or rolled back as a whole.
  virtual bool InStatement() const { return false; }
  virtual void SavePosition() = 0;
  virtual void RestorePosition() = 0;
  // Reads every record of the table in storage order through a new cursor
  // of this session opened on it, calling visit with that cursor on each
  // record (its record buffer and current address filled). This is how an
  // index fills itself; the reading cursor is gone afterwards, also when
  // visit raises.
  virtual void ForEachTableRecord(TRZTableData& table,
                                  const std::function<void(TRZCursor& reader)>& visit) = 0;

 protected:
  void SetFilterExpression(TRZExpression* filter) { filter_ = filter; }
  void SetQueryConditionExpression(TRZExpression* condition) { query_condition_ = condition; }
  void SetBitmap(TRZRecordBitmap* bitmap) { bitmap_ = bitmap; }
  void SetPositionCache(TRZIndexPositionCache* cache) { position_cache_ = cache; }

 private:
  std::string table_name_;
  bool temporary_table_ = false;
  bool memory_only_ = false;
  bool design_state_ = false;
  bool exclusive_ = false;
  bool holds_open_lock_ = false;
  int32_t active_index_id_ = -1;
  bool bof_ = true;
  bool eof_ = false;
  TRZExpression* filter_ = nullptr;
  TRZExpression* query_condition_ = nullptr;
  std::function<bool()> record_test_;
  Range range_;
  int32_t distinct_key_field_count_ = 0;
  uint8_t* key_buffer_ = nullptr;
  uint8_t* key_search_buffer_ = nullptr;
  int32_t key_search_field_count_ = 0;
  TRZRecordBitmap* bitmap_ = nullptr;
  TRZIndexPositionCache* position_cache_ = nullptr;
  ScanChoice kept_scan_choice_;
  int32_t first_field_offset_ = 0;
  int32_t memory_record_size_ = 0;
  uint8_t* record_buffer_ = nullptr;
  const uint8_t* old_record_buffer_ = nullptr;
  TRZRecordAddress current_address_;
};

}  // namespace rz
