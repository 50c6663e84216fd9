#include "engine/storage/cursor/local_cursor.h"

#include <gtest/gtest.h>

#include "engine/storage/cursor/cursor_test_support.h"

namespace rz::testing {
namespace {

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
  EXPECT_EQ(ReadA(cursor), (std::vector<int32_t>{30, 10, 20}));
  EXPECT_EQ(ReadA(cursor, false), (std::vector<int32_t>{20, 10, 30}));
  EXPECT_EQ(ReadAll(cursor)[1], (Row{10, "n10", 1.0}));

  cursor.SetIndexName("BY_A");
  EXPECT_EQ(ReadA(cursor), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(ReadA(cursor, false), (std::vector<int32_t>{30, 20, 10}));
  EXPECT_EQ(cursor.GetRecordCount(), 3);

  // Numbers follow the active order; past the count is the last record.
  cursor.SetRecNo(2);
  ASSERT_EQ(cursor.GetRecord(kRequestCurrent), kRecordDelivered);
  EXPECT_EQ(CurrentRow(cursor).a, 20);
  EXPECT_EQ(cursor.GetRecNo(), 2);
  cursor.SetRecNo(99);
  ASSERT_EQ(cursor.GetRecord(kRequestCurrent), kRecordDelivered);
  EXPECT_EQ(CurrentRow(cursor).a, 30);
  EXPECT_EQ(cursor.GetRecNo(), 3);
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
  SetRow(cursor, {9, "edited", 0});
  cursor.Post(false);
  ASSERT_EQ(cursor.ResultCode(), 0);

  // Deleting the first of three: the others are numbered 1 and 2, and the
  // cursor stands on the next record.
  cursor.First();
  ASSERT_EQ(cursor.GetRecord(kRequestNext), kRecordDelivered);
  cursor.Delete();
  ASSERT_EQ(cursor.ResultCode(), 0);
  ASSERT_EQ(cursor.GetRecord(kRequestCurrent), kRecordDelivered);
  EXPECT_EQ(CurrentRow(cursor).a, 2);
  EXPECT_EQ(cursor.GetRecNo(), 1);
  ASSERT_EQ(cursor.GetRecord(kRequestNext), kRecordDelivered);
  EXPECT_EQ(cursor.GetRecNo(), 2);

  cursor.SetIndexName("BY_A");
  EXPECT_EQ(ReadA(cursor), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(ReadA(cursor, false), (std::vector<int32_t>{3, 2}));
}

}  // namespace
}  // namespace rz::testing
