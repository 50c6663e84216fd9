/*
 * Checks how two connections in one process contend for a record and for a whole table. The
 * fixture creates the file and table through the first connection and opens both again through the
 * second, so each test starts with two open tables on the same single record. One test lets the
 * first table hold an edit while the second tries its own; the other adds an index while the first
 * still has the table open. Each then releases the first table's hold and expects the same call to
 * succeed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/base/test_helpers.h"
#include "engine/components/engine_error.h"
#include "engine/components/rz_table.h"
#include "engine/components/shared_file_test_support.h"
#include "platform/data/variant_convert.h"

namespace rz {
namespace {

// Two database components on one multi-user file, as two windows of the
// shop hold them, each with a table on the same stored table.
class TwoConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = FreshTestFile("rz_table_lock");
    ConnectShared(first_db_, "LockFirst", file_);
    first_db_.CreateDatabase();
    first_db_.Open();
    ConnectShared(second_db_, "LockSecond", file_);
    second_db_.Open();
    Define(first_, "LockFirst");
    first_.CreateTable();
    first_.Open();
    // The sole record, so both tables stand on it and their edits compete for one lock.
    first_.AppendRecord({plat::VarFromInt(1), plat::VarFromString("a")});
    Define(second_, "LockSecond");
    second_.Open();
    // Set after Open because the retry settings belong to the open cursor; two tries with tiny
    // delays make the refused edit fail quickly.
    TRZCursorLockRetries fast;
    fast.record_tries = 2;
    fast.record_delay = 1;
    fast.edit_tries = 2;
    fast.edit_delay = 2;
    second_.Cursor()->SetLockRetries(fast);
  }
  void TearDown() override {
    // Tables close before their databases, and both databases before the file is removed, since an
    // open file cannot be deleted on every platform.
    first_.Close();
    second_.Close();
    first_db_.Close();
    second_db_.Close();
    std::filesystem::remove(file_);
  }

  static void Define(TRZTable& table, const std::string& alias) {
    table.SetDatabaseName(alias);
    table.SetTableName("MEMBERS");
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.FieldDefs().Add("NAME", plat::TFieldType::ftString, 20);
  }

  std::string file_;
  TRZDatabase first_db_;
  TRZDatabase second_db_;
  TRZTable first_;
  TRZTable second_;
};

TEST_F(TwoConnectionsTest, EditingARecordLockedByTheOtherRaisesRecordIsLocked) {
  first_.Edit();
  try {
    second_.Edit();
    ADD_FAILURE() << "second edit got the lock";
  } catch (const ERZEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), -12);
    EXPECT_EQ(e.Message(), "Rurazuro Engine Error # -12 Record is locked");
  }
  // The refused edit must leave the table browsing, so that the later Edit starts afresh.
  EXPECT_EQ(second_.State(), plat::TDataSetState::dsBrowse);
  // Cancel gives up the record lock without changing the record.
  first_.Cancel();
  second_.Edit();
  second_.FieldByName("NAME")->SetAsString("b");
  second_.Post();
  first_.Refresh();
  EXPECT_EQ(first_.FieldByName("NAME")->AsString(), "b");
}

TEST_F(TwoConnectionsTest, AnIndexNeedsTheTableToItself) {
  // With its own table closed, only the first connection's open table can cause the refusal.
  second_.Close();
  // 50 refused tries of the exclusive lock, a few seconds.
  EXPECT_EQ(NativeErrorOf([&] { second_.AddIndex("IX_NAME", "NAME"); }), 20228);
  first_.Close();
  second_.AddIndex("IX_NAME", "NAME");
  second_.UpdateIndexDefs();
  EXPECT_GE(second_.IndexDefs().IndexOf("IX_NAME"), 0);
}

}  // namespace
}  // namespace rz
