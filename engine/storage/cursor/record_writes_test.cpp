/*
 * Checks what a cursor's Edit, Post, Delete and Cancel report and what they leave behind. The
 * first tests use MEMORY tables, where two cursors can touch the same row and constraints can
 * refuse one. The FileTableTest cases use a substitute file database: its behaviour object is told
 * which step to refuse, and it records the locks requested and held. Refusals are read from
 * ResultCode() after each call, whereas raised errors are caught by NativeErrorOf.
 */
#include <gtest/gtest.h>

#include "engine/storage/cursor/cursor_test_support.h"
#include "engine/storage/cursor/test_file_database.h"

namespace rz::testing {
namespace {

// Moves the cursor to the first record and loads it.
void ToFirst(TRZLocalCursor& cursor) {
  cursor.First();
  // A failed ASSERT_EQ returns from this helper only; the test that called it runs on.
  ASSERT_EQ(cursor.GetRecord(kRequestNext), kRecordDelivered);
}

// My cursor starts an edit of row 7, the other cursor changes or deletes that row, and then mine
// posts or deletes. Each of the four combinations has its own result code.
TEST(RecordWritesTest, ChangesByAnotherCursorAreReported) {
  TableFixture table("MEMORY");
  TRZLocalCursor& mine = table.Cursor();
  TRZLocalCursor& other = table.OtherCursor();
  ASSERT_EQ(Insert(mine, {1, "one", 1}), 0);
  ASSERT_EQ(Insert(mine, {2, "two", 2}), 0);

  struct Case {
    const char* what;
    bool other_deletes;
    bool i_delete;
    int32_t code;
  } cases[] = {
      {"post after a change", false, false, kResultChangedByOther},
      {"delete after a change", false, true, kResultDeleteChangedByOther},
      {"post after a delete", true, false, kResultRecordGone},
      {"delete after a delete", true, true, kResultDeleteRecordGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every round adds its own row 7 and must end without it, so that the next one starts again
    // from rows 1 and 2.
    ASSERT_EQ(Insert(mine, {7, "seven", 7}), 0);
    ASSERT_EQ(mine.GetRecord(kRequestCurrent), kRecordDelivered);
    mine.Edit();
    ASSERT_EQ(mine.ResultCode(), 0);
    TRZVariant seven;
    seven.SetAsInteger(7);
    ASSERT_TRUE(other.LocateByFieldValue("A", ExprOperator::kEqual, seven));
    if (c.other_deletes) {
      other.Delete();
    } else {
      other.Edit();
      SetRow(other, {7, "changed", 7});
      other.Post(false);
    }
    ASSERT_EQ(other.ResultCode(), 0);
    if (c.i_delete) {
      mine.Delete();
    } else {
      SetRow(mine, {7, "mine", 7});
      mine.Post(false);
    }
    EXPECT_EQ(mine.ResultCode(), c.code);
    // If the other cursor only changed the row, my refused write must have left it in place, and
    // this delete succeeds only if it did. After a delete there is nothing left to remove.
    if (!c.other_deletes) {
      other.Delete();
      ASSERT_EQ(other.ResultCode(), 0);
    }
  }
  EXPECT_EQ(ReadA(other), (std::vector<int32_t>{1, 2}));
}

TEST(RecordWritesTest, BytesBeyondValuesNeverLookLikeAChange) {
  TableFixture table("MEMORY");
  TRZLocalCursor& cursor = table.Cursor();
  ASSERT_EQ(Insert(cursor, {1, "a long name", std::nullopt}), 0);
  ToFirst(cursor);
  // Leftovers after the text's end and inside the NULL field.
  const TRZFieldDef& name = cursor.TableFieldDefs().GetFieldDef(1);
  const TRZFieldDef& price = cursor.TableFieldDefs().GetFieldDef(2);
  // The text has eleven characters, so the field's second last byte lies behind it. A byte for
  // byte comparison with the stored row would take this byte, or the one set in the NULL price,
  // for another user's change.
  cursor.RecordBuffer()[name.MemoryOffset() + name.MemorySize() - 2] = 'x';
  cursor.RecordBuffer()[price.MemoryOffset()] = 0x55;
  cursor.Delete();
  EXPECT_EQ(cursor.ResultCode(), 0);
  EXPECT_EQ(cursor.GetRecordCount(), 0);
}

TEST(RecordWritesTest, FailedConstraintKeepsTheEditForAnotherPost) {
  TRZFieldDefs fields;
  AddRowFields(fields);
  TRZConstraintDefs constraints;
  constraints.AddNotNull().SetSubject("NAME", 0);
  TableFixture table("MEMORY", {}, &fields, constraints);
  TRZLocalCursor& cursor = table.Cursor();
  // A refused insert stores nothing, as the count of 0 below shows, and its message carries the
  // constraint's error number.
  EXPECT_EQ(Insert(cursor, {1, std::nullopt, 0}), kResultCheckFailed);
  EXPECT_NE(cursor.ConstraintMessage().find("30026"), std::string::npos);
  EXPECT_EQ(cursor.GetRecordCount(), 0);
  ASSERT_EQ(Insert(cursor, {1, "named", 0}), 0);

  ToFirst(cursor);
  cursor.Edit();
  SetRow(cursor, {1, std::nullopt, 0});
  cursor.Post(false);
  EXPECT_EQ(cursor.ResultCode(), kResultCheckFailed);
  // No second Edit comes before this Post: the failed one left the edit open, so correcting the
  // values is enough.
  SetRow(cursor, {2, "renamed", 0});
  cursor.Post(false);
  EXPECT_EQ(cursor.ResultCode(), 0);
  EXPECT_EQ(ReadAll(cursor), (std::vector<Row>{{2, "renamed", 0}}));
}

class FileTableTest : public ::testing::Test {
 protected:
  // Sets short retries so that a refused lock is reported quickly, then stores one row and loads
  // it, which gives each test a current record to edit or delete.
  FileTableTest() {
    TRZCursorLockRetries fast;
    fast.edit_tries = fast.post_tries = fast.delete_tries = 2;
    fast.record_tries = 3;
    fast.edit_delay = fast.post_delay = fast.delete_delay = fast.record_delay = 1;
    cursor_.SetLockRetries(fast);
    EXPECT_EQ(Insert(cursor_, {1, "one", 1}), 0);
    // Forgets the requests made by the Insert above, so that element 0 in a test is that test's
    // own first request.
    behaviour_.table_lock_requests.clear();
    cursor_.First();
    EXPECT_EQ(cursor_.GetRecord(kRequestNext), kRecordDelivered);
  }

  // The order of these members matters: the table opens its database through the factory, which
  // uses the behaviour, and destruction runs the other way round.
  FileDatabaseBehaviour behaviour_;
  FileDatabaseFactoryScope factory_{behaviour_};
  TableFixture table_{"locks.db"};
  TRZLocalCursor& cursor_ = table_.Cursor();
};

TEST_F(FileTableTest, LockFailuresGiveTheirCodesAndLeaveNoLocks) {
  // The table lock is granted and the record lock refused, so Edit and Delete have to give the
  // table lock back themselves.
  behaviour_.refuse_record_lock = true;
  cursor_.Edit();
  EXPECT_EQ(cursor_.ResultCode(), kResultRecordLocked);
  cursor_.Delete();
  EXPECT_EQ(cursor_.ResultCode(), kResultRecordLocked);
  EXPECT_TRUE(behaviour_.held_table_locks.empty());
  // The injected retries, not the built-in minutes.
  ASSERT_FALSE(behaviour_.record_lock_requests.empty());
  EXPECT_EQ(behaviour_.record_lock_requests[0].tries, 3);
  EXPECT_EQ(behaviour_.table_lock_requests[0].tries, 2);
  EXPECT_EQ(behaviour_.table_lock_requests[0].lock_type, kTableLockEdit);

  behaviour_.refuse_record_lock = false;
  behaviour_.refuse_table_lock = true;
  // The unary plus turns each lambda into a plain function pointer; without it the three would
  // have different types and could not share one list.
  for (auto write : {+[](TRZLocalCursor& c) { c.Edit(); }, +[](TRZLocalCursor& c) { c.Delete(); },
                     +[](TRZLocalCursor& c) { c.Post(true); }}) {
    write(cursor_);
    EXPECT_EQ(cursor_.ResultCode(), kResultTableLocked);
  }
  EXPECT_TRUE(behaviour_.held_table_locks.empty());
  EXPECT_EQ(behaviour_.held_record_locks, 0);
}

TEST_F(FileTableTest, EditPostReleasesItsLocks) {
  cursor_.Edit();
  ASSERT_EQ(cursor_.ResultCode(), 0);
  // An open edit holds exactly one table lock, of the edit type, until Post returns it.
  EXPECT_EQ(behaviour_.held_table_locks, (std::vector<int32_t>{kTableLockEdit}));
  SetRow(cursor_, {5, "five", 5});
  cursor_.Post(false);
  EXPECT_EQ(cursor_.ResultCode(), 0);
  EXPECT_TRUE(behaviour_.held_table_locks.empty());
  EXPECT_EQ(behaviour_.held_record_locks, 0);
}

// A Post whose write fails gives Edit's locks back; the Cancel that ends
// the edit then has none to give.
TEST_F(FileTableTest, CancelAfterAFailedPostReleasesNothingTwice) {
  behaviour_.fail_update = true;
  cursor_.Edit();
  ASSERT_EQ(cursor_.ResultCode(), 0);
  cursor_.Post(false);
  ASSERT_EQ(cursor_.ResultCode(), kResultUpdateFailed);
  cursor_.Cancel(false);
  // Comparing with exactly zero also catches a count that was pushed below it.
  EXPECT_EQ(behaviour_.held_record_locks, 0);
  EXPECT_TRUE(behaviour_.held_table_locks.empty());
}

TEST_F(FileTableTest, StoresThatRefuseGiveTheirCodes) {
  behaviour_.fail_insert = true;
  EXPECT_EQ(Insert(cursor_, {2, "two", 2}), kResultInsertFailed);
  // After the refused insert the cursor goes back to the stored row, since Edit needs a loaded
  // record.
  cursor_.First();
  ASSERT_EQ(cursor_.GetRecord(kRequestNext), kRecordDelivered);
  behaviour_.fail_update = true;
  cursor_.Edit();
  cursor_.Post(false);
  EXPECT_EQ(cursor_.ResultCode(), kResultUpdateFailed);
  behaviour_.fail_delete = true;
  cursor_.Delete();
  EXPECT_EQ(cursor_.ResultCode(), kResultDeleteFailed);
  EXPECT_TRUE(behaviour_.held_table_locks.empty());
}

// A store that raises, unlike one that refuses, lets the error out of Post. Outside a transaction
// Post must first roll back its own pages, which raises the rollback count to 1.
TEST_F(FileTableTest, AFailingPostRollsBackItsOwnPagesAndRaises) {
  behaviour_.raise_on_insert = true;
  EXPECT_EQ(NativeErrorOf([&] { Insert(cursor_, {2, "two", 2}); }), 20002);
  EXPECT_EQ(behaviour_.rollbacks, 1);
  EXPECT_TRUE(behaviour_.held_table_locks.empty());

  // Inside a transaction the pages wait for the session's rollback.
  table_.Session().StartTransaction();
  EXPECT_EQ(NativeErrorOf([&] { Insert(cursor_, {3, "three", 3}); }), 20002);
  // Still 1: inside the transaction the failed Post has not rolled back, as that would also undo
  // the session's earlier changes.
  EXPECT_EQ(behaviour_.rollbacks, 1);
  table_.Session().Rollback();
}

}  // namespace
}  // namespace rz::testing
