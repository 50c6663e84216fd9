/*
 * Runs cursors against tables of the "MEMORY" and "TEMP" databases and checks what they read,
 * count and refuse. Each test builds its own table through a fixture, fills it with rows of an
 * integer, a text and a floating-point value, then moves a cursor and compares rows, result codes
 * or native error numbers. Where two cursors are used, one writes and the other must see the
 * change in the shared table. A position call such as First only sets where the cursor stands, so
 * a GetRecord must follow before the current row is read, edited or deleted.
 */
#include "engine/storage/cursor/local_cursor.h"

#include <gtest/gtest.h>

#include "engine/storage/cursor/cursor_test_support.h"

namespace rz::testing {
namespace {

// The parameter is the name of the database that holds the table. Tests that edit or delete
// records stay outside this suite, because a TEMP table refuses both.
class InProcessTableTest : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Databases, InProcessTableTest, ::testing::Values("MEMORY", "TEMP"));

TEST_P(InProcessTableTest, InsertsAndNavigatesInStoredAndIndexOrder) {
  TRZIndexDefs indexes;
  AddIndexDef(indexes, "BY_A", {"A"});
  TableFixture table(GetParam(), indexes);
  TRZLocalCursor& cursor = table.Cursor();
  for (int32_t a : {30, 10, 20}) {
    ASSERT_EQ(Insert(cursor, {a, "n" + std::to_string(a), a / 10.0}), 0);
  }
  // Without an active index, records come in the order of insertion; passing false reads them from
  // the end backwards.
  EXPECT_EQ(ReadA(cursor), (std::vector<int32_t>{30, 10, 20}));
  EXPECT_EQ(ReadA(cursor, false), (std::vector<int32_t>{20, 10, 30}));
  EXPECT_EQ(ReadAll(cursor)[1], (Row{10, "n10", 1.0}));

  cursor.SetIndexName("BY_A");
  EXPECT_EQ(ReadA(cursor), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(ReadA(cursor, false), (std::vector<int32_t>{30, 20, 10}));
  EXPECT_EQ(cursor.GetRecordCount(), 3);

  // Numbers follow the active order; past the count is the last record.
  cursor.SetRecNo(2);
  // Stored order would give 10 for record 2; getting 20 shows the number is counted along BY_A.
  ASSERT_EQ(cursor.GetRecord(kRequestCurrent), kRecordDelivered);
  EXPECT_EQ(CurrentRow(cursor).a, 20);
  EXPECT_EQ(cursor.GetRecNo(), 2);
  cursor.SetRecNo(99);
  ASSERT_EQ(cursor.GetRecord(kRequestCurrent), kRecordDelivered);
  EXPECT_EQ(CurrentRow(cursor).a, 30);
  EXPECT_EQ(cursor.GetRecNo(), 3);
  // First stands before the first record and delivers none, so there is no record number yet and
  // the result is -1.
  cursor.First();
  EXPECT_EQ(cursor.GetRecNo(), -1);
}

TEST_P(InProcessTableTest, OtherCursorsSeeChangesAtOnceAlsoInsideATransaction) {
  TableFixture table(GetParam());
  TRZLocalCursor& other = table.OtherCursor();
  ASSERT_EQ(Insert(table.Cursor(), {1, "x", 1}), 0);
  EXPECT_EQ(other.GetRecordCount(), 1);

  table.Session().StartTransaction();
  ASSERT_EQ(Insert(table.Cursor(), {2, "y", 2}), 0);
  EXPECT_EQ(ReadA(table.Cursor()), (std::vector<int32_t>{1, 2}));
  table.Session().Rollback();
  // Not transactional: the rollback leaves records and indexes as they are.
  EXPECT_EQ(ReadA(other), (std::vector<int32_t>{1, 2}));
}

TEST_P(InProcessTableTest, RestrictedCursorsNoticeInsertsOfOthers) {
  TRZIndexDefs indexes;
  AddIndexDef(indexes, "BY_A", {"A"});
  TableFixture table(GetParam(), indexes);
  TRZLocalCursor& reader = table.Cursor();
  TRZLocalCursor& writer = table.OtherCursor();
  for (int32_t a = 0; a < 200; a += 2) ASSERT_EQ(Insert(writer, {a, "x", 0}), 0);
  reader.SetIndexName("BY_A");
  reader.SetFilter("A >= 100", false, false);
  // The even values 100, 102, up to 198 pass the filter: 50 of the 100 records.
  EXPECT_EQ(reader.GetRecordCount(), 50);
  // Walking in index order while another cursor inserts around the
  // position: pages split, and a remembered position must not mislead.
  reader.First();
  // Stops on 100, the lowest match in BY_A order, so the inserts that follow land right behind the
  // position and between the records still to be read.
  ASSERT_EQ(reader.GetRecord(kRequestNext), kRecordDelivered);
  for (int32_t a = 101; a < 200; a += 2) ASSERT_EQ(Insert(writer, {a, "y", 0}), 0);
  // The 50 odd values from 101 to 199 pass the filter too, so a count remembered from before the
  // inserts would still say 50.
  EXPECT_EQ(reader.GetRecordCount(), 100);
  std::vector<int32_t> seen;
  while (reader.GetRecord(kRequestNext) == kRecordDelivered)
    seen.push_back(CurrentRow(reader).a.value());
  // The walk goes on from 100, which was already delivered, so 99 values remain: 101 to 199
  // without gaps or repeats.
  std::vector<int32_t> expected;
  for (int32_t a = 101; a < 200; ++a) expected.push_back(a);
  EXPECT_EQ(seen, expected);
}

TEST(TemporaryTableTest, RefusesEditAndDelete) {
  TableFixture table("TEMP");
  TRZLocalCursor& cursor = table.Cursor();
  ASSERT_EQ(Insert(cursor, {1, "x", 1}), 0);
  cursor.First();
  ASSERT_EQ(cursor.GetRecord(kRequestNext), kRecordDelivered);
  cursor.Edit();
  EXPECT_EQ(cursor.ResultCode(), kResultTemporaryEdit);
  cursor.Delete();
  EXPECT_EQ(cursor.ResultCode(), kResultTemporaryDelete);
  // Neither refused call may have touched the record.
  EXPECT_EQ(cursor.GetRecordCount(), 1);
}

TEST(MemoryTableTest, EditsAndDeletesKeepingIndexesAndNumbers) {
  TRZIndexDefs indexes;
  AddIndexDef(indexes, "BY_A", {"A"});
  TableFixture table("MEMORY", indexes);
  TRZLocalCursor& cursor = table.Cursor();
  for (int32_t a : {1, 2, 3}) ASSERT_EQ(Insert(cursor, {a, "x", 0}), 0);

  cursor.First();
  ASSERT_EQ(cursor.GetRecord(kRequestNext), kRecordDelivered);
  cursor.Edit();
  ASSERT_EQ(cursor.ResultCode(), 0);
  // Changing A from 1 to 9 moves the record from first to last in BY_A, while its place in stored
  // order stays the same.
  SetRow(cursor, {9, "edited", 0});
  cursor.Post(false);
  ASSERT_EQ(cursor.ResultCode(), 0);

  // Deleting the first of three: the others are numbered 1 and 2, and the
  // cursor stands on the next record.
  cursor.First();
  // Still the edited record, now with A = 9, since no index is active.
  ASSERT_EQ(cursor.GetRecord(kRequestNext), kRecordDelivered);
  cursor.Delete();
  ASSERT_EQ(cursor.ResultCode(), 0);
  ASSERT_EQ(cursor.GetRecord(kRequestCurrent), kRecordDelivered);
  EXPECT_EQ(CurrentRow(cursor).a, 2);
  EXPECT_EQ(cursor.GetRecNo(), 1);
  ASSERT_EQ(cursor.GetRecord(kRequestNext), kRecordDelivered);
  EXPECT_EQ(cursor.GetRecNo(), 2);

  // Reading through the index shows whether its entries followed both writes: a leftover 1 or 9
  // would appear in these lists.
  cursor.SetIndexName("BY_A");
  EXPECT_EQ(ReadA(cursor), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(ReadA(cursor, false), (std::vector<int32_t>{3, 2}));
}

TEST(LocalCursorFieldsTest, ProjectionMapsVisibleToTableFields) {
  TableFixture table("MEMORY");
  TRZLocalCursor& cursor = table.Cursor();
  ASSERT_EQ(Insert(cursor, {4, "four", 2.5}), 0);
  ASSERT_EQ(cursor.GetRecord(kRequestCurrent), kRecordDelivered);

  // A field given its own name keeps it; a name taken before gets a suffix.
  cursor.SetProjection({"A", "PRICE"}, {"A", "A"});
  EXPECT_EQ(cursor.VisibleFieldDefs().GetFieldDef(0).Name(), "A");
  EXPECT_EQ(cursor.VisibleFieldDefs().GetFieldDef(1).Name(), "A_1");
  // The new projection replaces the earlier one and reverses the table's order: visible field 0 is
  // now PRICE (2.5) and visible field 1 is A (4).
  cursor.SetProjection({"PRICE", "A"}, {"X", "X"});
  EXPECT_EQ(cursor.VisibleFieldDefs().GetFieldDef(0).Name(), "X");
  EXPECT_EQ(cursor.VisibleFieldDefs().GetFieldDef(1).Name(), "X_1");
  TRZVariant value;
  cursor.GetFieldValue(value, 0, false);
  EXPECT_EQ(value.GetAsDouble(), 2.5);
  cursor.GetFieldValue(value, 1, false);
  EXPECT_EQ(value.GetAsInteger(), 4);
  int32_t a = 0;
  EXPECT_TRUE(cursor.GetFieldData(1, &a, cursor.RecordBuffer()));
  EXPECT_EQ(a, 4);

  // A field number equal to the count is refused by every access.
  EXPECT_EQ(NativeErrorOf([&] { cursor.GetFieldData(2, &a, cursor.RecordBuffer()); }), 10005);
  EXPECT_EQ(NativeErrorOf([&] { cursor.SetFieldData(2, &a, cursor.RecordBuffer()); }), 10006);
  EXPECT_EQ(NativeErrorOf([&] { cursor.GetFieldValue(value, 2, false); }), 10317);
  // With true the number counts the table's own fields, 0 to 2, instead of the two visible ones,
  // so 3 is the first one refused.
  EXPECT_EQ(NativeErrorOf([&] { cursor.GetFieldValue(value, 3, true); }), 20191);
  EXPECT_EQ(NativeErrorOf([&] { cursor.SetFieldValue(value, 2, nullptr, false); }), 20193);
  // Field and alias lists must have the same length.
  EXPECT_EQ(NativeErrorOf([&] { cursor.SetProjection({"A"}, {}); }), 10321);
  EXPECT_EQ(NativeErrorOf([&] { cursor.SetProjection({"NOPE"}, {""}); }), 10323);
}

TEST(LocalCursorTablesTest, TableOperationsCheckNames) {
  TableFixture table("MEMORY");
  auto cursor = table.NewCursor();
  // The same name in other case is the same table.
  EXPECT_EQ(NativeErrorOf([&] { cursor->RenameTable("t" + table.Name().substr(1)); }), 30452);
  auto missing = table.NewCursor();
  missing->SetTableName("NO_SUCH_TABLE");
  EXPECT_EQ(NativeErrorOf([&] { missing->OpenTable(); }), 10028);
  // The same missing table gives another code here, as opening and deleting report it separately.
  EXPECT_EQ(NativeErrorOf([&] { missing->DeleteTable(); }), 20132);
}

}  // namespace
}  // namespace rz::testing
