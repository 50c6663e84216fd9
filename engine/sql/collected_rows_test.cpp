#include "engine/sql/statements/collected_rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/components/engine_error.h"
#include "engine/components/shared_file_test_support.h"
#include "engine/sql/query.h"
#include "platform/data/variant_convert.h"

namespace rz {
namespace {

// A statement of the first connection has found its rows; the second
// connection, on the same multi-user file, changes them before the first
// changes them in its transaction.
class CollectedRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = FreshTestFile("rz_collected_rows");
    ConnectShared(first_db_, "RowsFirst", file_);
    first_db_.CreateDatabase();
    first_db_.Open();
    ConnectShared(second_db_, "RowsSecond", file_);
    second_db_.Open();
    reader_.SetDatabaseName("RowsFirst");
    reader_.SetTableName("ITEMS");
    reader_.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    reader_.FieldDefs().Add("NAME", plat::TFieldType::ftString, 20);
    reader_.CreateTable();
    reader_.Open();
    for (int32_t id = 1; id <= 4; ++id) {
      reader_.AppendRecord({plat::VarFromInt(id), plat::VarFromString("item")});
    }
  }
  void TearDown() override {
    reader_.Close();
    first_db_.Close();
    second_db_.Close();
    std::filesystem::remove(file_);
  }

  void SecondExec(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName("RowsSecond");
    query.SetSQL(sql);
    query.ExecSQL();
  }
  // The code MoveToNext raises for the next row, 0 when it moves there.
  static int32_t MoveCode(TRZCollectedRows& rows, TRZTable& writer) {
    try {
      EXPECT_TRUE(rows.MoveToNext(writer, -4, -6));
      return 0;
    } catch (const ERZEngineError& e) {
      return e.ErrorCode();
    }
  }

  std::string file_;
  TRZDatabase first_db_;
  TRZDatabase second_db_;
  TRZTable reader_;
};

TEST_F(CollectedRowsTest, RowsChangedOrGoneSinceTheyWereFoundRaiseTheConflict) {
  TRZCollectedRows rows(reader_, true, false);
  TRZCollectedRows rows_again(reader_, true, false);
  ASSERT_EQ(rows.Count(), 4);
  SecondExec("UPDATE ITEMS SET NAME = 'renamed' WHERE ID = 2");
  SecondExec("DELETE FROM ITEMS WHERE ID = 3");
  SecondExec("DELETE FROM ITEMS WHERE ID = 4");
  TRZTable writer;
  writer.SetDatabaseName("RowsFirst");
  writer.SetTableName("ITEMS");
  writer.Open();
  first_db_.StartTransaction();
  EXPECT_EQ(MoveCode(rows, writer), 0);
  EXPECT_EQ(writer.FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(MoveCode(rows, writer), -4);
  EXPECT_EQ(MoveCode(rows, writer), -6);
  EXPECT_EQ(MoveCode(rows, writer), -6);
  EXPECT_FALSE(rows.MoveToNext(writer, -4, -6));
  // New rows may take the deleted ones' places: still not the rows found.
  SecondExec("INSERT INTO ITEMS (ID, NAME) VALUES (5, 'item')");
  SecondExec("INSERT INTO ITEMS (ID, NAME) VALUES (6, 'item')");
  EXPECT_EQ(MoveCode(rows_again, writer), 0);
  EXPECT_EQ(MoveCode(rows_again, writer), -4);
  EXPECT_NE(MoveCode(rows_again, writer), 0);
  EXPECT_NE(MoveCode(rows_again, writer), 0);
  first_db_.Rollback();
  writer.Close();
}

}  // namespace
}  // namespace rz
