/*
 * Tests a table's field, index and constraint managers through inserts and direct calls, and
 * checks the two record layouts against each other. The fixture tests call Build to create ITEMS
 * and set table_; Record then prepares a record without setting SEQ, and Post takes it through
 * autoincrement, constraints and insert. session_ carries the last autoincrement values from one
 * post to the next. Failures are compared by native error code, with 0 standing for no error.
 */
#include "engine/storage/table_managers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/storage/memory_test_table.h"

namespace rz {
namespace {

using testing::TestCursor;
using testing::TestDatabase;

// table_ is null until Build runs, so a test must call it before Record, Post or AddKeyIndex. SEQ
// is the fourth column, hence field number 3 in the calls below.
class ManagersTest : public ::testing::Test {
 protected:
  // Table ITEMS (A INTEGER, B INTEGER, PRICE INTEGER, SEQ of the given
  // autoincrement type).
  void Build(AdvancedFieldType autoinc_type, const TRZAutoincSettings& autoinc) {
    TRZFieldDefs fields;
    testing::AddField(fields, "A", AdvancedFieldType::kInteger);
    testing::AddField(fields, "B", AdvancedFieldType::kInteger);
    testing::AddField(fields, "PRICE", AdvancedFieldType::kInteger);
    testing::AddField(fields, "SEQ", autoinc_type).Autoinc() = autoinc;
    // GetTableData receives only the cursor, so the table name has to be set on it first.
    cursor_.SetTableName("ITEMS");
    table_ = &db_.GetTableData(cursor_);
    table_->CreateTable(cursor_, fields, TRZIndexDefs(), TRZConstraintDefs());
  }

  void AddKeyIndex(const char* name, bool primary, std::vector<std::string> columns) {
    TRZIndexDef def;
    def.SetName(name);
    std::vector<std::string> asc(columns.size(), "ASC"), cs(columns.size(), "CASE");
    def.SetColumns(columns, asc, cs);
    primary ? def.SetPrimary(true) : def.SetUnique(true);
    table_->AddIndex(def, cursor_);
  }

  // An absent value is passed on as a null pointer, which stands for NULL. PRICE defaults to 1, so
  // tests with a unique key on it must pass distinct prices.
  std::vector<uint8_t> Record(std::optional<int32_t> a, std::optional<int32_t> b,
                              std::optional<int32_t> price = 1) {
    std::vector<uint8_t> record = testing::NewRecord(*table_);
    testing::SetInt(*table_, record, 0, a ? &*a : nullptr);
    testing::SetInt(*table_, record, 1, b ? &*b : nullptr);
    testing::SetInt(*table_, record, 2, price ? &*price : nullptr);
    return record;
  }

  // What a cursor's post does: autoincrement, constraints, then the insert.
  void Post(std::vector<uint8_t>& record) {
    // Autoincrement comes first so that the constraints see the record as it will be stored. An
    // exception from either call ends the post before the insert, so a rejected record never
    // occupies a key.
    table_->FieldManager().ApplyAutoincValues(session_, record.data());
    table_->ConstraintManager().CheckConstraints(0, record.data(), true, true, nullptr);
    cursor_.SetRecordBuffer(record.data());
    ASSERT_TRUE(table_->InsertRecord(cursor_));
  }

  int64_t Seq(const std::vector<uint8_t>& record) {
    // Starting from 0 matters for autoincrement types narrower than 64 bits, should the read fill
    // only their own bytes.
    int64_t value = 0;
    GetFieldDataFromRecord(3, table_->FieldManager().FieldDefs(), &value, record.data());
    return value;
  }

  TestDatabase db_;
  TestCursor cursor_;
  TRZBaseSession session_;
  TRZTableData* table_ = nullptr;
};

TEST_F(ManagersTest, AutoincrementCountsCyclesAndStops) {
  // The last two rows start at 0 and step by 1 up to the maximum 3. The fourth post would give 4:
  // with cycling it returns to the minimum 1, without it the post fails.
  struct Case {
    TRZAutoincSettings settings;
    std::vector<int64_t> values;  // -1: the insert fails with 20160
  } cases[] = {
      {{0, 0, 0, 0, false}, {1, 2, 3}},  // increment 0 counts by one; maximum 0 is none
      {{1, 0, 1, 3, true}, {1, 2, 3, 1}},
      {{1, 0, 1, 3, false}, {1, 2, 3, -1}},
  };
  for (const Case& c : cases) {
    // Drops the table data of the previous case, so that the counter starts from the new settings.
    // table_ must not be used again until Build has set it.
    db_.FreeTableData(db_.GetTableData(cursor_));
    Build(AdvancedFieldType::kAutoincLargeint, c.settings);
    for (int64_t expected : c.values) {
      std::vector<uint8_t> record = Record(1, 1);
      if (expected < 0) {
        EXPECT_EQ(NativeErrorOf([&] { Post(record); }), 20160);
      } else {
        Post(record);
        EXPECT_EQ(Seq(record), expected);
      }
    }
  }
}

TEST_F(ManagersTest, SuppliedValuesRaiseButNeverLowerTheCounter) {
  Build(AdvancedFieldType::kAutoincSmallint, {});
  TRZBaseFieldManager& fields = table_->FieldManager();
  EXPECT_EQ(NativeErrorOf([&] { fields.GetLastAutoincValue(session_, 3); }), 30012);
  // Starting at 0, the counter goes to 100 with the first record and stays there for 5 and -5. A
  // SMALLINT read without its sign would turn -5 into 65531 and push the counter far past 100.
  for (int16_t supplied : {int16_t{100}, int16_t{5}, int16_t{-5}}) {
    std::vector<uint8_t> record = Record(1, 1);
    SetFieldDataInRecord(3, fields.FieldDefs(), &supplied, record.data());
    Post(record);
  }
  // -5 of a SMALLINT is -5, not 65531.
  EXPECT_EQ(fields.AutoincCounters()[3], 100);
  // The smaller values 5 and -5 are expected to leave the session's last value at 100 too.
  EXPECT_EQ(fields.GetLastAutoincValue(session_, 3), 100);
  std::vector<uint8_t> record = Record(1, 1);
  Post(record);
  // With increment 0 counting as 1, the next generated value is 100 + 1.
  EXPECT_EQ(Seq(record), 101);
  // Last values belong to a session, not to the table: a new session has none, although the
  // counter already stands at 101.
  TRZBaseSession other;
  EXPECT_EQ(NativeErrorOf([&] { fields.GetLastAutoincValue(other, 3); }), 30012);
}

TEST_F(ManagersTest, PrimaryAndUniqueKeys) {
  Build(AdvancedFieldType::kAutoinc, {});
  AddKeyIndex("PK", true, {"A", "B"});
  AddKeyIndex("UQ", false, {"PRICE"});
  // Both helpers take the record by value because Post writes the generated SEQ into it.
  auto violation = [&](std::vector<uint8_t> record) { return CaughtERZ([&] { Post(record); }); };
  auto posts = [&](std::vector<uint8_t> record) {
    return NativeErrorOf([&] { Post(record); }) == 0;
  };
  EXPECT_TRUE(posts(Record(1, std::nullopt, 10)));  // some key columns NULL: allowed
  ERZException null_key = violation(Record(std::nullopt, std::nullopt, 11));
  EXPECT_EQ(null_key.NativeError(), 30330);
  EXPECT_NE(std::string(null_key.what()).find("'C_PK$A$B' violated. Value in field 'A,B'"),
            std::string::npos);
  // Price 12 is unused, so only the primary key can fail: (1, NULL) is already held by the first
  // record. Price 11 was never stored, as its post was rejected.
  EXPECT_EQ(violation(Record(1, std::nullopt, 12)).NativeError(), 30319);  // NULL equals NULL
  // Here the primary key (2, 2) is new and price 10 is taken, so the error must come from the
  // unique constraint.
  ERZException duplicate = violation(Record(2, 2, 10));
  EXPECT_EQ(duplicate.NativeError(), 30320);
  EXPECT_NE(std::string(duplicate.what()).find("Constraint unique 'C_Unique$PRICE' violated."),
            std::string::npos);
  EXPECT_TRUE(posts(Record(2, 2, 13)));

  // An update that keeps its keys meets no duplicate, one that takes
  // another record's key does.
  std::vector<uint8_t> old_record = Record(2, 2, 13), same = Record(2, 2, 13);
  // The table now holds prices 10 and 13. Going from 13 to 10 changes the unique key to one the
  // first record has, while the primary key (2, 2) stays and is not looked up as new. With raise
  // off, the violation comes back as false.
  std::vector<uint8_t> taken = Record(2, 2, 10);
  TRZBaseConstraintManager& constraints = table_->ConstraintManager();
  EXPECT_TRUE(constraints.CheckConstraints(0, same.data(), false, false, old_record.data()));
  EXPECT_FALSE(constraints.CheckConstraints(0, taken.data(), false, false, old_record.data()));
}

TEST_F(ManagersTest, NotNullAndCheckConstraints) {
  Build(AdvancedFieldType::kAutoinc, {});
  TRZConstraintDefs& defs = table_->ConstraintManager().ConstraintDefs();
  defs.AddNotNull().SetSubject("PRICE", 0);
  TRZConstraintDefCheck& check = defs.AddCheck();
  check.SetSubject("A", 0);
  check.MinValue().SetAsInteger(1);
  check.MaxValue().SetAsInteger(5);
  // A second NOT NULL on the same column makes the generated name collide with the first one.
  TRZConstraintDefNotNull& second = defs.AddNotNull();
  second.SetSubject("PRICE", 0);
  // These definitions were added directly to the list, so their field IDs must be resolved before
  // any record is checked.
  table_->ConstraintManager().ResolveAllConstraints();
  table_->ConstraintManager().GenerateConstraintNames();
  EXPECT_EQ(defs.GetConstraintDef(0).Name(), "$C_NotNull$ITEMS$PRICE");
  EXPECT_EQ(defs.GetConstraintDef(1).Name(), "$C_Check$ITEMS$A");
  EXPECT_NE(second.Name(), "$C_NotNull$ITEMS$PRICE");
  // The number appended to a taken name is random, so only the start of the name can be compared.
  EXPECT_EQ(second.Name().rfind("$C_NotNull$ITEMS$PRICE", 0), 0u);

  // Both bounds of A are inclusive: 1 and 5 pass, 0 falls below the minimum and 6 exceeds the
  // maximum. A NULL in A passes the CHECK, whereas a NULL price breaks NOT NULL.
  struct Case {
    std::optional<int32_t> a, price;
    int32_t code;
  } cases[] = {{1, 1, 0},     {5, 1, 0},     {std::nullopt, 1, 0},
               {0, 1, 30029}, {6, 1, 30030}, {3, std::nullopt, 30026}};
  for (const Case& c : cases) {
    std::vector<uint8_t> record = Record(c.a, 1, c.price);
    EXPECT_EQ(NativeErrorOf([&] {
                table_->ConstraintManager().CheckConstraints(0, record.data(), true, true, nullptr);
              }),
              c.code);
  }
}

TEST_F(ManagersTest, EachSessionGetsItsOwnTemporaryIndex) {
  Build(AdvancedFieldType::kAutoinc, {});
  TRZIndexColumnLists columns{{"B"}, {"DESC"}, {"CASE"}};
  TestCursor first(1), second(2);
  first.SetTableName("ITEMS");
  second.SetTableName("ITEMS");
  // The table has no index yet, so the first call has to create one. The same session finds it
  // again; the second session must not, and gets its own.
  const int32_t mine = table_->IndexManager().FindOrCreateIndexByFields(first, columns);
  EXPECT_EQ(table_->IndexManager().FindOrCreateIndexByFields(first, columns), mine);
  const int32_t theirs = table_->IndexManager().FindOrCreateIndexByFields(second, columns);
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(
      table_->IndexManager().IndexDefs().FindByObjectId(mine)->Name().rfind("TEMPORARY_INDEX_", 0),
      0u);
}

// Record conversion moves the fields between BLOB slots as blocks; every
// field's bytes must still land at its own offset in either layout, and a
// BLOB's memory slot beyond its stored bytes must read as zero.
TEST(RecordConversionTest, FieldsLandAtTheirOffsetsAroundBlobSlots) {
  // No table is needed: the manager converts records from its field list alone, once CalcOffsets
  // has laid them out.
  TRZBaseFieldManager manager;
  TRZFieldDefs& fields = manager.FieldDefs();
  // The order gives blocks of different shapes: one field before a BLOB slot, one between two
  // slots, none between PIC and DOC, and two fields after the last slot.
  testing::AddField(fields, "A", AdvancedFieldType::kInteger);
  testing::AddField(fields, "NOTE", AdvancedFieldType::kMemo);
  testing::AddField(fields, "NAME", AdvancedFieldType::kString, 13);
  testing::AddField(fields, "PIC", AdvancedFieldType::kBlob);
  testing::AddField(fields, "DOC", AdvancedFieldType::kBlob);
  testing::AddField(fields, "PRICE", AdvancedFieldType::kFloat);
  testing::AddField(fields, "DAY", AdvancedFieldType::kDate);
  manager.CalcOffsets();
  std::vector<uint8_t> memory(static_cast<size_t>(fields.GetMemoryRecordSize()));
  // The pattern 1, 8, 15 and so on repeats only after 256 bytes, so a field copied from a slightly
  // wrong offset shows up.
  for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<uint8_t>(i * 7 + 1);
  std::vector<uint8_t> stored(static_cast<size_t>(fields.GetStoredRecordSize()), 0xEE);
  manager.ConvertMemoryToStoredRecord(memory.data(), stored.data());
  // Filling with 0xEE rather than zero proves that the conversion itself clears the rest of the
  // BLOB slots.
  std::vector<uint8_t> back(memory.size(), 0xEE);
  manager.ConvertStoredToMemoryRecord(stored.data(), back.data());
  // The null bitmap comes first in the record, so the first field's offset is also the bitmap's
  // length.
  const size_t bitmap = static_cast<size_t>(fields.GetFieldDef(0).MemoryOffset());
  EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + bitmap, stored.begin()));
  EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + bitmap, back.begin()));
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    const TRZFieldDef& field = fields.GetFieldDef(i);
    SCOPED_TRACE(field.Name());
    const auto kept = memory.begin() + field.MemoryOffset();
    EXPECT_TRUE(std::equal(kept, kept + field.StoredSize(), stored.begin() + field.StoredOffset()));
    EXPECT_TRUE(std::equal(kept, kept + field.StoredSize(), back.begin() + field.MemoryOffset()));
    // Runs only for fields whose memory slot is larger than their stored bytes.
    for (int32_t k = field.StoredSize(); k < field.MemorySize(); ++k) {
      EXPECT_EQ(back[static_cast<size_t>(field.MemoryOffset() + k)], 0) << "byte " << k;
    }
  }
}

}  // namespace
}  // namespace rz
