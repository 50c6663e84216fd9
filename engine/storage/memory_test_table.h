/*
 * Runs the table layer on top of memory storage. A TestDatabase creates and keeps TestTables; a
 * record is a byte vector made by NewRecord and filled by SetInt or SetText, and a cursor points
 * at it while the table inserts, updates or deletes. The record's slot address travels in the
 * cursor, so an update or delete acts on the record the cursor stands on. CreateTable comes before
 * the record helpers, because the record size follows from the field definitions it sets.
 */
#pragma once

// A table of an in-memory database for the tests of the table layer: the
// MEMORY record manager and page store, the real field, index and
// constraint managers, and a cursor whose table reads go straight to the
// record manager (standing in for the local cursor). Test-only.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/schema/record_layout.h"
#include "engine/storage/database_data.h"
#include "engine/storage/memory_page_manager.h"
#include "engine/storage/memory_record_manager.h"
#include "engine/storage/table_data.h"

namespace rz::testing {

class TestCursor : public TRZCursor {
 public:
  explicit TestCursor(int32_t session_id = 0) : session_id_(session_id) {}
  int32_t SessionId() const override { return session_id_; }
  void SavePosition() override {}
  void RestorePosition() override {}
  // Reads through a second cursor with its own buffer, so the caller's cursor keeps its record and
  // address. That buffer is reused for the next record and gone on return: visit must copy what it
  // wants to keep.
  void ForEachTableRecord(TRZTableData& table,
                          const std::function<void(TRZCursor& reader)>& visit) override {
    TestCursor reader(session_id_);
    std::vector<uint8_t> record(table.GetMemoryRecordSize());
    reader.SetRecordBuffer(record.data());
    RecordRequest request;
    request.mode = kRequestNext;
    request.bof = true;
    request.record_buffer = record.data();
    for (;;) {
      table.RecordManager()->GetRecord(session_id_, request);
      // Ends the walk on any result but a delivered record, not just at the end of the table.
      if (request.result != kRecordDelivered) return;
      reader.SetCurrentAddress(request.address);
      visit(reader);
    }
  }

 private:
  int32_t session_id_;
};

class TestTable : public TRZTableData {
 public:
  TestTable(TRZDatabaseData& database, std::string name)
      : TRZTableData(database, std::move(name), true) {
    SetPageStore(std::make_unique<TRZMemoryPageManager>());
    SetFieldManager(std::make_unique<TRZBaseFieldManager>());
    // The index manager is built on *PageStore(), so the page store has to be set before it.
    SetIndexManager(std::make_unique<TRZBaseIndexManager>(*this, *PageStore()));
    SetConstraintManager(std::make_unique<TRZBaseConstraintManager>(*this));
  }
  void CreateRecordManager() override {
    SetRecordManager(std::make_unique<TRZMemoryRecordManager>(GetMemoryRecordSize(), 1000));
  }
  void CreateTable(TRZCursor& cursor, const TRZFieldDefs& fields, const TRZIndexDefs& indexes,
                   const TRZConstraintDefs& /*constraints*/) override {
    // The record manager is given its record size when it is built, so the field definitions go in
    // first.
    SetFieldDefs(fields);
    CreateRecordManager();
    GetRecordLayout(cursor);
    for (int32_t i = 0; i < indexes.GetCount(); ++i) AddIndex(indexes.GetIndexDef(i), cursor);
    // Constraints besides those the indexes imply are the tests' own.
  }
  int64_t GetRecordIdLimit(int32_t) override { return RecordManager()->RecordCount(); }
  int64_t RecordAddressToRecordId(const TRZRecordAddress& a) override { return a.page_no; }
  TRZRecordAddress RecordIdToRecordAddress(int64_t id) override {
    return SlotToRecordAddress(static_cast<int32_t>(id));
  }
  bool InsertRecord(TRZCursor& cursor) override {
    TRZRecordAddress address;
    // The record is stored first because this call yields the address the indexes need. On false
    // neither the cursor's address nor an index has changed.
    if (!RecordManager()->InsertRecord(cursor.SessionId(), cursor.RecordBuffer(), address)) {
      return false;
    }
    cursor.SetCurrentAddress(address);
    IndexManager().InsertRecordIntoIndexes(cursor);
    return true;
  }
  bool DeleteRecord(TRZCursor& cursor) override {
    // Index entries go while the record is still in its slot.
    IndexManager().DeleteRecordFromIndexes(cursor);
    // A copy, because the record manager may overwrite the address: deleting slot 9, the highest
    // of 0 to 9, writes slot 8 into it. The cursor keeps its own address.
    TRZRecordAddress address = cursor.CurrentAddress();
    return RecordManager()->DeleteRecord(cursor.SessionId(), address);
  }
  bool UpdateRecord(TRZCursor& cursor) override {
    // Runs before the record is overwritten: at this point the slot still has the old values and
    // the cursor's buffer the new ones.
    IndexManager().UpdateRecordInIndexes(cursor);
    return RecordManager()->UpdateRecord(cursor.SessionId(), cursor.RecordBuffer(),
                                         cursor.CurrentAddress());
  }
  void SetPhysicalRecNo(TRZCursor&, int64_t) override {}
  int64_t GetPhysicalRecNo(TRZCursor&) override { return 0; }
  int64_t GetPhysicalRecordCount(TRZCursor&) override { return RecordManager()->RecordCount(); }
};

class TestDatabase : public TRZDatabaseData {
 public:
  TestDatabase() : TRZDatabaseData("MEMORY") {}
  TRZTableData& CreateTableData(TRZCursor& cursor) override {
    return AddTableData(std::make_unique<TestTable>(*this, cursor.TableName()));
  }
  int32_t GetNextObjectId() override { return ++next_id_; }

 private:
  int32_t next_id_ = 0;
};

// A field definition appended to fields.
inline TRZFieldDef& AddField(TRZFieldDefs& fields, const char* name, AdvancedFieldType type,
                             int32_t size = 0) {
  TRZFieldDef& field = fields.AddFieldDef();
  field.SetName(name);
  field.SetDataType(type, size);
  return field;
}

// A memory record of the table, every field NULL.
inline std::vector<uint8_t> NewRecord(TRZTableData& table) {
  std::vector<uint8_t> record(table.GetMemoryRecordSize());
  const int32_t fields = table.FieldManager().FieldDefs().GetCount();
  // Bit i, counted from the start of the record, is the NULL flag of field i; three fields set
  // bits 0 to 2.
  for (int32_t i = 0; i < fields; ++i) SetBufferBit(true, i, record.data());
  return record;
}

inline void SetInt(TRZTableData& table, std::vector<uint8_t>& record, int32_t field_no,
                   const int32_t* value) {
  SetFieldDataInRecord(field_no, table.FieldManager().FieldDefs(), value, record.data());
}

inline void SetText(TRZTableData& table, std::vector<uint8_t>& record, int32_t field_no,
                    const std::string* value) {
  // A null pointer is passed on as null, since c_str() cannot be called through it.
  SetFieldDataInRecord(field_no, table.FieldManager().FieldDefs(),
                       value == nullptr ? nullptr : value->c_str(), record.data());
}

}  // namespace rz::testing
