/*
 * Checks the table component against two in-process databases, then database names, stored values,
 * column definitions and error texts on their own. The fixture creates a newly numbered table for
 * each parameterized test; Fill opens it and appends rows, and the test reads the result back
 * through Ids or the fields. Tests that change or delete records split on IsTemp, because TEMP
 * refuses edits. Tests that need a second table reuse DefineItems and then set another name before
 * creating it.
 */
#include "engine/components/rz_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/components/application_exceptions.h"
#include "engine/components/engine_error.h"
#include "platform/data/database_error.h"
#include "platform/data/variant_convert.h"

namespace rz {
namespace {

using plat::TDataSetState;
using plat::Variant;

// The counter lasts as long as the process, so tests in one run get ITEMS1, ITEMS2 and so on. A
// table that one test leaves behind cannot block the CreateTable of the next.
int NextTableNumber() {
  static int number = 0;
  return ++number;
}

// A table ITEMS(ID integer, NAME string(20), PRICE float) with a primary
// key on ID, made fresh on the parameter's database and dropped at the end.
class TableTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    name_ = "ITEMS" + std::to_string(NextTableNumber());
    DefineItems(table_);
    table_.CreateTable();
  }
  void TearDown() override {
    // DeleteTable uses whatever name table_ holds by now. After a test that calls RenameTable it
    // therefore drops the renamed table, not name_.
    table_.Close();
    table_.DeleteTable();
  }

  // Only fills in the definitions; nothing exists until CreateTable is called. A test that wants a
  // second table must set its own name after this call, because the call sets name_.
  void DefineItems(TRZTable& table) {
    table.SetDatabaseName(GetParam());
    table.SetTableName(name_);
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.FieldDefs().Add("NAME", plat::TFieldType::ftString, 20);
    table.FieldDefs().Add("PRICE", plat::TFieldType::ftFloat);
    table.IndexDefs().Add("PK_ID", "ID", plat::ixPrimary);
  }
  struct Row {
    int32_t id;
    const char* name;
    double price;
  };
  void Fill(const std::vector<Row>& rows) {
    // Leaves the table open, and the tests count on that. The check also lets Fill run on a table
    // that a test has opened already.
    if (!table_.Active()) table_.Open();
    for (const Row& row : rows)
      table_.AppendRecord(
          {plat::VarFromInt(row.id), plat::VarFromString(row.name), plat::VarFromFloat(row.price)});
  }
  // The IDs in the table's current order.
  std::vector<int32_t> Ids(TRZDataSet& dataset) {
    std::vector<int32_t> ids;
    // The walk starts at the first record whatever the position was, and it moves the dataset. A
    // check on the current row therefore has to position the table again after calling Ids.
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
      ids.push_back(dataset.FieldByName("ID")->AsInteger());
    }
    return ids;
  }
  bool IsTemp() const { return std::string(GetParam()) == "TEMP"; }

  std::string name_;
  TRZTable table_;
};

TEST_P(TableTest, OpenShowsRecordsInStoredOrderAndCounts) {
  // The IDs go in as 3, 1, 2 so that stored order and key order differ. Getting 3, 1, 2 back shows
  // that the primary key does not sort the table while no index is selected.
  Fill({{3, "c", 1.5}, {1, "a", 2.5}, {2, "b", 3.5}});
  table_.Close();
  // A closed table counts 0 although its records are kept, as the count of 3 after reopening
  // shows.
  EXPECT_EQ(table_.RecordCount(), 0);
  table_.Open();
  EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(table_.RecNo(), 1);
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(table_.RecordCount(), 3);
  table_.Last();
  EXPECT_EQ(table_.RecNo(), 3);
  EXPECT_EQ(table_.FieldByName("NAME")->AsString(), "b");
  EXPECT_DOUBLE_EQ(table_.FieldByName("PRICE")->AsFloat(), 3.5);
  // Record numbers start at 1, so 2 is the second stored record, the one with ID 1.
  table_.SetRecNo(2);
  EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), 1);
}

TEST_P(TableTest, BookmarksReturnAndCompare) {
  Fill({{1, "a", 1.0}, {2, "b", 2.0}, {3, "c", 3.0}});
  table_.First();
  const plat::TBookmark first = table_.GetBookmark();
  table_.Last();
  const plat::TBookmark last = table_.GetBookmark();
  EXPECT_EQ(first.size(), 7u);
  EXPECT_TRUE(table_.BookmarkValid(first));
  // For two filled bookmarks only the sign of the result is checked; the cases with an empty
  // bookmark below expect exact values.
  EXPECT_LT(table_.CompareBookmarks(first, last), 0);
  EXPECT_GT(table_.CompareBookmarks(last, first), 0);
  EXPECT_EQ(table_.CompareBookmarks(first, first), 0);
  // Two empty bookmarks are equal, and an empty one ranks after a filled one: 1 when it is the
  // left argument, -1 when it is the right.
  EXPECT_EQ(table_.CompareBookmarks({}, {}), 0);
  EXPECT_EQ(table_.CompareBookmarks({}, first), 1);
  EXPECT_EQ(table_.CompareBookmarks(first, {}), -1);
  table_.GotoBookmark(first);
  EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), 1);
  // Comparing leaves the position alone.
  EXPECT_EQ(table_.RecNo(), 1);
}

TEST_P(TableTest, ChangesAreSeenAtOnceByAnotherTable) {
  Fill({{1, "a", 1.0}});
  TRZTable reader;
  reader.SetDatabaseName(GetParam());
  reader.SetTableName(name_);
  // Inserting works on both databases, so this half runs for TEMP as well; only the edit further
  // down is refused there.
  table_.Insert();
  // A record that has not been posted has no place in the order yet, and its number is -1.
  EXPECT_EQ(table_.RecNo(), -1);
  table_.FieldByName("ID")->SetAsInteger(2);
  table_.FieldByName("NAME")->SetAsString("b");
  table_.Post();
  // The reader opens while table_ is still open, with nothing but Post in between. It is closed
  // before the next changes and opened again after them, so what is checked is the state found on
  // opening.
  reader.Open();
  EXPECT_EQ(Ids(reader), (std::vector<int32_t>{1, 2}));
  reader.Close();
  if (IsTemp()) {
    // Query results are written once and never changed.
    const ERZEngineError edit = [&] {
      try {
        table_.Edit();
      } catch (const ERZEngineError& e) {
        return e;
      }
      // Reached only when Edit raises nothing. Code 0 then fails the comparison with -9 below, so
      // a missing error cannot pass unnoticed.
      return ERZEngineError(0, std::string_view());
    }();
    EXPECT_EQ(edit.ErrorCode(), -9);
    EXPECT_EQ(edit.ErrorText(), "Cannot update record in temporary mode");
    // The refused Edit must not leave the table in an edit state.
    EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
    return;
  }
  // The edit goes to the first record, ID 1, and the delete to the last, ID 2. The reader should
  // therefore find ID 1 alone, with its new name.
  table_.First();
  table_.Edit();
  table_.FieldByName("NAME")->SetAsString("changed");
  table_.Post();
  table_.Last();
  table_.Delete();
  reader.Open();
  EXPECT_EQ(Ids(reader), (std::vector<int32_t>{1}));
  EXPECT_EQ(reader.FieldByName("NAME")->AsString(), "changed");
}

TEST_P(TableTest, PrimaryKeyViolationWritesNothingAndKeepsTheEditState) {
  // Query results in TEMP carry no constraints.
  if (IsTemp()) GTEST_SKIP();
  Fill({{1, "a", 1.0}, {2, "b", 2.0}});
  table_.Append();
  table_.FieldByName("ID")->SetAsInteger(1);
  try {
    table_.Post();
    // ADD_FAILURE records the failure without throwing, so the handler below does not catch it and
    // the rest of the test still runs.
    ADD_FAILURE() << "duplicate posted";
  } catch (const ERZEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), -8);
    EXPECT_TRUE(e.ErrorText().starts_with("Primary Key constraint '")) << e.ErrorText();
    EXPECT_NE(e.ErrorText().find("' violated. Duplicate found."), std::string::npos);
  }
  // The refused record stays in the edit buffer. Changing just its ID from 1 to 3 is enough for
  // the second Post, which brings the count from 2 to 3.
  EXPECT_EQ(table_.State(), TDataSetState::dsInsert);
  table_.FieldByName("ID")->SetAsInteger(3);
  table_.Post();
  EXPECT_EQ(table_.RecordCount(), 3);

  // Adding a whole record reports the refusal as well.
  try {
    table_.AppendRecord({plat::VarFromInt(2), plat::VarFromString("again"), plat::VarNull()});
    ADD_FAILURE() << "duplicate added";
  } catch (const ERZEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), -8);
  }
  EXPECT_EQ(table_.RecordCount(), 3);

  // Editing is checked like inserting: ID 1 changed to 2 collides with the second record, and 10
  // does not. The final order 10, 2, 3 shows that an edited record keeps its stored place.
  table_.First();
  table_.Edit();
  table_.FieldByName("ID")->SetAsInteger(2);
  EXPECT_THROW(table_.Post(), ERZEngineError);
  EXPECT_EQ(table_.State(), TDataSetState::dsEdit);
  table_.FieldByName("ID")->SetAsInteger(10);
  table_.Post();
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{10, 2, 3}));
}

TEST_P(TableTest, LocateWithOptionsAndStayingWhenNothingMatches) {
  Fill({{1, "apple", 1.0}, {2, "ABC", 2.0}, {3, "banana", 3.0}});
  // "AB" finds "ABC" with both options on, but "ab" with only the partial option finds nothing,
  // since case then counts. "ban" without options fails because the whole of "banana" would have
  // to match.
  struct Case {
    const char* value;
    plat::TLocateOptions options;
    int32_t found_id;  // 0: not found
  } cases[] = {
      {"AB", plat::loPartialKey | plat::loCaseInsensitive, 2},
      {"ab", plat::loPartialKey, 0},
      {"abc", plat::loCaseInsensitive, 2},
      {"BANANA", plat::loCaseInsensitive, 3},
      {"ban", 0, 0},
  };
  for (const Case& c : cases) {
    // Each search starts from ID 3, so a failed one must still show 3. "BANANA" finds that same
    // record, which leaves the returned flag as the only evidence in that case.
    table_.Last();
    const bool found = table_.Locate("NAME", {plat::VarFromString(c.value)}, c.options);
    EXPECT_EQ(found, c.found_id != 0) << c.value;
    EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), c.found_id != 0 ? c.found_id : 3) << c.value;
  }
  // Lookup reads the price of ID 2 without moving the table, which still stands on ID 3 after the
  // last failed search.
  const std::vector<Variant> price = table_.Lookup("ID", {plat::VarFromInt(2)}, "PRICE");
  EXPECT_DOUBLE_EQ(price[0].real, 2.0);
  EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), 3);
}

TEST_P(TableTest, FiltersCountOnlyAcceptedRecords) {
  Fill({{1, "a", 1.0}, {2, "b", 6.0}, {3, "c", 9.0}, {4, "d", 12.0}});
  // Of the prices 1, 6, 9 and 12 the last three pass, so the count and the walk both see IDs 2, 3
  // and 4.
  table_.SetFilterText("PRICE > 5");
  table_.SetFiltered(true);
  EXPECT_EQ(table_.RecordCount(), 3);
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{2, 3, 4}));

  // A failing handler is reported and the scan goes on.
  std::vector<std::string> reported;
  SetApplicationExceptionHandler([&](const std::exception& e) { reported.push_back(e.what()); });
  // The handler accepts even IDs and throws on 3 before it sets accept. ID 3 is listed all the
  // same, so a row whose handler fails counts as accepted.
  table_.SetOnFilterRecord([](plat::TDataSet* dataset, bool& accept) {
    const int32_t id = dataset->FieldByName("ID")->AsInteger();
    if (id == 3) throw std::runtime_error("bad row");
    accept = id % 2 == 0;
  });
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{2, 3, 4}));
  // With the text gone, the handler alone has to reject ID 1 (1 % 2 is 1), and the list stays the
  // same.
  table_.SetFilterText("");
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(table_.RecordCount(), 3);
  // The handler holds a reference to the local vector, so it has to be removed before the test
  // returns.
  SetApplicationExceptionHandler(nullptr);
  // Only checked for being non-empty, because every scan that meets ID 3 can report it again.
  EXPECT_FALSE(reported.empty());
  table_.SetFiltered(false);
  EXPECT_EQ(table_.RecordCount(), 4);
}

TEST_P(TableTest, IndexByNameOrFieldsRangesAndKeys) {
  table_.AddIndex("IX_NAME_PRICE", "NAME;PRICE");
  Fill({{1, "c", 1.0}, {2, "a", 2.0}, {3, "b", 3.0}, {4, "a", 1.0}, {5, "d", 0.5}});
  // Choosing the index by its fields leaves IndexName empty. The two "a" rows are ordered by
  // price, 1.0 before 2.0, so ID 4 comes before ID 2.
  table_.SetIndexFieldNames("NAME;PRICE");
  EXPECT_EQ(table_.IndexName(), "");
  EXPECT_EQ(table_.IndexFieldNames(), "NAME;PRICE");
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{4, 2, 3, 1, 5}));
  EXPECT_TRUE(table_.GetIsIndexField(table_.FieldByName("PRICE")));

  // The bounds give only the leading field, and both ends are included: "b" is ID 3 and "c" is ID
  // 1, whatever their prices.
  table_.SetRange({plat::VarFromString("b")}, {plat::VarFromString("c")});
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(table_.RecordCount(), 2);
  table_.CancelRange();
  EXPECT_EQ(table_.RecordCount(), 5);

  // Field values set from here on go into the start key, and after SetRangeEnd into the end key,
  // until ApplyRange puts both into effect. The start "a" at 2.0 leaves out ID 4, which is "a" at
  // 1.0.
  table_.SetRangeStart();
  table_.FieldByName("NAME")->SetAsString("a");
  table_.FieldByName("PRICE")->SetAsFloat(2.0);
  // Unset key fields are NULL, which sorts first: the end is "b" at 3.0.
  table_.SetRangeEnd();
  table_.FieldByName("NAME")->SetAsString("b");
  table_.FieldByName("PRICE")->SetAsFloat(3.0);
  table_.ApplyRange();
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{2, 3}));
  table_.CancelRange();

  table_.SetKey();
  EXPECT_EQ(table_.State(), TDataSetState::dsSetKey);
  // While a key is being filled in, only fields of the current index may be set; ID is not one of
  // them.
  EXPECT_EQ(NativeErrorOf([&] { table_.FieldByName("ID")->SetAsInteger(1); }), 20019);
  table_.FieldByName("NAME")->SetAsString("b");
  table_.FieldByName("PRICE")->SetAsFloat(3.0);
  EXPECT_TRUE(table_.GotoKey());
  EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), 3);
  // A key may be shorter than the index: the name "d" alone finds ID 5. The failed search for "zz"
  // then leaves the table on that record.
  EXPECT_TRUE(table_.FindKey({plat::VarFromString("d")}));
  EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), 5);
  EXPECT_FALSE(table_.FindKey({plat::VarFromString("zz")}));
  EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), 5);

  // Choosing an index by name clears the field names, just as choosing by fields leaves the name
  // empty.
  table_.SetIndexName("PK_ID");
  EXPECT_EQ(table_.IndexFieldNames(), "");
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // An empty index name goes back to stored order. It gives the same list as PK_ID here only
  // because the rows were appended in ID order.
  table_.SetIndexName("");
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

TEST_P(TableTest, DetailFollowsItsMaster) {
  table_.AddIndex("IX_NAME", "NAME");
  Fill({{1, "a", 1.0}, {2, "b", 2.0}, {3, "a", 3.0}, {4, "c", 4.0}});
  TRZTable master;
  DefineItems(master);
  // The new name must be set before CreateTable, since DefineItems has just set the name of the
  // fixture's own table.
  master.SetTableName(name_ + "M");
  master.CreateTable();
  master.Open();
  for (const char* name : {"a", "b", "x"}) {
    // The record count before each append plus one gives the IDs 1, 2 and 3. The third master,
    // "x", has no matching detail rows.
    master.AppendRecord({plat::VarFromInt(static_cast<int32_t>(master.RecordCount()) + 1),
                         plat::VarFromString(name), plat::VarNull()});
  }
  plat::TDataSource source;
  source.SetDataSet(&master);
  // The link is set up on a closed detail table. IX_NAME supplies the detail column that is
  // matched against the master's NAME.
  table_.Close();
  table_.SetIndexName("IX_NAME");
  table_.SetMasterSource(&source);
  table_.SetMasterFields("NAME");
  table_.Open();
  master.First();
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{1, 3}));
  master.Next();
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{2}));
  if (!IsTemp()) {
    // A new detail record starts with the linked field filled from the current master, "b". Once
    // posted, ID 9 therefore belongs to the same detail set as ID 2.
    table_.Insert();
    EXPECT_EQ(table_.FieldByName("NAME")->AsString(), "b");
    table_.FieldByName("ID")->SetAsInteger(9);
    table_.Post();
    EXPECT_EQ(Ids(table_), (std::vector<int32_t>{2, 9}));
  }
  master.Next();
  EXPECT_EQ(table_.RecordCount(), 0);
  // The source already points at master, so this would make the table its own master.
  EXPECT_THROW(master.SetMasterSource(&source), plat::EDatabaseError);
  // table_ belongs to the fixture and outlives source and master, which are destroyed when the
  // test body ends, so the link has to be cut first.
  table_.SetMasterSource(nullptr);
  master.Close();
  master.DeleteTable();
}

TEST_P(TableTest, TableOperations) {
  Fill({{1, "a", 1.0}, {2, "b", 2.0}});
  table_.Close();

  // A second create of the name is refused and leaves the records.
  TRZTable again;
  DefineItems(again);
  EXPECT_EQ(NativeErrorOf([&] { again.CreateTable(); }), 30247);
  EXPECT_TRUE(table_.Exists());
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 2);

  // Nothing is created inside a transaction.
  TRZDatabase* database = table_.Database();
  // Asserted rather than expected, because the pointer is used next. It was taken while the table
  // was open; a table that is not open can have no database.
  ASSERT_NE(database, nullptr);
  TRZTable fresh;
  DefineItems(fresh);
  fresh.SetTableName(name_ + "T");
  database->StartTransaction();
  EXPECT_EQ(NativeErrorOf([&] { fresh.CreateTable(); }), 20182);
  database->Rollback();
  EXPECT_FALSE(fresh.Exists());
  table_.Close();

  TRZTable blank;
  DefineItems(blank);
  blank.SetTableName(name_ + "S");
  // A string column of size 0 makes the whole creation fail, and no table is left behind although
  // the other columns are valid.
  blank.FieldDefs().Add("NOTE", plat::TFieldType::ftString, 0);
  EXPECT_EQ(NativeErrorOf([&] { blank.CreateTable(); }), 30453);
  EXPECT_FALSE(blank.Exists());

  table_.RenameField("PRICE", "COST");
  table_.RenameTable(name_ + "R");
  EXPECT_EQ(table_.TableName(), name_ + "R");
  // A second component aimed at the old name shows that the rename moved the table and did not
  // copy it.
  again.SetTableName(name_);
  EXPECT_FALSE(again.Exists());
  table_.Open();
  EXPECT_NE(table_.FindField("COST"), nullptr);
  EXPECT_EQ(table_.FindField("PRICE"), nullptr);
  EXPECT_EQ(table_.RecordCount(), 2);
  table_.Close();
  table_.EmptyTable();
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 0);
  table_.Close();

  table_.AddIndex("IX_COST", "COST", "", "COST");
  // The definitions are read again after each index change, so the checks look at the stored table
  // and not at a list kept from before.
  table_.UpdateIndexDefs();
  EXPECT_GE(table_.IndexDefs().IndexOf("IX_COST"), 0);
  table_.DeleteIndex("IX_COST");
  table_.UpdateIndexDefs();
  EXPECT_EQ(table_.IndexDefs().IndexOf("IX_COST"), -1);
  // A component that knows only the table's name reads its columns.
  TRZTable plain;
  plain.SetDatabaseName(GetParam());
  plain.SetTableName(name_ + "R");
  plain.AddIndex("IX_NAME", "NAME");
  plain.UpdateIndexDefs();
  EXPECT_GE(plain.IndexDefs().IndexOf("IX_NAME"), 0);
  EXPECT_EQ(plain.FieldDefs().Count(), 3);
  EXPECT_EQ(NativeErrorOf([&] { table_.AddIndex("", "COST"); }), 20046);
  EXPECT_EQ(NativeErrorOf([&] { table_.AddIndex("IX", ""); }), 20047);
}

TEST_P(TableTest, ProjectionReopensOnTheSameCursor) {
  Fill({{1, "a", 1.5}, {2, "b", 2.5}});
  TRZLocalCursor* cursor = table_.Cursor();
  // The second list renames column by column: PRICE appears as COST, and the empty entry lets ID
  // keep its name. NAME is not listed and disappears.
  table_.SwitchToProjection({"PRICE", "ID"}, {"COST", ""});
  EXPECT_EQ(table_.Cursor(), cursor);
  ASSERT_EQ(table_.FieldCount(), 2);
  EXPECT_EQ(table_.Fields()[0]->FieldName(), "COST");
  EXPECT_EQ(table_.FindField("NAME"), nullptr);
  table_.Last();
  EXPECT_DOUBLE_EQ(table_.FieldByName("COST")->AsFloat(), 2.5);
  EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), 2);
  // An unknown column is refused and the table stays open.
  EXPECT_EQ(NativeErrorOf([&] { table_.SwitchToProjection({"NOPE"}, {""}); }), 10323);
  EXPECT_TRUE(table_.Active());
}

// Both spellings matter, since IsTemp compares the parameter exactly with "TEMP".
INSTANTIATE_TEST_SUITE_P(InProcess, TableTest, ::testing::Values("MEMORY", "TEMP"));

TEST(DataSetProperties, DatabaseNameInMemoryAndMissingNames) {
  TRZTable table;
  table.SetDatabaseName("memory");
  EXPECT_TRUE(table.InMemory());
  table.SetDatabaseName("TEMP");
  EXPECT_FALSE(table.InMemory());
  // The flag and the name are two views of one setting: turning InMemory on replaces "TEMP" with
  // "MEMORY".
  table.SetInMemory(true);
  EXPECT_EQ(table.DatabaseName(), "MEMORY");
  EXPECT_EQ(table.CurrentVersion(), "4.81 ");

  auto message_of = [&] {
    // Gives back the error text, or "opened" when nothing was raised, so an unexpected success
    // fails the comparison that follows.
    try {
      table.Open();
    } catch (const plat::EDatabaseError& e) {
      return e.Message();
    }
    return std::string("opened");
  };
  EXPECT_NE(message_of().find("Missing TableName property"), std::string::npos);
  EXPECT_EQ(table.Database(), nullptr);
  table.SetDatabaseName("");
  table.SetTableName("ANY");
  EXPECT_EQ(message_of(), "DatabaseName property is blank");
  table.SetDatabaseName("MEMORY");
  // Both names are filled in now, but no table ANY was created. The failed open must also leave
  // the component without a database.
  EXPECT_EQ(NativeErrorOf([&] { table.Open(); }), 10028);
  EXPECT_FALSE(table.Exists());
  EXPECT_EQ(table.Database(), nullptr);
}

TEST(DataSetValues, DatesAndTimesSurviveTheRecord) {
  TRZTable table;
  table.SetDatabaseName("MEMORY");
  table.SetTableName("DATED");
  table.FieldDefs().Add("D", plat::TFieldType::ftDate);
  table.FieldDefs().Add("T", plat::TFieldType::ftTime);
  table.FieldDefs().Add("DT", plat::TFieldType::ftDateTime);
  table.FieldDefs().Add("OK", plat::TFieldType::ftBoolean);
  table.CreateTable();
  table.Open();
  const plat::TDateTime day = plat::EncodeDate(2026, 12, 12);
  const plat::TDateTime time = plat::EncodeTime(15, 30, 45, 250);
  table.Append();
  table.FieldByName("D")->SetAsDateTime(day);
  table.FieldByName("T")->SetAsDateTime(time);
  table.FieldByName("DT")->SetAsDateTime(day + time);
  table.FieldByName("OK")->SetAsBoolean(true);
  table.Post();
  // Closing and reopening makes the checks read the stored record and not what is left in the edit
  // buffer.
  table.Close();
  table.Open();
  EXPECT_DOUBLE_EQ(table.FieldByName("D")->AsDateTime(), day);
  // Values with a time part are compared with a tolerance, while the plain date has to match
  // almost exactly.
  EXPECT_NEAR(table.FieldByName("T")->AsDateTime(), time, 1e-9);
  EXPECT_NEAR(table.FieldByName("DT")->AsDateTime(), day + time, 1e-9);
  EXPECT_TRUE(table.FieldByName("OK")->AsBoolean());

  // Disconnecting the database closes the table on it.
  TRZDatabase* database = table.Database();
  ASSERT_NE(database, nullptr);
  database->Close();
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.Database(), nullptr);
  table.DeleteTable();
}

// A table whose advanced column definitions a test fills in, as the copy
// and restructure operations do.
class AdvancedDefsTable : public TRZTable {
 public:
  using TRZDataSet::AdvFieldDefs;
};

TEST(CreateTableChecks, AdvancedDefinitionsAreValidated) {
  // The cases are a string of size 0 and blob compression modes just outside both ends of 1..9,
  // namely 0 and 10. An empty text means that only the code is checked.
  struct Case {
    AdvancedFieldType type;
    int32_t size;
    uint8_t compression;
    uint8_t mode;
    int32_t code;
    const char* text;
  } cases[] = {
      {AdvancedFieldType::kString, 0, 0, 0, 30453,
       "Cannot create table 'CHECKED' with field: F STRING(0)"},
      {AdvancedFieldType::kBlob, 0, 1, 0, 20257,
       "Invalid BlobCompressionMode (must be in 1..9 range) for blob field 'F'. Cannot create "
       "table 'CHECKED'"},
      {AdvancedFieldType::kBlob, 0, 1, 10, 20257, ""},
  };
  for (const Case& c : cases) {
    AdvancedDefsTable table;
    table.SetDatabaseName("MEMORY");
    table.SetTableName("CHECKED");
    // Has to be held by reference, since the assignments below must reach the definition inside
    // the table.
    TRZAdvFieldDef& field = table.AdvFieldDefs().AddFieldDef();
    field.name = "F";
    field.data_type = c.type;
    field.size = c.size;
    field.blob.compression_algorithm = c.compression;
    field.blob.compression_mode = c.mode;
    const ERZException error = CaughtERZ([&] { table.CreateTable(); });
    EXPECT_EQ(error.NativeError(), c.code);
    if (*c.text != 0) {
      EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
    }
    EXPECT_FALSE(table.Exists());
  }
}

TEST(EngineErrorTexts, EveryResultCodeHasItsText) {
  const std::vector<std::string> texts = {
      "Error adding record",
      "Error updating record",
      "Error deleting record",
      "Error updating record - record was modified by other process",
      "Error deleting record - record was modified by other process",
      "Error updating record - record was deleted by other process",
      "Error deleting record - record was deleted by other process",
      "constraint text handed in",
      "Cannot update record in temporary mode",
      "Cannot delete record in temporary mode",
      "Cannot cancel operation in temporary mode",
      "Record is locked",
      "Table is locked",
  };
  // Code -1 maps to index 0 and -13 to index 12. Only -8, at index 7, shows the text handed in;
  // the other codes ignore it and use their fixed text.
  for (int32_t code = -1; code >= -13; --code) {
    const ERZEngineError error(code, std::string_view("constraint text handed in"));
    const std::string& text = texts[static_cast<size_t>(-code - 1)];
    EXPECT_EQ(error.ErrorText(), text) << code;
    EXPECT_EQ(error.Message(), "Rurazuro Engine Error # " + std::to_string(code) + " " + text);
    // Code that catches the base class must see the same full message.
    const plat::EDatabaseError& base = error;
    EXPECT_EQ(base.Message(), error.Message());
  }
}

}  // namespace
}  // namespace rz
