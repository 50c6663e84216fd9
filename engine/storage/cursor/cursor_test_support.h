#pragma once

// A session on MEMORY or TEMP and a cursor on a fresh table of it, with
// helpers that insert and read rows as values. Test-only.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/database_data.h"

namespace rz::testing {

// A row of an integer, a text and a float column; nullopt is NULL.
struct Row {
  std::optional<int32_t> a;
  std::optional<std::string> name;
  std::optional<double> price;
  bool operator==(const Row&) const = default;
};

inline void AddRowFields(TRZFieldDefs& fields) {
  auto add = [&](const char* name, AdvancedFieldType type, int32_t size) {
    TRZFieldDef& field = fields.AddFieldDef();
    field.SetName(name);
    field.SetDataType(type, size);
  };
  add("A", AdvancedFieldType::kInteger, 0);
  add("NAME", AdvancedFieldType::kChar, 20);
  add("PRICE", AdvancedFieldType::kFloat, 0);
}

// An ascending index on the named columns.
inline void AddIndexDef(TRZIndexDefs& indexes, const std::string& name,
                        const std::vector<std::string>& columns, bool unique = false) {
  TRZIndexDef& index = indexes.AddIndexDef();
  index.SetName(name);
  index.SetColumns(columns, std::vector<std::string>(columns.size(), "ASC"),
                   std::vector<std::string>(columns.size(), "CASE"));
  index.SetUnique(unique);
}

inline std::unique_ptr<TRZLocalSession> ConnectedSession(const std::string& database) {
  auto session = std::make_unique<TRZLocalSession>();
  session->SetDatabaseName(database);
  // Any other name is a multi-user file of that name.
  if (database != "MEMORY" && database != "TEMP") {
    session->SetDatabaseFileName(database);
    session->SetMultiUser(true);
  }
  session->SetConnected(true);
  return session;
}

inline int NextTableNumber() {
  static int number = 0;
  return ++number;
}

// A cursor of a session on a table of its own, created with the row
// columns (or the given ones) and opened; the table is dropped at the end.
class TableFixture {
 public:
  // The row columns unless fields are given.
  explicit TableFixture(const std::string& database, const TRZIndexDefs& indexes = {},
                        const TRZFieldDefs* fields = nullptr,
                        const TRZConstraintDefs& constraints = {})
      : session_(ConnectedSession(database)),
        name_("T" + std::to_string(NextTableNumber())),
        cursor_(NewCursor()) {
    TRZFieldDefs row_fields;
    AddRowFields(row_fields);
    cursor_->CreateTable(fields != nullptr ? *fields : row_fields, indexes, constraints);
    cursor_->OpenTable();
  }
  ~TableFixture() {
    cursor_->CloseTable();
    for (auto& other : others_) other->CloseTable();
    cursor_->DeleteTable();
  }

  TRZLocalCursor& Cursor() { return *cursor_; }
  TRZLocalSession& Session() { return *session_; }
  // Another cursor of the same session on the table, opened.
  TRZLocalCursor& OtherCursor() {
    others_.push_back(NewCursor());
    others_.back()->OpenTable();
    return *others_.back();
  }
  std::unique_ptr<TRZLocalCursor> NewCursor() {
    auto cursor = std::make_unique<TRZLocalCursor>(*session_);
    cursor->SetTableName(name_);
    return cursor;
  }
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<TRZLocalSession> session_;
  std::string name_;
  std::unique_ptr<TRZLocalCursor> cursor_;
  std::vector<std::unique_ptr<TRZLocalCursor>> others_;
};

inline void SetRow(TRZLocalCursor& cursor, const Row& row) {
  TRZVariant a, name, price;
  if (row.a) a.SetAsInteger(*row.a);
  if (row.name) name.SetAsString(*row.name);
  if (row.price) price.SetAsDouble(*row.price);
  cursor.SetFieldValue(a, 0, nullptr, false);
  cursor.SetFieldValue(name, 1, nullptr, false);
  cursor.SetFieldValue(price, 2, nullptr, false);
}

// Inserts the row; the cursor's result code.
inline int32_t Insert(TRZLocalCursor& cursor, const Row& row) {
  cursor.InitRecordBuffer(cursor.RecordBuffer(), true);
  SetRow(cursor, row);
  cursor.Post(true);
  return cursor.ResultCode();
}

inline Row CurrentRow(const TRZLocalCursor& cursor) {
  Row row;
  TRZVariant value;
  cursor.GetFieldValue(value, 0, false);
  if (!value.IsNull()) row.a = value.GetAsInteger();
  cursor.GetFieldValue(value, 1, false);
  if (!value.IsNull()) row.name = value.GetAsString();
  cursor.GetFieldValue(value, 2, false);
  if (!value.IsNull()) row.price = value.GetAsDouble();
  return row;
}

// Every visible row from the first (forward) or the last.
inline std::vector<Row> ReadAll(TRZLocalCursor& cursor, bool forward = true) {
  std::vector<Row> rows;
  if (forward) {
    cursor.First();
  } else {
    cursor.Last();
  }
  const uint8_t mode = forward ? kRequestNext : kRequestPrior;
  for (int steps = 0; steps < 100000; ++steps) {  // a walk that never ends fails
    const uint8_t status = cursor.GetRecord(mode);
    if (status != kRecordDelivered) {
      EXPECT_NE(status, kNoSuchRecord);
      break;
    }
    rows.push_back(CurrentRow(cursor));
  }
  return rows;
}

inline std::vector<int32_t> ReadA(TRZLocalCursor& cursor, bool forward = true) {
  std::vector<int32_t> values;
  for (const Row& row : ReadAll(cursor, forward)) values.push_back(row.a.value_or(-999));
  return values;
}

}  // namespace rz::testing
