/*
 * Runs CREATE, ALTER, DROP, TRUNCATE and RENAME statements as SQL text and compares what they
 * leave behind with fixed expectations. A DdlRunner bound to a database name executes the text and
 * reports the table's structure, its rows or an error code as plain strings and numbers. DdlTest
 * covers the in-memory and temporary databases, DdlOnFileTest a database file, and AlterTableTest
 * repeats the ALTER cases on three kinds of storage. The in-memory database outlives a single
 * test, so the fixtures using it must remove their tables, while the file-based ones work in a
 * folder of their own that is deleted afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/components/table_names_test_support.h"
#include "engine/sql/ddl_test_support.h"

namespace rz {
namespace {

using Lines = std::vector<std::string>;

// Every statement runs on the in-memory and on the temporary database.
class DdlTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The drops are unconditional because dropping a missing table is no error, as DropAndTruncate
  // requires. A test that creates a table under a new name must add it to this list, or the table
  // stays in the shared in-memory database and the next CREATE of it fails.
  void TearDown() override {
    for (const char* name : {"ddl_a", "ddl_b", "ddl_c", "ddl_e", "ddl_f", "ddl_g", "ddl_h"}) {
      db_.Exec(std::string("DROP TABLE ") + name);
    }
  }

  // TEMP tables hold query results and enforce no keys or bounds.
  bool EnforcesConstraints() const { return std::string(GetParam()) == "MEMORY"; }

  // GetParam() can be used in a member initializer because gtest sets the parameter before it
  // constructs the fixture.
  DdlRunner db_{GetParam()};
};

// Structure lists the columns in declared order and then the indexes, so one comparison covers
// types, sizes, defaults, bounds and keys.
TEST_P(DdlTest, CreateTableGivesTheDeclaredStructure) {
  struct Case {
    const char* sql;
    const char* table;
    Lines structure;
  };
  // The expected text is normalised: VARCHAR reads back as STRING, +10 as 10, and AUTOINCWORD
  // without an increment as INCREMENT 1. An index without a name gets one built from its columns,
  // so INDEX (b, a) becomes i$b$a, PRIMARY KEY (id) becomes C_PK$id and a UNIQUE column c becomes
  // C_Unique$c. Names given in the statement, such as ux and pk, stay as written. The comma before
  // INCREMENT is optional, and brackets allow a space in a column name.
  const Case cases[] = {
      {"CREATE TABLE ddl_a (id AUTOINC(INTEGER, INCREMENT 5), name VARCHAR(20) NOT NULL "
       "DEFAULT 'x', PRIMARY KEY (id))",
       "ddl_a",
       {"id AUTOINC INCREMENT 5", "name STRING(20) NOT NULL DEFAULT x",
        "INDEX C_PK$id (id) PRIMARY"}},
      {"CREATE TABLE IF NOT EXISTS ddl_b (a INTEGER DEFAULT -5 MINVALUE -10 MAXVALUE +10, "
       "b FLOAT DEFAULT -1.5, c LARGEINT UNIQUE NULL, d AUTOINC(SMALLINT INCREMENT -1), "
       "e AUTOINCWORD, f CHAR(3) BLOBBLOCKSIZE 512)",
       "ddl_b",
       {"a INTEGER DEFAULT -5 MIN -10 MAX 10", "b FLOAT DEFAULT -1.5", "c LARGEINT",
        "d AUTOINCSMALLINT INCREMENT -1", "e AUTOINCWORD INCREMENT 1", "f CHAR(3)",
        "INDEX C_Unique$c (c) UNIQUE"}},
      {"CREATE TABLE ddl_c (a CHAR(3), b INTEGER, [c d] DATE, UNIQUE INDEX ux (a DESC, b "
       "NOCASE), INDEX (b, a), PRIMARY KEY pk (a, b))",
       "ddl_c",
       {"a CHAR(3)", "b INTEGER", "c d DATE", "INDEX ux (a;b) UNIQUE DESC(a) NOCASE(b)",
        "INDEX i$b$a (b;a)", "INDEX pk (a;b) PRIMARY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    db_.Exec(c.sql);
    EXPECT_EQ(db_.Structure(c.table), c.structure);
  }
}

// ddl_e does not exist while these statements run, yet the syntax codes are expected. The syntax
// must therefore be judged before the table is looked up: DROP TABLE ddl_e alone would give 0, but
// DROP TABLE ddl_e CASCADE x must give 30246.
TEST_P(DdlTest, MalformedStatementsAreRefusedAndCreateNothing) {
  struct Case {
    const char* sql;
    int32_t code;
  };
  // The same mistake gives the same code in different statements. Words left over after a complete
  // CREATE TABLE, DROP TABLE or TRUNCATE give 30246, and UNIQUE without INDEX gives 30267 both
  // inside a column list and in CREATE UNIQUE. Callers can see these numbers, so a change in the
  // order of the parser's checks that yields another code shows up here.
  const Case cases[] = {
      {"CREATE TABLE", 30249},
      {"CREATE TABLE IF EXISTS ddl_e (a INTEGER)", 30486},
      {"CREATE TABLE IF NOT ddl_e (a INTEGER)", 30487},
      {"CREATE TABLE (a INTEGER)", 30230},
      {"CREATE TABLE ddl_e a INTEGER", 30226},
      {"CREATE TABLE ddl_e (1 INTEGER)", 30227},
      {"CREATE TABLE ddl_e (a, b INTEGER)", 30228},
      {"CREATE TABLE ddl_e (a FOO)", 30232},
      {"CREATE TABLE ddl_e (a VARCHAR)", 30233},
      {"CREATE TABLE ddl_e (a VARCHAR(x))", 30235},
      {"CREATE TABLE ddl_e (a VARCHAR(5 6))", 30236},
      {"CREATE TABLE ddl_e (a INTEGER(4))", 30229},
      // A misspelt constraint is an error, not a column without it.
      {"CREATE TABLE ddl_e (a INTEGER UNIQE)", 30229},
      {"CREATE TABLE ddl_e (a INTEGER 'text')", 30229},
      {"CREATE TABLE ddl_e (a INTEGER NOT NUL)", 2011},
      {"CREATE TABLE ddl_e (a INTEGER NOT DEFAULT)", 2011},
      {"CREATE TABLE ddl_e (a INTEGER DEFAULT 1 DEFAULT 2)", 30299},
      {"CREATE TABLE ddl_e (a INTEGER DEFAULT ,)", 30294},
      {"CREATE TABLE ddl_e (a INTEGER MINVALUE 'low')", 30294},
      {"CREATE TABLE ddl_e (a AUTOINC(INCREMENT x))", 30292},
      {"CREATE TABLE ddl_e (a BLOB BLOBCOMPRESSIONMODE 300)", 30291},
      {"CREATE TABLE ddl_e (a BLOB BLOBBLOCKSIZE -1)", 30291},
      {"CREATE TABLE ddl_e (a AUTOINC(FLOAT))", 30295},
      {"CREATE TABLE ddl_e (a AUTOINC(STEP 2))", 30294},
      {"CREATE TABLE ddl_e (a AUTOINCWORD(INTEGER))", 30294},
      {"CREATE TABLE ddl_e (a INTEGER) x", 30246},
      {"CREATE TABLE ddl_e (a INTEGER, UNIQUE (a))", 30267},
      {"CREATE TABLE ddl_e (a INTEGER, UNIQUE KEY (a))", 30268},
      {"CREATE TABLE ddl_e (a INTEGER, INDEX ,)", 30269},
      {"CREATE TABLE ddl_e (a INTEGER, PRIMARY KEY (1))", 30274},
      {"CREATE TABLE ddl_e (a INTEGER, PRIMARY KEY (a) b)", 30229},
      {"CREATE TABLE ddl_e (a BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 0)", 30248},
      {"CREATE TABLE ddl_e (a VARCHAR(0))", 30248},
      {"DROP TABLE", 30251},
      {"DROP TABLE IF ddl_e", 30485},
      {"DROP TABLE ddl_e CASCADE x", 30246},
      {"TRUNCATE", 30490},
      {"TRUNCATE TABLE ddl_e a b", 30246},
      {"CREATE INDEX", 30266},
      {"CREATE UNIQUE ix ON ddl_e (a)", 30267},
      {"CREATE UNIQUE KEY ix ON ddl_e (a)", 30268},
      {"CREATE INDEX (a)", 30269},
      {"CREATE INDEX ix ddl_e (a)", 30271},
      {"CREATE INDEX ix FROM ddl_e (a)", 30270},
      {"CREATE INDEX ix ON ddl_e a", 30273},
      {"CREATE INDEX ix ON ddl_e (a PASSWORD x)", 30275},
      {"CREATE INDEX ix ON ddl_e (a PASSWORD 'p' b)", 30276},
      {"DROP INDEX", 30278},
      {"DROP INDEX ddl_e", 30279},
      {"DROP INDEX ddl_e ix", 30280},
      {"DROP INDEX ddl_e.", 30281},
      {"ALTER TABLE", 30261},
      {"ALTER TABLE ddl_e", 30161},
      {"ALTER TABLE ddl_e CHANGE (a INTEGER)", 30253},
      {"ALTER TABLE ddl_e SELECT (a INTEGER)", 30252},
      {"ALTER TABLE ddl_e ADD a INTEGER", 30226},
      {"ALTER TABLE ddl_e DROP COLUMN", 30161},
      {"ALTER TABLE ddl_e DROP (a b)", 10407},
      {"ALTER TABLE ddl_e RENAME a b", 30352},
      {"RENAME", 30354},
      {"RENAME TABLE ddl_f ddl_e", 30355},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db_.ErrorOf(c.sql), c.code);
    // Checked after each statement, so a half-finished CREATE is pinned to the statement that
    // caused it and cannot disturb the cases after it.
    EXPECT_FALSE(db_.Exists("ddl_e"));
  }
}

// Without IF NOT EXISTS a second CREATE fails with 30247. With it the statement succeeds but does
// nothing: column z does not appear, and the old columns and the row remain.
TEST_P(DdlTest, AnExistingTableIsNeverReplaced) {
  db_.Exec("CREATE TABLE ddl_f (a INTEGER, b VARCHAR(5))");
  db_.Exec("INSERT INTO ddl_f VALUES (1, 'kept')");
  EXPECT_EQ(db_.ErrorOf("CREATE TABLE ddl_f (z INTEGER)"), 30247);
  db_.Exec("CREATE TABLE IF NOT EXISTS ddl_f (z INTEGER)");
  // The extra parentheses around Lines{...} are needed because the preprocessor would otherwise
  // take the comma between the braces as separating macro arguments. A list with one element does
  // without them.
  EXPECT_EQ(db_.Structure("ddl_f"), (Lines{"a INTEGER", "b STRING(5)"}));
  EXPECT_EQ(db_.Rows("SELECT a, b FROM ddl_f"), Lines{"1|kept"});
}

TEST_P(DdlTest, DefaultsAndBoundsTakeSignedNumbers) {
  db_.Exec("CREATE TABLE ddl_g (k INTEGER, a INTEGER DEFAULT -5 MINVALUE -10 MAXVALUE 10)");
  db_.Exec("INSERT INTO ddl_g (k) VALUES (1)");
  // The bounds are inclusive: -10 equals MINVALUE and is accepted, while -11 and 11 below lie just
  // outside the range.
  db_.Exec("INSERT INTO ddl_g (k, a) VALUES (2, -10)");
  if (EnforcesConstraints()) {
    EXPECT_EQ(db_.ErrorOf("INSERT INTO ddl_g (k, a) VALUES (3, -11)"), -1);
    EXPECT_EQ(db_.ErrorOf("INSERT INTO ddl_g (k, a) VALUES (4, 11)"), -1);
  }
  // Row 1 leaves out a and takes the default -5. The same two rows are expected on both databases,
  // because the out-of-range inserts are refused on one and not attempted on the other.
  EXPECT_EQ(db_.Rows("SELECT k, a FROM ddl_g ORDER BY k"), (Lines{"1|-5", "2|-10"}));
}

TEST_P(DdlTest, AutoincrementAndKeysWork) {
  db_.Exec(
      "CREATE TABLE ddl_h (id AUTOINC(INTEGER, INCREMENT 5), name VARCHAR(20) NOT NULL "
      "DEFAULT 'x', PRIMARY KEY (id))");
  db_.Exec("INSERT INTO ddl_h (name) VALUES ('a')");
  db_.Exec("INSERT INTO ddl_h (name) VALUES ('b')");
  const Lines rows = db_.Rows("SELECT id, name FROM ddl_h ORDER BY id");
  ASSERT_EQ(rows.size(), 2u);
  // std::stoi stops at the first character that is not a digit, so it reads the id from a row such
  // as "6|b" and ignores the name. Only the distance between ids is compared, which leaves the
  // starting number open.
  EXPECT_EQ(std::stoi(rows[1]) - std::stoi(rows[0]), 5);
  // An explicit NULL is refused and not replaced by DEFAULT 'x'. This holds for both databases,
  // unlike the key check at the end.
  EXPECT_NE(db_.ErrorOf("INSERT INTO ddl_h (name) VALUES (NULL)"), 0);
  // A restructure keeps every row's number, and the counter goes on.
  db_.Exec("ALTER TABLE ddl_h ADD (note VARCHAR(10))");
  db_.Exec("INSERT INTO ddl_h (name) VALUES ('c')");
  const Lines altered = db_.Rows("SELECT id, name FROM ddl_h ORDER BY id");
  ASSERT_EQ(altered.size(), 3u);
  EXPECT_EQ(altered[0], rows[0]);
  EXPECT_EQ(altered[1], rows[1]);
  // The refused NULL insert lies between these two rows, so a distance of exactly 5 also means
  // that a failed insert uses up no number.
  EXPECT_EQ(std::stoi(altered[2]) - std::stoi(rows[1]), 5);
  if (EnforcesConstraints()) {
    // Takes the text before the first '|', which is the id of the first row, so that the next
    // insert repeats an existing key.
    const std::string id = rows[0].substr(0, rows[0].find('|'));
    EXPECT_EQ(db_.ErrorOf("INSERT INTO ddl_h (id, name) VALUES (" + id + ", 'dup')"), -1);
  }
}

// TRUNCATE must empty the rows and the primary key index but keep the definition. Inserting 1
// again afterwards would fail on the in-memory database if the old key were still in the index.
TEST_P(DdlTest, DropAndTruncate) {
  // A missing table is no error, with or without IF EXISTS.
  EXPECT_EQ(db_.ErrorOf("DROP TABLE ddl_none"), 0);
  EXPECT_EQ(db_.ErrorOf("DROP TABLE IF EXISTS ddl_none"), 0);
  EXPECT_EQ(db_.ErrorOf("TRUNCATE ddl_none"), 0);
  db_.Exec("CREATE TABLE ddl_a (a INTEGER, PRIMARY KEY (a))");
  db_.Exec("INSERT INTO ddl_a VALUES (1)");
  db_.Exec("INSERT INTO ddl_a VALUES (2)");
  db_.Exec("TRUNCATE TABLE ddl_a");
  EXPECT_EQ(db_.Rows("SELECT a FROM ddl_a"), Lines{});
  EXPECT_EQ(db_.Structure("ddl_a"), (Lines{"a INTEGER", "INDEX C_PK$a (a) PRIMARY"}));
  db_.Exec("INSERT INTO ddl_a VALUES (1)");
  db_.Exec("DROP TABLE IF EXISTS ddl_a CASCADE");
  EXPECT_FALSE(db_.Exists("ddl_a"));
}

TEST_P(DdlTest, CreateAndDropIndex) {
  db_.Exec("CREATE TABLE ddl_b (a INTEGER, b VARCHAR(5))");
  db_.Exec("INSERT INTO ddl_b VALUES (1, 'x')");
  db_.Exec("CREATE UNIQUE INDEX ix ON ddl_b (a DESC, b NOCASE)");
  db_.Exec("CREATE INDEX iy ON ddl_b (b PASSWORD 'unused')");
  EXPECT_EQ(db_.Structure("ddl_b"),
            (Lines{"a INTEGER", "b STRING(5)", "INDEX ix (a;b) UNIQUE DESC(a) NOCASE(b)",
                   "INDEX iy (b)"}));
  if (EnforcesConstraints()) {
    // Differs from the stored (1, 'x') only in case, and NOCASE on b makes the two equal for the
    // unique index. TEMP skips this insert, since there it would add a row and upset the final
    // comparison.
    EXPECT_EQ(db_.ErrorOf("INSERT INTO ddl_b VALUES (1, 'X')"), -1);
  }
  db_.Exec("DROP INDEX ddl_b.ix");
  db_.Exec("DROP INDEX ddl_b.iy PASSWORD 'unused'");
  EXPECT_EQ(db_.Structure("ddl_b"), (Lines{"a INTEGER", "b STRING(5)"}));
  // The row refused above must now go in, which shows that the index is really gone and not just
  // missing from the structure listing.
  db_.Exec("INSERT INTO ddl_b VALUES (1, 'X')");
  // The expected order puts x before X, which is not byte order, where 'X' (0x58) comes before 'x'
  // (0x78).
  EXPECT_EQ(db_.Rows("SELECT a, b FROM ddl_b ORDER BY b"), (Lines{"1|x", "1|X"}));
}

// The steps build on each other: each one starts from the table the previous one left, so they
// cannot be reordered or removed alone.
TEST_P(DdlTest, AlterTableChangesColumnsAndKeepsTheRows) {
  db_.Exec("CREATE TABLE ddl_a (id INTEGER, name VARCHAR(10), old INTEGER, PRIMARY KEY (id))");
  db_.Exec("INSERT INTO ddl_a VALUES (1, 'one', 10)");
  db_.Exec("INSERT INTO ddl_a VALUES (2, 'two', 20)");
  struct Step {
    const char* sql;
    Lines structure;
    Lines rows;
  };
  // IF NOT EXISTS skips a column that is already there, so name stays STRING(10) and does not
  // become 99 wide. Index iq is dropped before column qty because dropping an indexed column is
  // refused, as FailedAlterLeavesTheTableAsItWas shows. A renamed column keeps its size and NOT
  // NULL, and an added column without a default reads NULL in the old rows.
  const Step steps[] = {
      // Rows copied over take the new column's default.
      {"ALTER TABLE ddl_a ADD (qty INTEGER DEFAULT 7, IF NOT EXISTS name VARCHAR(99), "
       "INDEX iq (qty))",
       {"id INTEGER", "name STRING(10)", "old INTEGER", "qty INTEGER DEFAULT 7",
        "INDEX C_PK$id (id) PRIMARY", "INDEX iq (qty)"},
       {"1|one|10|7", "2|two|20|7"}},
      {"ALTER TABLE ddl_a MODIFY (name VARCHAR(30) NOT NULL, old LARGEINT)",
       {"id INTEGER", "name STRING(30) NOT NULL", "old LARGEINT", "qty INTEGER DEFAULT 7",
        "INDEX C_PK$id (id) PRIMARY", "INDEX iq (qty)"},
       {"1|one|10|7", "2|two|20|7"}},
      {"DROP INDEX ddl_a.iq",
       {"id INTEGER", "name STRING(30) NOT NULL", "old LARGEINT", "qty INTEGER DEFAULT 7",
        "INDEX C_PK$id (id) PRIMARY"},
       {"1|one|10|7", "2|two|20|7"}},
      // DROP a, b drops both columns: only COLUMN or "(" introduces the list.
      {"ALTER TABLE ddl_a DROP old, qty",
       {"id INTEGER", "name STRING(30) NOT NULL", "INDEX C_PK$id (id) PRIMARY"},
       {"1|one", "2|two"}},
      {"ALTER TABLE ddl_a RENAME COLUMN name TO title",
       {"id INTEGER", "title STRING(30) NOT NULL", "INDEX C_PK$id (id) PRIMARY"},
       {"1|one", "2|two"}},
      {"ALTER TABLE ddl_a ADD (extra CHAR(2))",
       {"id INTEGER", "title STRING(30) NOT NULL", "extra CHAR(2)", "INDEX C_PK$id (id) PRIMARY"},
       {"1|one|NULL", "2|two|NULL"}},
      {"ALTER TABLE ddl_a DROP (extra)",
       {"id INTEGER", "title STRING(30) NOT NULL", "INDEX C_PK$id (id) PRIMARY"},
       {"1|one", "2|two"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.sql);
    db_.Exec(step.sql);
    EXPECT_EQ(db_.Structure("ddl_a"), step.structure);
    EXPECT_EQ(db_.Rows("SELECT * FROM ddl_a ORDER BY id"), step.rows);
  }
  // Adding a column that exists, or modifying, dropping or renaming one that does not, gives 30265
  // and must leave the rows untouched. By now name is called title, so title is the duplicate.
  for (const char* sql :
       {"ALTER TABLE ddl_a ADD (title INTEGER)", "ALTER TABLE ddl_a MODIFY (nothing INTEGER)",
        "ALTER TABLE ddl_a DROP COLUMN nothing", "ALTER TABLE ddl_a RENAME nothing TO something"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(db_.ErrorOf(sql), 30265);
    EXPECT_EQ(db_.Rows("SELECT * FROM ddl_a ORDER BY id"), (Lines{"1|one", "2|two"}));
  }
  // Only the wording of the message is checked here. That this statement fails at all is already
  // required by the loop above.
  try {
    db_.Exec("ALTER TABLE ddl_a ADD (title INTEGER)");
  } catch (const ERZException& e) {
    EXPECT_NE(e.Message().find("Field by name 'title' already exists"), std::string::npos)
        << e.Message();
  }
}

TEST_P(DdlTest, FailedAlterLeavesTheTableAsItWas) {
  db_.Exec("CREATE TABLE ddl_a (id INTEGER, name VARCHAR(10), INDEX iname (name))");
  db_.Exec("INSERT INTO ddl_a VALUES (1, 'same')");
  db_.Exec("INSERT INTO ddl_a VALUES (2, 'same')");
  // Fails because index iname still uses the column.
  std::vector<const char*> failing = {"ALTER TABLE ddl_a DROP COLUMN name"};
  // Both rows hold 'same', so the unique index cannot be built. The statement also adds column n,
  // which must not remain when the index fails. TEMP does not enforce uniqueness, so this case is
  // left out there.
  if (EnforcesConstraints())
    failing.push_back("ALTER TABLE ddl_a ADD (n INTEGER, UNIQUE INDEX (name))");
  for (const char* sql : failing) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(db_.ErrorOf(sql), 30265);
    EXPECT_EQ(db_.Structure("ddl_a"),
              (Lines{"id INTEGER", "name STRING(10)", "INDEX iname (name)"}));
    EXPECT_EQ(db_.Rows("SELECT * FROM ddl_a ORDER BY id"), (Lines{"1|same", "2|same"}));
  }
}

// The rows and the key must survive two renames, one through ALTER TABLE and one through RENAME
// TABLE. The key's name is built from the column and not from the table, so it stays C_PK$id.
TEST_P(DdlTest, RenameTableKeepsTheRows) {
  db_.Exec("CREATE TABLE ddl_a (id INTEGER, PRIMARY KEY (id))");
  db_.Exec("INSERT INTO ddl_a VALUES (1)");
  db_.Exec("ALTER TABLE ddl_a RENAME TO ddl_b");
  db_.Exec("RENAME TABLE ddl_b TO ddl_c");
  EXPECT_FALSE(db_.Exists("ddl_a"));
  EXPECT_FALSE(db_.Exists("ddl_b"));
  EXPECT_EQ(db_.Structure("ddl_c"), (Lines{"id INTEGER", "INDEX C_PK$id (id) PRIMARY"}));
  EXPECT_EQ(db_.Rows("SELECT id FROM ddl_c"), Lines{"1"});
  // Unlike DROP and TRUNCATE, renaming a missing table is an error.
  EXPECT_EQ(db_.ErrorOf("RENAME ddl_none TO ddl_a"), 30265);
}

// Each string serves both as the database name given to DdlRunner and as the value
// EnforcesConstraints compares, so a change here must be made there too.
INSTANTIATE_TEST_SUITE_P(Databases, DdlTest, ::testing::Values("MEMORY", "TEMP"));

// The statements on a database file: through the query's own database and
// through a file named before the table.
class DdlOnFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart, and the counter does the
    // same for the tests within one process.
    folder_ = std::filesystem::temp_directory_path() /
              ("rz_ddl_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    std::filesystem::create_directories(folder_);
    // Must equal the name given to db_, which is constructed before SetUp runs and finds this
    // database by that name.
    database_.SetDatabaseName("DdlDisk");
    database_.SetDatabaseFileName(File());
    database_.CreateDatabase();
    database_.Open();
  }
  void TearDown() override {
    // The database is closed first so that its file is no longer in use when the folder is
    // removed.
    database_.Close();
    std::filesystem::remove_all(folder_);
  }
  std::string File() const { return (folder_ / "ddl.abs").string(); }

  // Static because gtest creates a new fixture object for each test, and a plain member would
  // start again from 0.
  static inline int count_ = 0;
  std::filesystem::path folder_;
  TRZDatabase database_;
  DdlRunner db_{"DdlDisk"};
  DdlRunner memory_{"MEMORY"};
};

TEST_F(DdlOnFileTest, TablesAreDefinedAndChangedInTheFile) {
  db_.Exec("CREATE TABLE t (id INTEGER, name VARCHAR(10) NOT NULL, PRIMARY KEY (id))");
  db_.Exec("INSERT INTO t (id, name) VALUES (1, 'one')");
  db_.Exec("ALTER TABLE t ADD (qty FLOAT, INDEX (name))");
  db_.Exec("CREATE INDEX iq ON t (qty DESC)");
  EXPECT_EQ(db_.Structure("t"), (Lines{"id INTEGER", "name STRING(10) NOT NULL", "qty FLOAT",
                                       "INDEX C_PK$id (id) PRIMARY", "INDEX i$name (name)",
                                       "INDEX iq (qty) DESC(qty)"}));
  EXPECT_EQ(db_.Rows("SELECT name, qty FROM t"), Lines{"one|NULL"});
  // A query on another database reaches the file named before the table.
  const std::string file = "'" + File() + "'";
  // The quoted file name before the table overrides the query's own database, so u must appear in
  // the file and not in memory. RENAME gives only the new table name after TO, and v stays in the
  // same file, where the next DROP looks for it.
  memory_.Exec("CREATE TABLE " + file + ".u (a INTEGER)");
  EXPECT_FALSE(memory_.Exists("u"));
  EXPECT_TRUE(db_.Exists("u"));
  memory_.Exec("RENAME TABLE " + file + ".u TO v");
  memory_.Exec("DROP TABLE " + file + ".v");
  EXPECT_FALSE(db_.Exists("u"));
  EXPECT_FALSE(db_.Exists("v"));
  db_.Exec("TRUNCATE TABLE t");
  EXPECT_EQ(db_.Rows("SELECT name FROM t"), Lines{});
  db_.Exec("DROP TABLE t");
  EXPECT_FALSE(db_.Exists("t"));
}

// ALTER TABLE on the in-memory database, on a file and on a file shared
// with other processes: each keeps counters and constraints its own way.
enum class Store { kMemory, kFile, kSharedFile };

class AlterTableTest : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    // This store leaves alias_ at "MEMORY" and folder_ empty, and TearDown relies on the empty
    // folder_ to skip the removal.
    if (GetParam() == Store::kMemory) {
      // The in-memory database is the process's: only this test's tables go.
      before_ = TableNames();
      return;
    }
    folder_ = std::filesystem::temp_directory_path() /
              ("rz_alter_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    std::filesystem::create_directories(folder_);
    alias_ = "AlterDisk";
    database_.SetDatabaseName(alias_);
    database_.SetDatabaseFileName((folder_ / "alter.abs").string());
    // Set before the database is created and opened. It is the one setting in which the two file
    // stores differ.
    database_.SetMultiUser(GetParam() == Store::kSharedFile);
    database_.SetSilentMode(true);
    database_.CreateDatabase();
    database_.Open();
  }
  void TearDown() override {
    // TableNames returns a copy, so tables can be dropped while the loop runs. For the file stores
    // before_ is empty and the loop drops each table found. The drops reach the tables through
    // alias_, so they come before Close.
    for (const std::string& name : TableNames()) {
      if (std::find(before_.begin(), before_.end(), name) == before_.end()) Drop(name);
    }
    database_.Close();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  DdlRunner Db() const { return DdlRunner(alias_); }
  // Deletes through TRZTable and not through a DROP TABLE statement, so cleaning up does not
  // depend on the SQL parser.
  void Drop(const std::string& name) {
    TRZTable table;
    table.SetDatabaseName(alias_);
    table.SetTableName(name);
    table.DeleteTable();
  }
  std::vector<std::string> TableNames() { return TableNamesOf(alias_); }
  // The message of the error the statement raises; empty when it runs.
  std::string MessageOf(const std::string& sql) {
    try {
      Db().Exec(sql);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  static inline int count_ = 0;
  std::filesystem::path folder_;
  std::string alias_ = "MEMORY";
  std::vector<std::string> before_;
  TRZDatabase database_;
};

// The shop finds rentals and invoices by their numbers: a number handed
// out once is never handed out again, also after its row was deleted and
// the table altered.
TEST_P(AlterTableTest, NoNumberIsHandedOutTwice) {
  DdlRunner db = Db();
  // Ten inserts take 1 to 10, and 'gone' takes 11 although only 1 to 5 are left. After 11 is
  // deleted too, the highest number in the table is 5. A counter rebuilt from the rows during
  // ALTER would hand out 6 next, but 12 and then 13 are expected, so each ALTER has to carry the
  // counter itself over.
  db.Exec("CREATE TABLE rent (auto AUTOINC, title VARCHAR(20), PRIMARY KEY (auto))");
  for (int32_t i = 1; i <= 10; ++i) db.Exec("INSERT INTO rent (title) VALUES ('book')");
  db.Exec("DELETE FROM rent WHERE auto > 5");
  db.Exec("INSERT INTO rent (title) VALUES ('gone')");
  EXPECT_EQ(db.Rows("SELECT MAX(auto) FROM rent"), Lines{"11"});
  db.Exec("DELETE FROM rent WHERE auto = 11");
  db.Exec("ALTER TABLE rent ADD (note VARCHAR(10))");
  db.Exec("INSERT INTO rent (title) VALUES ('after add')");
  db.Exec("ALTER TABLE rent MODIFY (note VARCHAR(30))");
  db.Exec("INSERT INTO rent (title) VALUES ('after modify')");
  EXPECT_EQ(db.Rows("SELECT auto, title FROM rent WHERE auto > 5 ORDER BY auto"),
            (Lines{"12|after add", "13|after modify"}));
}

// A violated bound names its constraint after the table, however often
// the table was altered.
TEST_P(AlterTableTest, ConstraintsKeepTheTablesName) {
  DdlRunner db = Db();
  db.Exec("CREATE TABLE stock (id INTEGER, qty INTEGER MINVALUE 0, PRIMARY KEY (id))");
  const std::string expected =
      "Constraint '$C_Check$stock$qty' violated. Value in field 'qty' cannot be lower than '0'";
  // The empty first entry checks the message before the table is altered. After the ADD the table
  // has three columns while the insert gives two values, so a short value list must still get as
  // far as the bound check.
  for (const char* alter :
       {"", "ALTER TABLE stock ADD (note VARCHAR(10))", "ALTER TABLE stock DROP note"}) {
    SCOPED_TRACE(alter);
    if (*alter != 0) db.Exec(alter);
    // The text after << is evaluated only when the check fails, so the insert normally runs once
    // per step.
    EXPECT_NE(MessageOf("INSERT INTO stock VALUES (1, -1)").find(expected), std::string::npos)
        << MessageOf("INSERT INTO stock VALUES (1, -1)");
  }
}

// Table names reach 255 characters: an ALTER works whatever their length,
// and one that fails leaves no other table behind.
TEST_P(AlterTableTest, LongTableNamesAreAltered) {
  DdlRunner db = Db();
  // 255 is the longest name allowed and 248 leaves room for only seven more characters, so an
  // ALTER that needed a longer working name derived from this one would fail here.
  for (const size_t length : {200u, 248u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'M');
    db.Exec("CREATE TABLE " + name + " (id INTEGER, title VARCHAR(10), PRIMARY KEY (id))");
    db.Exec("INSERT INTO " + name + " VALUES (1, 'same')");
    db.Exec("INSERT INTO " + name + " VALUES (2, 'same')");
    // Fails on the two equal titles. The count after it shows that just this table was added to
    // those present at the start, and the next ALTER shows that the table is still usable.
    EXPECT_FALSE(MessageOf("ALTER TABLE " + name + " ADD (UNIQUE INDEX (title))").empty());
    EXPECT_EQ(TableNames().size(), before_.size() + 1);
    EXPECT_EQ(MessageOf("ALTER TABLE " + name + " ADD (note VARCHAR(10))"), "");
    EXPECT_EQ(db.Rows("SELECT * FROM " + name + " ORDER BY id"),
              (Lines{"1|same|NULL", "2|same|NULL"}));
    EXPECT_EQ(TableNames().size(), before_.size() + 1);
    // Dropped inside the loop because the count for the next length again expects exactly one
    // table more than before_.
    Drop(name);
  }
}

// Text given as UTF-8 is cut to its column between characters, never
// inside one; single-byte text keeps every byte that fits.
TEST_P(AlterTableTest, TextIsCutBetweenCharacters) {
  DdlRunner db = Db();
  db.Exec("CREATE TABLE greet (id INTEGER, s VARCHAR(20), PRIMARY KEY (id))");
  // Each of these ten characters takes 3 bytes in UTF-8. VARCHAR(20) holds six of them in 18
  // bytes, since a seventh would need 21.
  db.Exec("INSERT INTO greet VALUES (1, 'สวัสดีครับ')");
  // These bytes are not valid UTF-8, because \xCA needs a continuation byte after it and \xC7 is
  // none, so the text counts as single-byte. Of its 6 + 17 = 23 bytes the first 20 stay, which
  // ends the letters at n. The letters stand in a literal of their own because a hex escape would
  // swallow a following a to f.
  db.Exec("INSERT INTO greet VALUES (2, '" + std::string("\xCA\xC7\xD1\xCA\xB4\xD5", 6) +
          "abcdefghijklmnopq')");
  EXPECT_EQ(db.Rows("SELECT s FROM greet ORDER BY id"),
            (Lines{"สวัสดี", std::string("\xCA\xC7\xD1\xCA\xB4\xD5", 6) + "abcdefghijklmn"}));
  db.Exec("ALTER TABLE greet MODIFY (s VARCHAR(4))");
  // Narrowing the column cuts stored text by the same rule: in 4 bytes the first row keeps one
  // 3-byte character, and the second keeps four single bytes.
  EXPECT_EQ(db.Rows("SELECT s FROM greet ORDER BY id"),
            (Lines{"ส", std::string("\xCA\xC7\xD1\xCA", 4)}));
}

INSTANTIATE_TEST_SUITE_P(Stores, AlterTableTest,
                         ::testing::Values(Store::kMemory, Store::kFile, Store::kSharedFile),
                         [](const auto& info) {
                           // Gives the test instances readable suffixes instead of 0, 1 and 2.
                           // gtest requires these names to be unique, so a new Store value needs
                           // its own branch and must not fall through to "SharedFile".
                           return info.param == Store::kMemory ? "Memory"
                                  : info.param == Store::kFile ? "File"
                                                               : "SharedFile";
                         });

}  // namespace
}  // namespace rz
