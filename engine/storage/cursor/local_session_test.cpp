/*
 * Checks which database object a session attaches to, how long that object lives and what a
 * session's state is after failures. FileDatabaseFactoryScope stands in for the disk side and
 * counts the objects made, so sharing and freeing show up in Made(). Errors that are raised are
 * compared by their native code through NativeErrorOf.
 */
#include "engine/storage/cursor/local_session.h"

#include <gtest/gtest.h>

#include "engine/storage/cursor/cursor_test_support.h"
#include "engine/storage/cursor/test_file_database.h"

namespace rz::testing {
namespace {

std::unique_ptr<TRZLocalSession> FileSession(const std::string& database_name,
                                             const std::string& file_name) {
  auto session = std::make_unique<TRZLocalSession>();
  session->SetDatabaseName(database_name);
  session->SetDatabaseFileName(file_name);
  return session;
}

// Both paths upper-case to "/DATA/SHOP.ABS", so they match, and the differing database names "a"
// and "b" play no part.
TEST(LocalSessionTest, SessionsOfOneFileShareOneDatabaseWhateverTheCase) {
  FileDatabaseBehaviour behaviour;
  FileDatabaseFactoryScope factory(behaviour);
  auto first = FileSession("a", "/data/Shop.abs");
  auto second = FileSession("b", "/DATA/shop.ABS");
  first->SetConnected(true);
  second->SetConnected(true);
  EXPECT_EQ(first->DatabaseData(), second->DatabaseData());
  EXPECT_EQ(factory.Made(), 1);
  // This session never connects: CreateDatabase finds the open object by file name and raises
  // before it reaches the factory, so Made() stays at 1.
  EXPECT_EQ(NativeErrorOf([&] { FileSession("c", "/data/shop.abs")->CreateDatabase(); }), 20092);

  // The last one out frees the object; the next session gets a new one.
  first->SetConnected(false);
  second->SetConnected(false);
  second->SetConnected(true);
  EXPECT_EQ(factory.Made(), 2);
}

TEST(LocalSessionTest, OnlyTheExactNamesMeanTheInProcessDatabases) {
  FileDatabaseBehaviour behaviour;
  FileDatabaseFactoryScope factory(behaviour);
  auto memory = ConnectedSession("MEMORY");
  EXPECT_EQ(memory->DatabaseData()->DatabaseName(), "MEMORY");
  EXPECT_EQ(memory->SessionId(), 0);
  EXPECT_EQ(factory.Made(), 0);
  // The name and the file upper-case to "MEMORY", yet the session must get a disk object from the
  // factory.
  auto lower = FileSession("memory", "memory");
  lower->SetConnected(true);
  EXPECT_EQ(factory.Made(), 1);
  EXPECT_NE(lower->DatabaseData(), memory->DatabaseData());
}

TEST(LocalSessionTest, MemoryOutlivesItsLastSession) {
  std::string name;
  {
    TableFixture table("MEMORY");
    ASSERT_EQ(Insert(table.Cursor(), {1, "kept", 1}), 0);
    name = table.Name();
    // The table must survive a moment in which its own session is disconnected.
    table.Session().SetConnected(false);
    EXPECT_EQ(table.Session().SessionId(), -1);
    table.Session().SetConnected(true);
    EXPECT_TRUE(table.Session().TableExists(name));
  }
  auto session = ConnectedSession("MEMORY");
  // The fixture's table is gone with the fixture, while the database itself still answers.
  EXPECT_FALSE(session->TableExists(name));
  session->SetConnected(false);
  auto again = ConnectedSession("MEMORY");
  EXPECT_EQ(again->DatabaseData()->DatabaseName(), "MEMORY");
}

TEST(LocalSessionTest, AFailedConnectLeavesTheSessionUnconnected) {
  FileDatabaseBehaviour behaviour;
  // Just the first connect fails, so the same session can succeed on its second try.
  behaviour.failing_connects = 1;
  FileDatabaseFactoryScope factory(behaviour);
  auto session = FileSession("a", "flaky.abs");
  EXPECT_EQ(NativeErrorOf([&] { session->SetConnected(true); }), 20001);
  EXPECT_FALSE(session->GetConnected());
  EXPECT_EQ(session->SessionId(), -1);
  session->SetConnected(true);
  EXPECT_TRUE(session->GetConnected());
  EXPECT_EQ(session->SessionId(), 1);
}

TEST(LocalSessionTest, TransactionsNeedAStart) {
  auto session = ConnectedSession("MEMORY");
  EXPECT_EQ(NativeErrorOf([&] { session->Commit(false); }), 20229);
  EXPECT_EQ(NativeErrorOf([&] { session->Rollback(); }), 20229);
  session->StartTransaction();
  session->StartTransaction();
  // One Commit ends both starts, because the transaction is a flag and not a counter.
  session->Commit(false);
  EXPECT_FALSE(session->InTransaction());
}

}  // namespace
}  // namespace rz::testing
