#include "engine/components/database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/components/database_error_test_support.h"
#include "engine/components/rz_table.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/os/child_process.h"
#include "platform/os/file_observer.h"

namespace rz {
namespace {

constexpr const char* kOpenDatabase = "Cannot perform this operation on an open database";
constexpr const char* kClosedDatabase = "Cannot perform this operation on a closed database";

// A dataset standing in for the queries and tables attached to a database;
// it logs its release and detaches unless told to stick.
class FakeDataSet : public TRZAttachedDataSet {
 public:
  FakeDataSet(TRZDatabase& database, std::string name, bool query, std::vector<std::string>& log,
              bool sticks = false)
      : database_(database), name_(std::move(name)), query_(query), log_(log), sticks_(sticks) {
    // Attaching happens on construction, but no destructor detaches. A set that is still attached
    // when it dies leaves the database with a reference to it.
    database_.AttachDataSet(*this);
  }
  bool IsQuery() const override { return query_; }
  void CloseAndRelease() override {
    log_.push_back(name_);
    // A sticking set logs the request and stays attached, which shows whether closing can end
    // without every set leaving.
    if (!sticks_) database_.DetachDataSet(*this);
  }
  void DatabaseGone() override { log_.push_back(name_ + " forgets"); }

 private:
  TRZDatabase& database_;
  std::string name_;
  bool query_;
  std::vector<std::string>& log_;
  bool sticks_;
};

class TempFolder {
 public:
  TempFolder() {
    // The process id keeps test processes running side by side apart, and the counter does so for
    // several folders within one process.
    path_ = std::filesystem::temp_directory_path() /
            ("rz_database_test_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int count_ = 0;
  std::filesystem::path path_;
};

// Walks through three states with a refusal of their own: closed gives the closed-database
// message, connected without a transaction gives 20229, and inside a transaction a second start is
// refused.
TEST(DatabaseTest, MemoryDatabaseTransactions) {
  TRZDatabase database;
  database.SetDatabaseName("MEMORY");
  EXPECT_EQ(DatabaseErrorOf([&] { database.StartTransaction(); }), kClosedDatabase);
  EXPECT_EQ(DatabaseErrorOf([&] { database.Commit(true); }), kClosedDatabase);
  EXPECT_EQ(DatabaseErrorOf([&] { database.Rollback(); }), kClosedDatabase);
  EXPECT_FALSE(database.InTransaction());

  database.SetConnected(true);
  ASSERT_TRUE(database.Connected());
  // Opening the database has activated the default session too, without a call to it here.
  EXPECT_TRUE(GetDefaultSession().Active());
  EXPECT_EQ(NativeErrorOf([&] { database.Commit(true); }), 20229);
  EXPECT_EQ(NativeErrorOf([&] { database.Rollback(); }), 20229);
  database.StartTransaction();
  EXPECT_TRUE(database.InTransaction());
  EXPECT_EQ(DatabaseErrorOf([&] { database.StartTransaction(); }),
            "Database already in transaction");
  database.Commit(true);
  EXPECT_FALSE(database.InTransaction());
  database.StartTransaction();
  database.Rollback();
  EXPECT_FALSE(database.InTransaction());
  database.SetConnected(false);
  EXPECT_FALSE(database.Connected());
}

TEST(DatabaseTest, PropertyRules) {
  TempFolder folder;
  TRZDatabase database;
  EXPECT_EQ(database.CurrentVersion(), "4.81 ");
  // The setter accepts a value and ignores it, so the version reads the same before and after.
  database.SetCurrentVersion("1.00");
  EXPECT_EQ(database.CurrentVersion(), "4.81 ");
  EXPECT_EQ(database.MaxConnections(), 500);
  EXPECT_TRUE(database.KeepConnection());

  // The name is checked first: without one, Open fails before any file is looked for.
  EXPECT_EQ(DatabaseErrorOf([&] { database.Open(); }), "Database name missing");
  database.SetDatabaseName("Files");
  const std::string missing = folder.File("none.rzd");
  database.SetDatabaseFileName(missing);
  EXPECT_EQ(DatabaseErrorOf([&] { database.Open(); }),
            "Database file '" + missing + "' does not exist");
  EXPECT_FALSE(database.Connected());

  // The missing file is still set, yet the open succeeds, since an in-process name skips the check
  // for the file.
  database.SetDatabaseName("MEMORY");
  database.Open();
  database.Open();  // nothing when connected
  // While connected, a new database or session name is refused, whereas a new file name closes the
  // connection. Setting the present value again does neither.
  EXPECT_EQ(DatabaseErrorOf([&] { database.SetDatabaseName("TEMP"); }), kOpenDatabase);
  EXPECT_EQ(DatabaseErrorOf([&] { database.SetSessionName("Other"); }), kOpenDatabase);
  database.SetDatabaseName("MEMORY");  // the same name is no change
  database.SetDatabaseFileName(missing);
  EXPECT_TRUE(database.Connected());  // unchanged
  database.SetDatabaseFileName(folder.File("other.rzd"));
  EXPECT_FALSE(database.Connected());

  database.Open();
  // No dataset is attached, so giving up the kept connection closes it at once.
  database.SetKeepConnection(false);
  EXPECT_FALSE(database.Connected());
}

TEST(DatabaseTest, ConnectedFromAResourceOpensWhenLoaded) {
  plat::TComponent form;
  form.BeginLoading();
  auto* database = new TRZDatabase(&form);
  database->SetDatabaseName("MEMORY");
  // During loading the request is only remembered, because other properties may still be on their
  // way; EndLoading then carries it out.
  database->SetConnected(true);
  EXPECT_FALSE(database->Connected());
  form.EndLoading();
  EXPECT_TRUE(database->Connected());
}

TEST(DatabaseTest, CreatesAndOpensADiskDatabase) {
  TempFolder folder;
  TRZDatabase database;
  database.SetDatabaseName("Disk");
  database.SetDatabaseFileName(folder.File("disk.rzd"));
  database.SetMaxConnections(5);
  // Creating the file leaves the component closed, hence the separate Open below.
  database.CreateDatabase();
  ASSERT_TRUE(std::filesystem::exists(folder.File("disk.rzd")));
  database.Open();
  EXPECT_TRUE(database.Connected());
  EXPECT_FALSE(database.TableExists("NOTHING"));
  EXPECT_EQ(DatabaseErrorOf([&] { database.CreateDatabase(); }), kOpenDatabase);
  database.Close();
  std::vector<std::string> names;
  // Listing tables works on a closed database and leaves it closed afterwards.
  database.GetTableNames(names);
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(database.Connected());
}

// On a full disk the rollback itself may fail; the transaction still
// ends, since its changes never reached the file but through the journal.
TEST(DatabaseTest, AFailedRollbackEndsTheTransaction) {
  // Refuses every file operation it is asked about and sets errno as a full disk would.
  struct DiskFull : plat::FileObserver {
    bool Allow(const plat::FileEvent&) override {
      errno = ENOSPC;
      return false;
    }
  } disk_full;
  // Both modes have to end the transaction, so the whole scenario runs once for each, with a new
  // folder and alias.
  for (const bool multi_user : {false, true}) {
    SCOPED_TRACE(multi_user ? "multi-user" : "single-user");
    TempFolder folder;
    TRZDatabase database;
    database.SetDatabaseName(multi_user ? "FullDiskShared" : "FullDisk");
    database.SetDatabaseFileName(folder.File("full.rzd"));
    database.SetMultiUser(multi_user);
    database.CreateDatabase();
    TRZTable table;
    table.SetDatabaseName(database.DatabaseName());
    table.SetTableName("T");
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.CreateTable();
    table.Open();
    database.StartTransaction();
    table.Append();
    table.FieldByName("ID")->SetAsInteger(1);
    table.Post();
    // The observer covers the rollback alone: the table, the transaction and the posted row are
    // made while files still work. It is removed before the checks, since the second transaction
    // needs the disk again.
    plat::SetFileObserver(&disk_full);
    const int32_t code = NativeErrorOf([&] { database.Rollback(); });
    plat::SetFileObserver(nullptr);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(database.InTransaction());
    // A second transaction that starts and rolls back normally shows that the failed one left
    // nothing behind. The count of 0 shows that the row with ID 1 is gone as well.
    database.StartTransaction();
    database.Rollback();
    EXPECT_EQ(table.RecordCount(), 0);
  }
}

// A successor under its own name while another process has the file open
// may be that process's restructure, closed between its copy and taking
// the table's name: opens leave it, and drop it once nobody else has the
// file.
TEST(DatabaseTest, OpensLeaveSuccessorsWhileAnotherProcessHasTheFile) {
  TempFolder folder;
  const std::string file = folder.File("shop.rzd");
  auto connect = [&](TRZDatabase& database, const std::string& alias) {
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(file);
    database.SetMultiUser(true);
  };
  // Two aliases on one file give this process two independent components, so one can close before
  // the other opens.
  TRZDatabase first;
  connect(first, "Restructuring");
  first.CreateDatabase();
  TRZDatabase second;
  connect(second, "Opening");
  {
    // Forked before this process opens the file, so that it shares none of
    // its connection.
    plat::ChildProcess other([&](plat::ChildProcess& self) {
      TRZDatabase database;
      connect(database, "Other");
      database.Open();
      // The parent waits for this signal, so the file is surely open in the child before the
      // parent goes on. The pause then holds it open until the parent ends the child.
      self.SignalReady();
      ::pause();
      return 0;
    });
    ASSERT_TRUE(other.WaitReady());
    first.Open();
    TRZTable successor;
    successor.SetDatabaseName("Restructuring");
    successor.SetTableName("~SHELF~123");
    successor.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    successor.CreateTable();
    // With the first component closed, the child is the only other holder of the file when the
    // second one opens.
    first.Close();
    second.Open();
    EXPECT_TRUE(second.TableExists("~SHELF~123"));
    second.Close();
  }
  // The child went with the block above. This open finds nobody else on the file and drops the
  // successor that the previous open had left.
  second.Open();
  EXPECT_FALSE(second.TableExists("~SHELF~123"));
  second.Close();
}

TEST(DatabaseTest, OneAliasOnTwoWindowsServesTheFirstJoined) {
  TempFolder folder;
  const std::string file = folder.File("shop.rzd");
  {
    // The block ends the creator before the windows' components come up, so it is no longer in the
    // session to interfere.
    TRZDatabase creator;
    creator.SetDatabaseName("Creator");
    creator.SetDatabaseFileName(file);
    creator.SetMaxConnections(5);
    creator.CreateDatabase();
  }
  plat::TComponent window1;
  plat::TComponent window2;
  for (plat::TComponent* window : {&window1, &window2}) {
    window->BeginLoading();
    auto* database = new TRZDatabase(window);
    // The aliases differ only in case and so count as the same name. While a window is loading,
    // the duplicate is accepted.
    database->SetDatabaseName(window == &window1 ? "Shop" : "SHOP");
    database->SetDatabaseFileName(file);
    window->EndLoading();
  }
  auto* first = static_cast<TRZDatabase*>(window1.Components(0));
  // Asking on behalf of the second window still yields the component that joined first, and the
  // request itself counts as one reference.
  TRZDatabase& found = GetDefaultSession().OpenDatabase("shop", &window2);
  EXPECT_EQ(&found, first);
  EXPECT_EQ(first->RefCount(), 1);

  // A dataset of the second window attached to the first window's component
  // closes with it.
  std::vector<std::string> log;
  FakeDataSet second_window_query(*first, "query", true, log);
  first->Close();
  EXPECT_EQ(log, std::vector<std::string>{"query"});
  EXPECT_EQ(first->DataSetCount(), 0);
  EXPECT_EQ(first->RefCount(), 0);

  // Outside a resource the alias is taken.
  TRZDatabase third;
  // The third component is closed itself; the message is about the alias, which another component
  // already holds.
  EXPECT_EQ(DatabaseErrorOf([&] { third.SetDatabaseName("shop"); }), kOpenDatabase);
}

// Covers the order of release and the end of the loop: queries leave before tables, and a round in
// which no set detaches must not repeat forever.
TEST(DatabaseTest, CloseReleasesQueriesFirstAndEndsWhenNothingDetaches) {
  TRZDatabase database;
  database.SetDatabaseName("MEMORY");
  database.Open();
  std::vector<std::string> log;
  FakeDataSet table1(database, "table1", false, log);
  FakeDataSet query1(database, "query1", true, log);
  FakeDataSet table2(database, "table2", false, log, /*sticks=*/true);
  FakeDataSet query2(database, "query2", true, log);
  database.Close();
  EXPECT_FALSE(database.Connected());
  // The queries leave in the order they were attached, which brings the count from 4 to 2. Then
  // table2 is asked and stays, so closing stops without asking table1.
  EXPECT_EQ(log, (std::vector<std::string>{"query1", "query2", "table2"}));
  EXPECT_EQ(database.DataSetCount(), 2);
  // Locals die in reverse order, so the database outlives both sets and would otherwise keep
  // references to dead objects.
  database.DetachDataSet(table1);
  database.DetachDataSet(table2);
}

TEST(DatabaseTest, SharedHandlesBorrowAndTheLenderClosesTheBorrowers) {
  TRZDatabase lender;
  TRZDatabase borrower;
  lender.SetHandleShared(true);
  borrower.SetHandleShared(true);
  lender.SetDatabaseName("MEMORY");
  // The different case is deliberate: the search for a handle to share has to match the names all
  // the same.
  borrower.SetDatabaseName("memory");
  lender.Open();
  borrower.Open();
  EXPECT_EQ(borrower.SessionObject(), lender.SessionObject());
  // The borrower has only a pointer to the lender's session object, so it must be disconnected
  // before that object goes.
  lender.Close();
  EXPECT_FALSE(borrower.Connected());
}

TEST(DatabaseTest, CompactionAndRepairRefuseAnOpenDatabase) {
  TRZDatabase database;
  database.SetDatabaseName("MEMORY");
  database.Open();
  std::string log;
  // All four operations have to refuse before touching anything, and the last check confirms that
  // the connection survived the refusals.
  EXPECT_EQ(DatabaseErrorOf([&] { database.CompactDatabase(); }), kOpenDatabase);
  EXPECT_EQ(DatabaseErrorOf([&] { database.RepairDatabase(log); }), kOpenDatabase);
  EXPECT_EQ(DatabaseErrorOf([&] { database.CompactDatabaseTo("x.tmp"); }), kOpenDatabase);
  EXPECT_EQ(DatabaseErrorOf([&] { database.RepairDatabaseTo("x.tmp", log); }), kOpenDatabase);
  EXPECT_TRUE(database.Connected());
}

// A file database that refuses every password but "right" with 30445 and
// reports the repair flag it is given.
struct LockedFileBehaviour {
  bool needs_repair = false;
  // Counts attempts, including those refused for their password.
  int32_t connects = 0;
};

class LockedFileDatabase : public TRZDatabaseData {
 public:
  LockedFileDatabase(std::string name, LockedFileBehaviour& behaviour)
      : TRZDatabaseData(std::move(name)), behaviour_(behaviour) {}
  void Connect(TRZBaseSession& session) override {
    // Counted before the password check, so that retries show up in the number.
    ++behaviour_.connects;
    auto& local = static_cast<TRZLocalSession&>(session);
    if (local.GetPassword().password != "right") throw ERZException(30445, "Wrong password");
    session.SetNeedsRepair(behaviour_.needs_repair);
    TRZDatabaseData::Connect(session);
  }
  TRZTableData& CreateTableData(TRZCursor& /*cursor*/) override {
    throw ERZException(30040, "Not implemented yet");
  }
  int32_t GetNextObjectId() override { return 1; }

 private:
  LockedFileBehaviour& behaviour_;
};

class LockedFileTest : public ::testing::Test {
 protected:
  LockedFileTest() {
    // The file must exist, because Open checks for it before connecting. Its content doesn't
    // matter: the fake never reads it.
    std::ofstream(folder_.File("locked.rzd")) << "x";
    // The factory holds a pointer to this fixture, so it must not stay in place after the test.
    SetDiskDatabaseFactory([this](const TRZLocalSession& session) {
      return std::make_unique<LockedFileDatabase>(session.DatabaseFileName(), behaviour_);
    });
    database_.SetDatabaseName("Locked");
    database_.SetDatabaseFileName(folder_.File("locked.rzd"));
  }
  ~LockedFileTest() override {
    // Closed while the fake still has its behaviour to refer to; then the real disk databases are
    // registered again for later tests.
    database_.Close();
    RegisterDiskDatabases();
  }

  TempFolder folder_;
  LockedFileBehaviour behaviour_;
  plat::HeadlessDialogs dialogs_;
  // Declared last and therefore destroyed first, while the dialogs, the behaviour and the folder
  // it may use are still there.
  TRZDatabase database_;
};

TEST_F(LockedFileTest, WrongPasswordIsAskedForUntilThePromptGivesUp) {
  // The first attempt is refused and the prompt answers "wrong"; the second is refused and the
  // prompt is cancelled. That makes two connects and two boxes, and the error of the last attempt
  // comes out.
  dialogs_.QueueInput("wrong");
  dialogs_.QueueInput(std::nullopt);
  EXPECT_EQ(NativeErrorOf([&] { database_.Open(); }), 30445);
  EXPECT_FALSE(database_.Connected());
  EXPECT_EQ(behaviour_.connects, 2);
  EXPECT_EQ(dialogs_.Boxes().size(), 2u);

  dialogs_.QueueInput("right");
  database_.Open();
  EXPECT_TRUE(database_.Connected());
  // The accepted answer stays in the component, so a later open needn't ask again.
  EXPECT_EQ(database_.Password(), "right");
}

TEST_F(LockedFileTest, PasswordEventThatKeepsThePasswordEndsTheRetries) {
  int32_t asked = 0;
  database_.OnPassword = [&](plat::TComponent*, bool& proceed) {
    ++asked;
    // The handler says yes without changing the password. A retry would meet the same refusal, so
    // the error is raised after a single question.
    proceed = true;
  };
  EXPECT_EQ(NativeErrorOf([&] { database_.Open(); }), 30445);
  EXPECT_EQ(asked, 1);
  database_.OnPassword = [&](plat::TComponent*, bool& proceed) {
    database_.SetPassword("right");
    proceed = true;
  };
  database_.Open();
  EXPECT_TRUE(database_.Connected());
}

TEST_F(LockedFileTest, RepairQuestion) {
  const std::string question =
      "Database file was not correctly closed last time. Do you want to repair it?";
  // The fake has no disk page manager and so passes for the current format, which leads to the
  // repair question and not to the conversion notice.
  behaviour_.needs_repair = true;
  // Setting the right password beforehand keeps password prompts out of the boxes counted below.
  database_.SetPassword("right");

  database_.SetSilentMode(true);
  database_.Open();
  EXPECT_TRUE(database_.Connected());
  EXPECT_TRUE(dialogs_.Boxes().empty());
  database_.Close();

  database_.SetSilentMode(false);
  dialogs_.QueueAnswer(plat::mrNo);
  database_.Open();
  EXPECT_TRUE(database_.Connected());
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{question});
  EXPECT_EQ(dialogs_.Boxes()[0].buttons, plat::mbYes | plat::mbNo);
  database_.Close();

  bool asked = false;
  // Becomes true only if the handler runs and finds repair preset to false. It leaves that value,
  // so no repair follows, and the box count stays at 1.
  database_.OnNeedRepair = [&](plat::TComponent*, bool& repair) { asked = !repair; };
  database_.Open();
  EXPECT_TRUE(asked);
  EXPECT_EQ(dialogs_.Boxes().size(), 1u);
  database_.Close();

  // A repair that cannot make its copy (this file's database makes no new
  // file) shows its log and the component opens the file as it is.
  database_.OnNeedRepair = nullptr;
  dialogs_.QueueAnswer(plat::mrYes);
  database_.Open();
  EXPECT_TRUE(database_.Connected());
  // The boxes so far are the question answered No, the question answered Yes, and the log of the
  // repair.
  ASSERT_EQ(dialogs_.Boxes().size(), 3u);
  EXPECT_TRUE(dialogs_.Texts()[2].starts_with("Create database error: '")) << dialogs_.Texts()[2];
}

}  // namespace
}  // namespace rz
