/*
 * Checks the session list, automatic names, engine start and the databases a session opens. The
 * tests share one process-wide engine state, so a default session activated by one test can still
 * be active in the next; the test that needs a stopped engine deactivates it first. Expected
 * errors come back from helpers as a native code or message text to compare.
 */
#include "engine/components/session.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/test_helpers.h"
#include "engine/components/database.h"
#include "engine/components/database_error_test_support.h"
#include "engine/storage/memory/memory_databases.h"

namespace rz {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(EngineStartTest, DefaultSessionAndInProcessDatabasesExist) {
  TRZSession& session = GetDefaultSession();
  EXPECT_EQ(session.SessionName(), "Default");
  EXPECT_TRUE(session.IsDefault());
  // Compares the two states with each other, not with a fixed value, because an earlier test may
  // have left the default session active.
  EXPECT_EQ(EngineStarted(), session.Active());
  for (const char* name : {"", "default", "DEFAULT", "Default"}) {
    EXPECT_EQ(SessionList().FindSession(name), &session) << name;
    EXPECT_EQ(&SessionList().GetSession(name), &session) << name;
  }
  EXPECT_NE(DatabaseDataList().Find(kMemoryDatabaseName), nullptr);
  EXPECT_NE(DatabaseDataList().Find(kTemporaryDatabaseName), nullptr);
}

TEST(EngineStartTest, UnknownSessionNameRaises20002WithTheName) {
  ERZException error = CaughtERZ([] { SessionList().GetSession("Nowhere"); });
  EXPECT_EQ(error.NativeError(), 20002);
  EXPECT_TRUE(Contains(error.what(), "Invalid session name 'Nowhere'")) << error.what();
}

TEST(SessionTest, ActivationStartsTheEngineThroughTheDefaultSession) {
  GetDefaultSession().SetActive(false);
  EXPECT_EQ(NativeErrorOf([] { GetCurrentSessionHandle(); }), 20007);
  {
    TRZSession second;
    second.SetSessionName("Second");
    second.SetActive(true);
    EXPECT_TRUE(GetDefaultSession().Active());
    EXPECT_TRUE(EngineStarted());
    EXPECT_NE(GetCurrentSessionHandle(), nullptr);
  }
  GetDefaultSession().SetActive(false);
  EXPECT_FALSE(EngineStarted());
}

TEST(SessionTest, NameRules) {
  TRZSession first;
  first.SetSessionName("First");
  TRZSession second;
  EXPECT_EQ(DatabaseErrorOf([&] { second.SetActive(true); }), "Session name missing");
  // Names are compared without regard to case, so "FIRST" collides with "First".
  EXPECT_EQ(DatabaseErrorOf([&] { second.SetSessionName("FIRST"); }),
            "Duplicate session name 'FIRST'");
  second.SetSessionName("Second");
  second.SetActive(true);
  EXPECT_EQ(DatabaseErrorOf([&] { second.SetSessionName("Other"); }),
            "Cannot perform this operation on an active session");
  EXPECT_EQ(DatabaseErrorOf([&] { second.SetAutoSessionName(true); }),
            "Cannot perform this operation on an active session");
  second.SetActive(false);
  // Found under its earlier name, so the refused changes left it untouched.
  EXPECT_EQ(&SessionList().GetSession("second"), &second);
}

// Follows the numbers through their life: the first session takes 1, the second takes 2, and 1 is
// free again once the first gives up its automatic name. The exact suffixes hold only if no
// session outside the test has a number at that time.
TEST(SessionTest, AutomaticNamesTakeTheFirstFreeNumber) {
  plat::TComponent form1;
  plat::TComponent form2;
  auto* first = new TRZSession(&form1);
  first->SetName("Sessions");
  auto* database = new TRZDatabase(&form1);
  first->SetAutoSessionName(true);
  EXPECT_EQ(first->SessionName(), "Sessions_1");
  // This database was made before the name was, so enabling automatic names must reach components
  // already on the form; the one made next covers the opposite order.
  EXPECT_EQ(database->SessionName(), "Sessions_1");
  EXPECT_EQ(database->Session(), first);
  auto* later = new TRZDatabase(&form1);
  EXPECT_EQ(later->SessionName(), "Sessions_1");
  EXPECT_EQ(later->Session(), first);

  auto* second = new TRZSession(&form2);
  second->SetName("Sessions");
  second->SetAutoSessionName(true);
  EXPECT_EQ(second->SessionName(), "Sessions_2");
  EXPECT_EQ(DatabaseErrorOf([&] { second->SetSessionName("Mine"); }),
            "Sessions: Cannot modify SessionName while AutoSessionName is enabled");

  // A renamed component renames its session.
  second->SetName("Renamed");
  // Only the prefix changes; the number 2 stays taken.
  EXPECT_EQ(second->SessionName(), "Renamed_2");

  EXPECT_EQ(DatabaseErrorOf([&] { new TRZSession(&form1); }),
            "Cannot add a session to the form or data-module while session 'Sessions' has "
            "AutoSessionName enabled");

  first->SetAutoSessionName(false);
  plat::TComponent form3;
  auto* third = new TRZSession(&form3);
  third->SetName("Third");
  third->SetAutoSessionName(true);
  // The second session still holds 2, so the lowest free number is 1, whatever the component is
  // called.
  EXPECT_EQ(third->SessionName(), "Third_1");
}

TEST(SessionTest, TwoSessionsOnOneOwnerRefuseAutomaticNames) {
  plat::TComponent form;
  new TRZSession(&form);
  auto* second = new TRZSession(&form);
  EXPECT_EQ(DatabaseErrorOf([&] { second->SetAutoSessionName(true); }),
            "Cannot enable AutoSessionName property with more than one session on a form or "
            "data-module");
}

TEST(SessionTest, TemporaryDatabasesAreSharedAndCounted) {
  TRZSession session;
  session.SetSessionName("Counted");
  // Lets a temporary database go when its count reaches zero, which the last two checks rely on.
  session.SetKeepConnections(false);
  TRZDatabase& first = session.OpenDatabase("MEMORY");
  TRZDatabase& second = session.OpenDatabase("memory");
  EXPECT_EQ(&first, &second);
  EXPECT_TRUE(first.Temporary());
  EXPECT_TRUE(first.Connected());
  EXPECT_EQ(first.RefCount(), 2);
  // The count goes from 2 to 1, so the component must survive; the next close takes it to 0 and
  // frees it, after which `first` must not be used.
  session.CloseDatabase(first);
  EXPECT_EQ(session.FindDatabase("MEMORY"), &first);
  session.CloseDatabase(first);
  EXPECT_EQ(session.FindDatabase("MEMORY"), nullptr);
  EXPECT_EQ(session.DatabaseCount(), 0);
}

TEST(SessionTest, FailedOpenFreesTheComponentItMade) {
  TRZSession session;
  session.SetSessionName("Failing");
  // A name that is no in-process database needs a file; a temporary
  // component has none, so the connect itself fails.
  EXPECT_ANY_THROW(session.OpenDatabase("NoSuchAlias"));
  // The component made for the attempt has left the session, although the caller never received a
  // reference to it.
  EXPECT_EQ(session.DatabaseCount(), 0);
}

TEST(SessionTest, DeactivationFreesTemporaryAndDisconnectsOthers) {
  TRZSession session;
  session.SetSessionName("Closing");
  TRZDatabase& temporary = session.OpenDatabase("MEMORY");
  EXPECT_TRUE(temporary.KeepConnection());
  TRZDatabase own;
  own.SetSessionName("Closing");
  own.SetDatabaseName("TEMP");
  own.Open();
  EXPECT_EQ(session.DatabaseCount(), 2);
  session.SetActive(false);
  // The temporary database is freed even though it keeps its connection, so `temporary` must not
  // be used from here on; `own` belongs to the test and is only disconnected.
  EXPECT_EQ(session.DatabaseCount(), 1);
  EXPECT_FALSE(own.Connected());
}

TEST(SessionTest, FreedSessionHandsItsDatabasesToTheDefault) {
  // Declared outside the block so that it outlives the session it is attached to.
  TRZDatabase database;
  {
    TRZSession session;
    session.SetSessionName("Leaving");
    database.SetSessionName("Leaving");
    database.SetDatabaseName("MEMORY");
    database.Open();
    EXPECT_EQ(database.Session(), &session);
  }
  EXPECT_FALSE(database.Connected());
  EXPECT_EQ(database.Session(), &GetDefaultSession());
  EXPECT_EQ(database.SessionName(), "");
}

}  // namespace
}  // namespace rz
