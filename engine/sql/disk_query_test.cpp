/*
 * Runs SQL statements against a real database file and checks the rows, the table list, the commit
 * count and the locks they leave. The fixture makes a new file in a temporary folder for each
 * test, and its helpers go through short-lived query and table components that find the open
 * database by its alias. Many tests call Reopen before the last check, so that what they compare
 * has come back from the file. Others make writes fail or end a process in mid-transaction to show
 * that a statement or transaction takes effect whole or not at all. Expected counts and sums
 * follow from the fixed pattern FillItems writes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "engine/storage/disk_table/disk_database.h"
#include "platform/data/numeric_fields.h"
#include "platform/data/variant_convert.h"

namespace rz {
namespace {

constexpr const char* kAlias = "SqlDiskShop";

// A fresh database file with ITEMS(ID primary key, NAME, PRICE) and
// RENTALS(ITEM_ID, DAYS), connected single-user or multi-user (the
// parameter); statements run through a query component on it.
class DiskQueryTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    folder_ = (std::filesystem::temp_directory_path() / "rz_disk_query_XXXXXX").string();
    // mkdtemp replaces the X characters inside folder_ itself, so file_ must be built after it.
    ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
    file_ = folder_ + "/dat_rent.abs";
    database_.SetDatabaseName(kAlias);
    database_.SetDatabaseFileName(file_);
    // Set before the file is created and opened, so both happen in the mode under test.
    database_.SetMultiUser(GetParam());
    database_.CreateDatabase();
    database_.Open();
    Create("ITEMS",
           {{"ID", plat::TFieldType::ftInteger, 0},
            {"NAME", plat::TFieldType::ftString, 20},
            {"PRICE", plat::TFieldType::ftInteger, 0}},
           "ID");
    Create("RENTALS",
           {{"ITEM_ID", plat::TFieldType::ftInteger, 0}, {"DAYS", plat::TFieldType::ftInteger, 0}},
           "");
  }
  void TearDown() override {
    database_.Close();
    // With an error_code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  struct Column {
    const char* name;
    plat::TFieldType type;
    int32_t size;
  };
  void Create(const std::string& name, const std::vector<Column>& columns,
              const std::string& primary_key) {
    TRZTable table;
    table.SetDatabaseName(kAlias);
    table.SetTableName(name);
    for (const Column& column : columns)
      table.FieldDefs().Add(column.name, column.type, column.size);
    if (!primary_key.empty()) table.IndexDefs().Add("PK_" + name, primary_key, plat::ixPrimary);
    table.CreateTable();
  }
  int32_t Exec(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName(kAlias);
    query.SetSQL(sql);
    query.ExecSQL();
    return query.RowsAffected();
  }
  // The rows of a SELECT, columns joined by "|".
  std::vector<std::string> Select(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName(kAlias);
    query.SetSQL(sql);
    query.Open();
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (int32_t i = 0; i < query.FieldCount(); ++i) {
        // A NULL field reads as empty text here, so a SUM over no rows shows as nothing after the
        // bar: "0|".
        row += (i == 0 ? "" : "|") + query.Fields()[i]->AsString();
      }
      rows.push_back(row);
    }
    return rows;
  }
  void Reopen() {
    database_.Close();
    database_.Open();
  }
  // The file header's count of commits.
  int32_t Commits() const {
    // Opens the file apart from the database component, so it sees what has been written to the
    // file and not changes a session still holds in memory.
    std::ifstream file(file_, std::ios::binary);
    file.seekg(38);
    uint8_t bytes[4] = {};
    file.read(reinterpret_cast<char*>(bytes), 4);
    // The low byte comes first: 2C 01 00 00 gives 300. The top byte is widened to unsigned before
    // the shift, since a value of 80 or more moved up 24 bits does not fit a signed int.
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
  }
  // Writes IDs 1 to count with NAME "n" plus ID mod 10 and PRICE ID mod 7, in one transaction.
  // Prices 1 to 6 and 0 add up to 21 per seven rows, so 20 rows sum to 42 + 21 = 63 and 50 rows to
  // 147 + 1 = 148.
  void FillItems(int32_t count) {
    database_.StartTransaction();
    TRZTable items;
    items.SetDatabaseName(kAlias);
    items.SetTableName("ITEMS");
    items.Open();
    for (int32_t id = 1; id <= count; ++id) {
      items.AppendRecord({plat::VarFromInt(id), plat::VarFromString("n" + std::to_string(id % 10)),
                          plat::VarFromInt(id % 7)});
    }
    items.Close();
    database_.Commit(true);
  }

  // Every kind of statement a transaction may run after its first change:
  // reads that sort, group or pick distinct rows build temporary indexes on
  // the way, and a refused DROP TABLE gives up its own work.
  void RunEveryStatementKind() {
    for (const char* sql : {
             "SELECT ID FROM ITEMS ORDER BY NAME",
             "SELECT ID FROM ITEMS ORDER BY PRICE DESC, NAME",
             "SELECT PRICE, COUNT(*) FROM ITEMS GROUP BY PRICE",
             "SELECT DISTINCT NAME FROM ITEMS",
             "SELECT TOP 2 NAME FROM ITEMS ORDER BY NAME",
             "SELECT NAME FROM ITEMS UNION SELECT NAME FROM ITEMS WHERE ID < 3",
             "SELECT NAME, DAYS FROM ITEMS, RENTALS WHERE ID = ITEM_ID ORDER BY DAYS",
             "SELECT ID FROM ITEMS WHERE PRICE IN (SELECT DISTINCT DAYS FROM RENTALS)",
             "SELECT COUNT(*), SUM(PRICE) FROM ITEMS WHERE PRICE = 1",
         }) {
      // The rows are not compared; the statement just has to run without throwing.
      Select(sql);
    }
    // The order matters: the INSERT fills RENTALS from ITEMS so that the DELETE has rows to find,
    // and TRUNCATE then leaves RENTALS empty. After FillItems(20) the UPDATE finds IDs 3 and 13,
    // so the sum of PRICE grows by 2.
    for (const char* sql : {
             "INSERT INTO RENTALS (ITEM_ID, DAYS) SELECT ID, PRICE FROM ITEMS ORDER BY NAME",
             "UPDATE ITEMS SET PRICE = PRICE + 1 WHERE NAME = 'n3'",
             "DELETE FROM RENTALS WHERE DAYS = 0",
             "TRUNCATE TABLE RENTALS",
         }) {
      Exec(sql);
    }
    // Both statements must be refused inside a transaction, and the sorted read after them shows
    // that the transaction can still be used.
    EXPECT_ANY_THROW(Exec("DROP TABLE RENTALS"));
    EXPECT_ANY_THROW(Exec("CREATE INDEX BY_PRICE ON ITEMS (PRICE)"));
    Select("SELECT ID FROM ITEMS ORDER BY NAME DESC");
  }

  std::string folder_;
  std::string file_;
  TRZDatabase database_;
};

INSTANTIATE_TEST_SUITE_P(Modes, DiskQueryTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MultiUser" : "SingleUser"; });

// The rows an opening reads are one move on the query's connection, also
// when its result is a copy: what their calculated fields read through the
// connection (the stock of each row of a list) keeps its read locks to the
// move's end instead of taking them row by row.
TEST_P(DiskQueryTest, TheRowsAnOpeningReadsAreOneSpanOfTheConnectionsReads) {
  Exec("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (1, 'a', 5)");
  // A cast to a reference throws std::bad_cast if the session's data is of another type, so the
  // test fails there rather than on a null pointer.
  auto& file = dynamic_cast<TRZDiskDatabaseData&>(*database_.SessionObject()->DatabaseData());
  const int32_t session_id = database_.SessionObject()->SessionId();
  for (const bool live : {true, false}) {
    TRZQuery query;
    query.SetDatabaseName(kAlias);
    query.SetRequestLive(live);
    query.SetSQL("SELECT ID FROM ITEMS");
    // The fields have no owner and are declared after the query, so they are destroyed before the
    // dataset they are attached to.
    plat::TIntegerField id(nullptr);
    id.SetFieldName("ID");
    id.SetDataSet(&query);
    plat::TIntegerField shown(nullptr);
    shown.SetFieldName("SHOWN");
    shown.SetFieldKind(plat::TFieldKind::fkCalculated);
    shown.SetDataSet(&query);
    std::vector<bool> in_span;
    // Runs while a row's calculated fields are worked out and notes whether the session is inside
    // a statement's reads at that moment.
    query.OnCalcFields = [&](plat::TDataSet*) {
      in_span.push_back(file.InStatementReads(session_id));
      shown.SetAsInteger(id.AsInteger());
    };
    query.Open();
    // Expects exactly one entry, for the single row: true in multi-user mode and false in
    // single-user mode.
    EXPECT_EQ(in_span, std::vector<bool>{GetParam()}) << (live ? "live" : "copied");
    EXPECT_FALSE(file.InStatementReads(session_id)) << "the span ends with the opening";
    query.Close();
  }
}

TEST_P(DiskQueryTest, UpdateAndDeleteInATransactionChangeTheRowsTheyFind) {
  FillItems(20);
  database_.StartTransaction();
  // PRICE is ID mod 7: 8 rows below 3, of which the three of PRICE 1
  // become 5, joining the three there were.
  EXPECT_EQ(Exec("UPDATE ITEMS SET PRICE = PRICE + 4 WHERE PRICE < 3"), 8);
  // The first UPDATE turned PRICE 1 into 5 for IDs 1, 8 and 15, which join 5, 12 and 19. The sum
  // goes from 63 to 63 + 8 * 4 = 95, and removing six rows of 5 leaves 65 in 14 rows.
  EXPECT_EQ(Exec("DELETE FROM ITEMS WHERE PRICE = 5"), 6);
  database_.Commit(true);
  EXPECT_EQ(Select("SELECT COUNT(*), SUM(PRICE) FROM ITEMS"), std::vector<std::string>{"14|65"});
}

TEST_P(DiskQueryTest, StatementsChangeTheFileAndQueriesReadIt) {
  EXPECT_EQ(Exec("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (1, 'bike', 30)"), 1);
  EXPECT_EQ(Exec("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (2, 'book', 5)"), 1);
  EXPECT_EQ(Exec("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (3, 'film', 10)"), 1);
  EXPECT_EQ(Exec("INSERT INTO RENTALS (ITEM_ID, DAYS) SELECT ID, PRICE FROM ITEMS"), 3);
  EXPECT_EQ(Exec("UPDATE RENTALS SET DAYS = DAYS + 1 WHERE ITEM_ID > 1"), 2);
  // The rental of item 2 stays behind without a partner. The join therefore gives two rows, while
  // RENTALS still counts three with 30 + 6 + 11 = 47 days.
  EXPECT_EQ(Exec("DELETE FROM ITEMS WHERE NAME = 'book'"), 1);
  const std::vector<std::string> joined = {"bike|30", "film|11"};
  const std::string join = "SELECT NAME, DAYS FROM ITEMS, RENTALS WHERE ID = ITEM_ID ORDER BY NAME";
  EXPECT_EQ(Select(join), joined);
  EXPECT_EQ(Select("SELECT COUNT(*), SUM(DAYS) FROM RENTALS"), std::vector<std::string>{"3|47"});
  Reopen();
  EXPECT_EQ(Select(join), joined);
  EXPECT_EQ(Select("SELECT ID FROM ITEMS WHERE ID >= 2"), std::vector<std::string>{"3"});
}

TEST_P(DiskQueryTest, DefinitionStatementsChangeTheFileCatalog) {
  Exec(
      "CREATE TABLE CUSTOMERS (ID AUTOINC(INTEGER), NAME VARCHAR(20) NOT NULL, "
      "PRIMARY KEY (ID))");
  Exec("INSERT INTO CUSTOMERS (NAME) VALUES ('somchai')");
  Exec("INSERT INTO CUSTOMERS (NAME) VALUES ('anong')");
  Exec("CREATE INDEX BY_NAME ON CUSTOMERS (NAME)");
  // Adds a column to a table that already has rows: somchai, who gets no PHONE later, reads back
  // with an empty one.
  Exec("ALTER TABLE CUSTOMERS ADD (PHONE VARCHAR(10))");
  Exec("UPDATE CUSTOMERS SET NAME = 'anongnart', PHONE = '02' WHERE ID = 2");
  Reopen();
  EXPECT_EQ(Select("SELECT ID, NAME, PHONE FROM CUSTOMERS WHERE NAME > 'a' ORDER BY NAME"),
            (std::vector<std::string>{"2|anongnart|02", "1|somchai|"}));
  Exec("RENAME TABLE CUSTOMERS TO MEMBERS");
  // Names the index by the table's new name, so the index must have followed the rename.
  Exec("DROP INDEX MEMBERS.BY_NAME");
  // Gives the ID of the autoincrement column explicitly, and the written value 3 is expected to be
  // kept.
  Exec("INSERT INTO MEMBERS (ID, NAME) VALUES (3, 'malee')");
  Reopen();
  EXPECT_EQ(Select("SELECT ID, NAME FROM MEMBERS ORDER BY ID"),
            (std::vector<std::string>{"1|somchai", "2|anongnart", "3|malee"}));
  Exec("DROP TABLE MEMBERS");
  Reopen();
  std::vector<std::string> names;
  database_.GetTableNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"ITEMS", "RENTALS"}));
}

// The second row breaks the primary key: the first row's change goes too.
TEST_P(DiskQueryTest, FailingMultiRowStatementChangesNothing) {
  FillItems(20);
  const int32_t before = Commits();
  EXPECT_ANY_THROW(Exec("UPDATE ITEMS SET ID = 1000 WHERE ID <= 5"));
  // ID + 18 turns 1 and 2 into 19 and 20, which exist, while 3 to 20 would land on free numbers.
  // The unchanged count of 20 and maximum of 20 show that none of those stayed.
  EXPECT_ANY_THROW(Exec("INSERT INTO ITEMS (ID, NAME, PRICE) SELECT ID + 18, NAME, 0 FROM ITEMS"));
  EXPECT_EQ(Commits(), before);
  Reopen();
  EXPECT_EQ(Select("SELECT COUNT(*), MIN(ID), MAX(ID), SUM(PRICE) FROM ITEMS"),
            std::vector<std::string>{"20|1|20|63"});
}

// A statement whose commit fails leaves nothing behind: no pages that the
// session's next commit would make durable, no write lock that keeps
// others out, and a record count that is the rows'.
TEST_P(DiskQueryTest, AStatementWhoseCommitFailsLeavesNothingBehind) {
  FillItems(20);
  const char* const statements[] = {
      "INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (100, 'x', 1)",
      "DELETE FROM ITEMS WHERE ID = 3",
      "UPDATE ITEMS SET PRICE = PRICE + 10 WHERE ID < 5",
  };
  auto& disk = dynamic_cast<TRZDiskDatabaseData&>(*database_.SessionObject()->DatabaseData());
  const int32_t session_id = database_.SessionObject()->SessionId();
  for (const char* sql : statements) {
    // Repeats the statement with one more write allowed before the failure, so the commit breaks
    // at a later point each time, until the statement gets through. The limit of 100 ends the test
    // if it never does.
    for (int32_t writes = 0;; ++writes) {
      SCOPED_TRACE(std::string(sql) + ", writes " + std::to_string(writes));
      ASSERT_LT(writes, 100);
      // Read again in each round, because a statement that finally succeeds changes the rows the
      // next one starts from.
      const std::vector<std::string> before = Select("SELECT COUNT(*), SUM(PRICE) FROM ITEMS");
      disk.DiskPageManager()->File().FailWritesAfter(writes);
      bool done = true;
      try {
        Exec(sql);
      } catch (const std::exception&) {
        done = false;
      }
      // Switches the failure off before the checks, as the INSERT below has to commit.
      disk.DiskPageManager()->File().FailWritesAfter(-1);
      if (done) break;
      EXPECT_FALSE(disk.DiskPageManager()->HasDirtyPages(session_id));
      // Locks are looked at in multi-user mode only.
      if (GetParam()) {
        EXPECT_FALSE(disk.LockManager()->HasLocks(session_id));
      }
      // A commit in the same session on another table: pages left over from the failed statement
      // would be written with it and show up in the comparison that follows.
      Exec("INSERT INTO RENTALS (ITEM_ID, DAYS) VALUES (1, 1)");
      EXPECT_EQ(Select("SELECT COUNT(*), SUM(PRICE) FROM ITEMS"), before);
      TRZTable items;
      items.SetDatabaseName(kAlias);
      items.SetTableName("ITEMS");
      items.Open();
      // The part of "20|63" before the bar is the number of rows COUNT(*) found; the table
      // component's own record count has to agree with it.
      EXPECT_EQ(std::to_string(items.RecordCount()), before[0].substr(0, before[0].find('|')));
      items.Close();
    }
  }
}

TEST_P(DiskQueryTest, MultiRowStatementCommitsOnce) {
  FillItems(1000);
  const struct {
    const char* sql;
    int32_t rows;
  } cases[] = {
      {"INSERT INTO RENTALS (ITEM_ID, DAYS) SELECT ID, PRICE FROM ITEMS", 1000},
      {"UPDATE RENTALS SET DAYS = DAYS + 1", 1000},
      {"DELETE FROM ITEMS", 1000},
  };
  // The order is needed: the INSERT reads ITEMS before the DELETE empties it. Each statement
  // touches 1000 rows and must raise the file's commit count by exactly one.
  for (const auto& c : cases) {
    const int32_t before = Commits();
    EXPECT_EQ(Exec(c.sql), c.rows) << c.sql;
    EXPECT_EQ(Commits(), before + 1) << c.sql;
  }
  Reopen();
  EXPECT_EQ(Select("SELECT COUNT(*) FROM ITEMS"), std::vector<std::string>{"0"});
  // The smallest PRICE copied was 0, for IDs divisible by 7, and the UPDATE made it 1.
  EXPECT_EQ(Select("SELECT COUNT(*), MIN(DAYS) FROM RENTALS"), std::vector<std::string>{"1000|1"});
}

TEST_P(DiskQueryTest, EveryStatementLeavesATransactionPrivateUntilCommit) {
  FillItems(20);
  Exec("INSERT INTO RENTALS (ITEM_ID, DAYS) VALUES (1, 4)");
  const std::vector<std::string> before = Select("SELECT COUNT(*), SUM(PRICE) FROM ITEMS");
  const std::string rentals = "SELECT COUNT(*), SUM(DAYS) FROM RENTALS";
  // Rollback comes first because it restores the starting rows, so the committing round begins
  // from the same state.
  for (const bool rollback : {true, false}) {
    database_.StartTransaction();
    Exec("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (21, 'new', 100)");
    RunEveryStatementKind();
    // Inside the transaction its own TRUNCATE is already visible, though nothing has been
    // committed.
    EXPECT_EQ(Select(rentals), std::vector<std::string>{"0|"});
    if (rollback) {
      database_.Rollback();
    } else {
      database_.Commit(true);
    }
    Reopen();
    if (rollback) {
      EXPECT_EQ(Select("SELECT COUNT(*), SUM(PRICE) FROM ITEMS"), before);
      EXPECT_EQ(Select(rentals), std::vector<std::string>{"1|4"});
    } else {
      // 63 from FillItems, 100 for the new row and 2 from the UPDATE of IDs 3 and 13 make 165.
      EXPECT_EQ(Select("SELECT COUNT(*), SUM(PRICE) FROM ITEMS"),
                std::vector<std::string>{"21|165"});
      EXPECT_EQ(Select(rentals), std::vector<std::string>{"0|"});
    }
  }
}

// A process killed before its Commit leaves the file as the last commit
// made it, whatever the transaction ran.
TEST_P(DiskQueryTest, EveryStatementOfAKilledTransactionLeavesTheFileAlone) {
  FillItems(20);
  const std::vector<std::string> before = Select("SELECT COUNT(*), SUM(PRICE) FROM ITEMS");
  // Closed before the fork so that parent and child do not share an open database; the child opens
  // its own.
  database_.Close();
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  // The child leaves through _exit, which runs no destructors and no TearDown: the transaction is
  // abandoned as it stands and the folder is not removed under the parent. Its failures do not
  // reach the parent's test result, so they travel in the exit code: 2 for an exception, 1 for a
  // failed expectation.
  if (child == 0) {
    try {
      database_.Open();
      database_.StartTransaction();
      Exec("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (21, 'new', 100)");
      RunEveryStatementKind();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Also fails if a signal ended the child, since WIFEXITED is false then.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  database_.Open();
  EXPECT_EQ(Select("SELECT COUNT(*), SUM(PRICE) FROM ITEMS"), before);
}

TEST_P(DiskQueryTest, DropTableAsTheFirstStatementAfterOpen) {
  FillItems(3);
  // Makes the DROP the first statement of a fresh opening, with no earlier read of ITEMS.
  Reopen();
  Exec("DROP TABLE ITEMS");
  Reopen();
  std::vector<std::string> names;
  database_.GetTableNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"RENTALS"});
}

// A drop is one commit: a write failing anywhere in it leaves the table
// whole, indexes and the primary key's refusal of a duplicate included,
// now and after reopening.
TEST_P(DiskQueryTest, DropTableIsAllOrNothing) {
  FillItems(50);
  Exec("CREATE INDEX BY_NAME ON ITEMS (NAME, PRICE)");
  // Of the IDs ending in 5, namely 5, 15, 25, 35 and 45, the prices are 5, 1, 4, 0 and 3, so one
  // row matches both columns of BY_NAME.
  const std::string by_name = "SELECT ID FROM ITEMS WHERE NAME = 'n5' AND PRICE = 5";
  bool dropped = false;
  // Allows one more write in each round until the drop succeeds, which tries a failure at
  // successive points of the drop.
  for (int32_t writes = 0; !dropped; ++writes) {
    ASSERT_LT(writes, 200);
    // Read first: a drop as the first statement after Open is tested above.
    EXPECT_EQ(Select(by_name), std::vector<std::string>{"5"});
    const int32_t before = Commits();
    // Fetched anew in each round because the passes below close and reopen the database.
    auto& file = dynamic_cast<TRZDiskDatabaseData&>(*database_.SessionObject()->DatabaseData())
                     .DiskPageManager()
                     ->File();
    file.FailWritesAfter(writes);
    try {
      Exec("DROP TABLE ITEMS");
      dropped = true;
    } catch (const std::exception&) {
    }
    file.FailWritesAfter(-1);
    EXPECT_EQ(Commits(), before + (dropped ? 1 : 0)) << writes;
    // The first pass checks the session that saw the failure, the second the reopened file. The
    // Reopen after the second pass also gives the next round a fresh start.
    for (int32_t pass = 0; pass < 2 && !dropped; ++pass) {
      SCOPED_TRACE("writes " + std::to_string(writes) + ", pass " + std::to_string(pass));
      EXPECT_EQ(Select("SELECT COUNT(*), SUM(PRICE) FROM ITEMS"),
                std::vector<std::string>{"50|148"});
      EXPECT_EQ(Select(by_name), std::vector<std::string>{"5"});
      // ID 5 is taken, so the INSERT must fail; if it went through, the primary key would have
      // been lost.
      EXPECT_ANY_THROW(Exec("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (5, 'again', 0)"));
      Reopen();
    }
  }
  Reopen();
  std::vector<std::string> names;
  database_.GetTableNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"RENTALS"});
}

// The INTO table goes to the database the statement names, whether the
// result is the base table itself (imported) or computed.
TEST_P(DiskQueryTest, SelectIntoANamedDatabaseCreatesTheTableThere) {
  TRZDatabase other;
  other.SetDatabaseName("SqlDiskOther");
  other.SetDatabaseFileName(folder_ + "/other.abs");
  other.CreateDatabase();
  other.Open();
  FillItems(3);
  Exec("SELECT * INTO SqlDiskOther.WHOLE FROM ITEMS");
  // The WHERE and UPPER make this the computed case, while SELECT * above takes the base table
  // whole.
  Exec("SELECT ID, UPPER(NAME) AS NAME INTO SqlDiskOther.PART FROM ITEMS WHERE ID > 1");
  std::vector<std::string> names;
  other.GetTableNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"WHOLE", "PART"}));
  // The same vector is passed again and must then hold just the first database's tables, so
  // neither INTO table was made there.
  database_.GetTableNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"ITEMS", "RENTALS"}));
  // Closed here because TearDown removes the folder that holds this file too.
  other.Close();
}

}  // namespace
}  // namespace rz
