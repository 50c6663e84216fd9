/*
 * Checks table copying, importing and restructuring against real stores, running the fixture's
 * tests once in memory and once on a database file. The fixture builds an ITEMS table with four
 * known rows, and results are mostly read back through fresh table objects, so the comparison sees
 * what was stored and not what the copying object still holds. Return value, raised error, log
 * text and surviving rows are judged together, because a call can return false and still leave a
 * filled table. Some tests go below the table's own methods and call CopyRecords directly, with
 * sources made to cause trouble.
 */
#include "engine/components/table_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/rz_stream.h"
#include "engine/base/test_helpers.h"
#include "engine/components/rz_table.h"
#include "engine/components/table_names_test_support.h"
#include "platform/data/testing_array_dataset.h"
#include "platform/data/variant_convert.h"
#include "platform/os/memory_ceiling.h"

namespace rz {
namespace {

using plat::Variant;

// The shop's copy jobs run on the in-memory database and on a file; each
// test gets a fresh one of the parameter's kind.
class TableCopyTest : public ::testing::TestWithParam<bool> {
 protected:
  // The disk branch has to come before Define, which hands alias_ to the table: by then alias_
  // must name the database just opened. In memory nothing is created here and alias_ keeps its
  // initial value.
  void SetUp() override {
    if (OnDisk()) {
      // The process id keeps test processes running at the same time apart, and the counter does
      // the same for the tests within one process.
      folder_ = std::filesystem::temp_directory_path() /
                ("rz_table_copy_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
      std::filesystem::create_directories(folder_);
      database_.SetDatabaseName("CopyDisk");
      database_.SetDatabaseFileName((folder_ / "copy.abs").string());
      database_.CreateDatabase();
      database_.Open();
      alias_ = "CopyDisk";
    }
    Define(items_, "ITEMS");
    items_.CreateTable();
    Fill(items_, {{1, "apple", "red"}, {2, "pear", ""}, {3, "plum", "blue"}, {4, "fig", "x"}});
  }
  // items_ is closed first because Drop deletes ITEMS through another table object, and the folder
  // goes last, once the database has closed its file. In memory the drops are the fixture's only
  // cleanup, so a test that makes a table under another name has to drop it itself, as the one
  // with COUNTED does.
  void TearDown() override {
    items_.Close();
    for (const char* name : {"ITEMS", "COPY", "OTHER"}) Drop(name);
    database_.Close();
    if (OnDisk()) std::filesystem::remove_all(folder_);
  }
  bool OnDisk() const { return GetParam(); }

  // ITEMS(ID integer, NAME string(20), NOTE memo), primary key on ID and
  // a unique index on NAME.
  void Define(TRZTable& table, const std::string& name) {
    table.SetDatabaseName(alias_);
    table.SetTableName(name);
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.FieldDefs().Add("NAME", plat::TFieldType::ftString, 20);
    table.FieldDefs().Add("NOTE", plat::TFieldType::ftMemo);
    table.IndexDefs().Add("PK_ID", "ID", plat::ixPrimary);
    table.IndexDefs().Add("IX_NAME", "NAME", plat::ixUnique);
  }
  struct Row {
    int32_t id;
    std::string name;
    std::string note;
    bool operator==(const Row&) const = default;
  };
  // Expects a closed table and leaves it closed. Rows are added to those already there, so a
  // caller that wants exactly these rows empties the table first.
  static void Fill(TRZTable& table, const std::vector<Row>& rows) {
    table.Open();
    for (const Row& row : rows) {
      table.Append();
      table.FieldByName("ID")->SetAsInteger(row.id);
      table.FieldByName("NAME")->SetAsString(row.name);
      // An empty note is not assigned at all, so the field stays null. Rows reads it back as an
      // empty string, which is why {2, "pear", ""} still compares equal.
      if (!row.note.empty()) table.FieldByName("NOTE")->SetAsString(row.note);
      table.Post();
    }
    table.Close();
  }
  // Reads through a table object of its own, so the position and state of items_ are not disturbed
  // and items_ may be open meanwhile.
  std::vector<Row> Rows(const std::string& name) {
    TRZTable table;
    table.SetDatabaseName(alias_);
    table.SetTableName(name);
    // Walking by the key gives the rows in ID order, so two tables compare equal whatever order
    // their records are stored in.
    table.SetIndexName("PK_ID");
    table.Open();
    std::vector<Row> rows;
    for (table.First(); !table.Eof(); table.Next()) {
      rows.push_back({table.FieldByName("ID")->AsInteger(), table.FieldByName("NAME")->AsString(),
                      table.FieldByName("NOTE")->AsString()});
    }
    return rows;
  }
  std::vector<std::string> TableNames() { return TableNamesOf(alias_); }
  void Drop(const std::string& name) {
    TRZTable table;
    table.SetDatabaseName(alias_);
    table.SetTableName(name);
    // A test seldom creates all the names TearDown lists, so a missing table is passed over.
    if (table.Exists()) table.DeleteTable();
  }

  static inline int count_ = 0;
  std::filesystem::path folder_;
  TRZDatabase database_;
  std::string alias_ = "MEMORY";
  TRZTable items_;
};

TEST_P(TableCopyTest, CopyTakesRecordsBlobsAndIndexesAndLeavesTheSourceWhereItWas) {
  items_.Open();
  // The source is placed on its third record to show that the copy, which has to walk through all
  // of them, puts the position back.
  items_.SetRecNo(3);
  std::vector<int32_t> percents;
  items_.OnCopyProgress = [&](plat::TComponent*, int32_t percent, bool&) {
    percents.push_back(percent);
  };
  std::string log;
  EXPECT_TRUE(items_.CopyTable("COPY", log));
  EXPECT_EQ(log, "");
  // Progress is reported once per record as the share done: with four records 1/4, 2/4, 3/4 and
  // 4/4 give 25, 50, 75 and 100.
  EXPECT_EQ(percents, (std::vector<int32_t>{25, 50, 75, 100}));
  EXPECT_TRUE(items_.Active());
  EXPECT_EQ(items_.FieldByName("ID")->AsInteger(), 3);

  EXPECT_EQ(Rows("COPY"), Rows("ITEMS"));
  TRZTable copy;
  copy.SetDatabaseName(alias_);
  copy.SetTableName("COPY");
  copy.UpdateIndexDefs();
  EXPECT_GE(copy.IndexDefs().IndexOf("PK_ID"), 0);
  ASSERT_GE(copy.IndexDefs().IndexOf("IX_NAME"), 0);
  EXPECT_TRUE(copy.IndexDefs().Find("IX_NAME").Options & plat::ixUnique);

  // A second copy onto the name replaces the first when asked to.
  items_.Close();
  // The false leaves out the secondary indexes and the true allows an existing destination to be
  // replaced. The missing IX_NAME below proves that this is the new table, since the first copy
  // had that index.
  EXPECT_TRUE(items_.CopyTable("COPY", log, 100, 0, false, true));
  // The copy restores the state it found: an open source stays open, as checked above, and a
  // closed one is closed again.
  EXPECT_FALSE(items_.Active());
  TRZTable second_copy;
  second_copy.SetDatabaseName(alias_);
  second_copy.SetTableName("COPY");
  second_copy.UpdateIndexDefs();
  EXPECT_EQ(second_copy.IndexDefs().IndexOf("IX_NAME"), -1);
  // Four rows and not eight: the old table is replaced, not added to.
  EXPECT_EQ(Rows("COPY").size(), 4u);
}

TEST_P(TableCopyTest, RefusedCopiesRaiseOrAreLogged) {
  TRZTable other;
  Define(other, "OTHER");
  other.CreateTable();
  struct Case {
    const char* destination;
    int32_t code;
    const char* logged;
  } cases[] = {
      {"items", 30447, "Cannot copy table '.ITEMS' into it self"},
      {"OTHER", 30448, "Table '.OTHER' already exists"},
      {" ", 30450, "Create table '. ' error: 'Missing TableName property'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    TRZTable source;
    source.SetDatabaseName(alias_);
    source.SetTableName("ITEMS");
    std::string log;
    // With the default arguments a refusal is raised and the log stays untouched. With the last
    // argument true, as in the second call, the same text goes to the log and the call returns
    // false instead.
    const ERZException error = CaughtERZ([&] { source.CopyTable(c.destination, log); });
    EXPECT_EQ(error.NativeError(), c.code);
    EXPECT_TRUE(std::string(error.what()).starts_with(c.logged)) << error.what();
    EXPECT_EQ(log, "");
    EXPECT_FALSE(source.CopyTable(c.destination, log, 100, 0, true, false, true));
    EXPECT_TRUE(log.starts_with(c.logged)) << log;
    EXPECT_FALSE(source.Active());
  }
  // The refusals must come before anything is changed: ITEMS keeps its rows and OTHER, created
  // empty, gets none.
  EXPECT_EQ(Rows("ITEMS").size(), 4u);
  EXPECT_TRUE(Rows("OTHER").empty());
}

TEST_P(TableCopyTest, ProgressAnsweringNoStopsTheCopy) {
  items_.OnCopyProgress = [&](plat::TComponent*, int32_t, bool& proceed) { proceed = false; };
  std::string log = "earlier\r\n";
  bool proceed = true;
  // A stop by the user is no failure to CopyTable, which returns true. The caller learns of it
  // from the proceed variable passed last and from the line added behind the text already in the
  // log.
  EXPECT_TRUE(items_.CopyTable("COPY", log, 100, 0, true, false, false, "", "", &proceed));
  EXPECT_FALSE(proceed);
  EXPECT_EQ(log, "earlier\r\nTerminated by User.\r\n");
  // Progress is asked after a record has been copied, so the first record is in the destination
  // when the answer comes, and it stays there.
  EXPECT_EQ(Rows("COPY").size(), 1u);
}

TEST_P(TableCopyTest, IgnoredRecordErrorsAreLoggedAndTheCopyGoesOn) {
  // The destination refuses a second "pear" and cannot hold a text ID.
  TRZTable source;
  source.SetDatabaseName(alias_);
  source.SetTableName("OTHER");
  source.FieldDefs().Add("ID", plat::TFieldType::ftString, 10);
  source.FieldDefs().Add("NAME", plat::TFieldType::ftString, 20);
  source.CreateTable();
  source.Open();
  for (const auto& [id, name] : std::vector<std::pair<const char*, const char*>>{
           {"10", "kiwi"}, {"eleven", "lime"}, {"12", "pear"}, {"13", "date"}}) {
    source.AppendRecord({plat::VarFromString(id), plat::VarFromString(name)});
  }
  // Kept because each round changes ITEMS, which is refilled from this list before the next one.
  const std::vector<Row> items = Rows("ITEMS");
  bool proceed = true;
  std::string log;
  const std::string field_line =
      "Error copying table. Record #2, field 'ID' was copied with Null value due to error: ";
  const std::string record_line = "Error copying table. Record #3 was not imported due to error: ";
  // In a batch of a file the refusal takes the records before it with it:
  // they are copied again, and the log tells each problem once.
  for (bool batched : {false, true}) {
    if (batched && !OnDisk()) continue;
    SCOPED_TRACE(batched ? "in a batch" : "a commit each");
    log.clear();
    items_.Open();
    // Without a database the object makes no batches, and each record is committed by itself. The
    // batch size of 100 exceeds the four source records, so in the other round they all fall into
    // one batch, which Finish commits.
    TRZBatchedCommits commits(batched ? &database_ : nullptr, 100);
    EXPECT_FALSE(CopyRecords(source, items_, 100, 0, nullptr, false, true, proceed, log, &commits));
    commits.Finish();
    ASSERT_TRUE(log.starts_with(field_line)) << log;
    // The log starts with this line at position 0, so a search from position 1 finds it only if it
    // was written twice.
    EXPECT_EQ(log.find(field_line, 1), std::string::npos) << log;
    const size_t record_at = log.find(record_line);
    ASSERT_NE(record_at, std::string::npos) << log;
    EXPECT_EQ(log.find(record_line, record_at + 1), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("\r\n\r\n")) << log;
    // The four old rows and only two new ones: two of the four source records do not arrive, so
    // the count must not be read as "all but the refused pear".
    EXPECT_EQ(Rows("ITEMS").size(), 6u);
    items_.Close();
    items_.EmptyTable();
    Fill(items_, items);
  }

  // Not ignored, the first failure is raised with its line logged.
  log.clear();
  // ITEMS is emptied so that the row count at the end shows exactly what this copy brought in.
  items_.Close();
  items_.EmptyTable();
  items_.Open();
  EXPECT_THROW(CopyRecords(source, items_, 100, 0, nullptr, false, false, proceed, log),
               std::exception);
  EXPECT_TRUE(log.starts_with(field_line)) << log;
  // The record that was being filled when the error struck must be given up, or the destination
  // would be left in the middle of an insert.
  EXPECT_EQ(items_.State(), plat::TDataSetState::dsBrowse);
  // The one row is record 1, "kiwi", stored before record 2 failed on its ID "eleven".
  EXPECT_EQ(Rows("ITEMS").size(), 1u);
}

// A stored value whose size field a damaged file made 2^31-1 while its
// bytes are a short note: the copy takes the note, and no more memory than
// it needs (the stated size would not fit under the ceiling).
class StatedSizeStream : public TRZMemoryStream {
 public:
  // Only the stated size is false. Writing and reading are inherited, so a reader that goes on
  // until no more bytes come gets the true contents.
  int64_t GetSize() override { return std::numeric_limits<int32_t>::max(); }
};
class DamagedNoteRows : public plat::testing::ArrayDataSet {
 public:
  // Each call hands the caller a new stream holding the same note, whichever field is asked for.
  std::unique_ptr<plat::TStream> CreateBlobStream(plat::TField*, plat::TBlobStreamMode) override {
    auto stream = std::make_unique<StatedSizeStream>();
    stream->Write(kNote.data(), static_cast<int32_t>(kNote.size()));
    return stream;
  }
  // The note is 70003 bytes long, and the different ending shows up a copy that loses its last
  // part.
  static inline const std::string kNote = std::string(70000, 'n') + "end";
};

TEST_P(TableCopyTest, AValueReadsNoMoreThanItsBytesWhateverItsStatedSize) {
  if (OnDisk()) GTEST_SKIP() << "the source is what matters";
  DamagedNoteRows source;
  source.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
  source.FieldDefs().Add("NAME", plat::TFieldType::ftString, 20);
  source.FieldDefs().Add("NOTE", plat::TFieldType::ftMemo);
  source.Open();
  // NOTE gets no value here; its bytes come from CreateBlobStream when the copy reads the field.
  source.AppendRecord({plat::VarFromInt(9), plat::VarFromString("damson")});
  items_.Open();
  // The outcome leaves the function as a number: 1 when the copy reports failure, 2 when the note
  // differs, 0 when all is well. A copy that reserved the stated size would run into the ceiling.
  const int status = plat::RunUnderMemoryCeiling(64, [&] {
    bool proceed = true;
    std::string log;
    if (!CopyRecords(source, items_, 100, 0, nullptr, false, false, proceed, log)) return 1;
    // The new record has ID 9, behind the rows 1 to 4 that SetUp stored, so it is the last one.
    items_.Last();
    return items_.FieldByName("NOTE")->AsString() == DamagedNoteRows::kNote ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

TEST_P(TableCopyTest, OnlyGraphicFieldsLoseThePictureHeader) {
  TRZTable source;
  source.SetDatabaseName(alias_);
  source.SetTableName("OTHER");
  source.FieldDefs().Add("PICTURE", plat::TFieldType::ftGraphic);
  source.FieldDefs().Add("DATA", plat::TFieldType::ftBlob);
  source.CreateTable();
  source.Open();
  const std::string body = "PNG-bytes";
  // The explicit length is needed because the bytes contain zeros, at the first of which a plain C
  // string would end.
  std::string headed("\x01\x00\x00\x01", 4);
  const int32_t length = static_cast<int32_t>(body.size());
  // The header is these four bytes followed by the body's length as a four-byte integer. With a
  // body of 9 bytes the stored value has 4 + 4 + 9 = 17.
  headed.append(reinterpret_cast<const char*>(&length), 4);
  headed += body;
  source.Append();
  source.FieldByName("PICTURE")->SetAsString(headed);
  source.FieldByName("DATA")->SetAsString(headed);
  source.Post();
  source.Close();
  std::string log;
  ASSERT_TRUE(source.CopyTable("COPY", log)) << log;
  TRZTable copy;
  copy.SetDatabaseName(alias_);
  copy.SetTableName("COPY");
  copy.Open();
  // Both columns were given the same 17 bytes. The graphic one arrives as the 9-byte body, while
  // the blob keeps all 17, so the field's type decides and not the look of its contents.
  EXPECT_EQ(copy.FieldByName("PICTURE")->AsString(), body);
  EXPECT_EQ(copy.FieldByName("DATA")->AsString(), headed);
}

TEST_P(TableCopyTest, ImportTakesAnEngineDataSetsDefinitionsAndSkipsFieldlessIndexes) {
  // The source must be open: ImportTable takes an engine dataset's own definitions from its
  // cursor, which a closed one does not have.
  items_.Open();
  TRZTable engine_import;
  engine_import.SetDatabaseName(alias_);
  engine_import.SetTableName("COPY");
  std::string log;
  int32_t before = 0, after = 0;
  engine_import.BeforeImport = [&](plat::TDataSet*) { ++before; };
  engine_import.AfterImport = [&](plat::TDataSet*) { ++after; };
  EXPECT_TRUE(engine_import.ImportTable(items_, log)) << log;
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(Rows("COPY"), Rows("ITEMS"));
  engine_import.UpdateIndexDefs();
  EXPECT_GE(engine_import.IndexDefs().IndexOf("IX_NAME"), 0);

  // Any other dataset gives its field definitions and the given indexes.
  plat::testing::ArrayDataSet rows;
  rows.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
  rows.FieldDefs().Add("NAME", plat::TFieldType::ftString, 20);
  rows.Open();
  rows.AppendRecord({plat::VarFromInt(7), plat::VarFromString("seven")});
  plat::TIndexDefs indexes;
  // The nameless index is created as "idxPrimaryKey", the name looked up below.
  indexes.Add("", "ID", plat::ixPrimary);
  indexes.Add("BY_EXPRESSION", "", 0);
  TRZTable other_import;
  other_import.SetDatabaseName(alias_);
  other_import.SetTableName("OTHER");
  log.clear();
  // False here does not mean that nothing was imported. The skipped index added to the log, which
  // alone decides the result, and the table still holds its row.
  EXPECT_FALSE(other_import.ImportTable(rows, log, &indexes));
  EXPECT_EQ(log, "Cannot import index 'BY_EXPRESSION'. Index type is not supported, index skipped");
  other_import.UpdateIndexDefs();
  EXPECT_GE(other_import.IndexDefs().IndexOf("idxPrimaryKey"), 0);
  other_import.Open();
  EXPECT_EQ(other_import.RecordCount(), 1);
  EXPECT_EQ(other_import.FieldByName("NAME")->AsString(), "seven");

  // An existing table is not replaced.
  other_import.Close();
  log.clear();
  EXPECT_FALSE(other_import.ImportTable(rows, log));
  EXPECT_TRUE(log.starts_with("Error importing table. Cannot create table due to error: ")) << log;
}

TEST_P(TableCopyTest, RestructureKeepsDataByColumnIdentity) {
  // Opening loads the restructure definitions from the stored table, and they outlast the close.
  // Without this step there would be nothing to edit below.
  items_.Open();
  items_.Close();
  TRZAdvFieldDefs& wanted = items_.RestructureFieldDefs();
  // Item 1 is NAME, counted from 0. Its data must follow it to the new name, because a column is
  // matched by its identity and not by what it is called.
  wanted.GetItem(1).name = "TITLE";
  TRZAdvFieldDef& added = wanted.AddFieldDef();
  added.name = "STOCK";
  added.data_type = AdvancedFieldType::kInteger;
  // The index list belongs to the wanted structure too, so clearing it restructures without PK_ID
  // and IX_NAME, the latter naming a column that is renamed here.
  items_.RestructureIndexDefs().Clear();
  int32_t last_percent = -1;
  items_.OnRestructureProgress = [&](plat::TComponent*, int32_t percent, bool&) {
    last_percent = percent;
  };
  std::string log;
  ASSERT_TRUE(items_.RestructureTable(log)) << log;
  EXPECT_EQ(items_.TableName(), "ITEMS");
  // RestructureTable gives CopyRecords 99 as the top of its scale, since handing over the table's
  // name still follows the copy.
  EXPECT_EQ(last_percent, 99);
  items_.Open();
  EXPECT_EQ(items_.FieldByName("TITLE")->AsString(), "apple");
  EXPECT_TRUE(items_.FieldByName("STOCK")->IsNull());
  EXPECT_EQ(items_.FindField("NAME"), nullptr);
  EXPECT_EQ(items_.RecordCount(), 4);
  // A single name shows that the successor table built during the restructure is not left beside
  // ITEMS.
  EXPECT_EQ(TableNames().size(), 1u);
}

// The shop's rentals and invoices number their rows with an autoincrement
// column and find them by it: copies and restructures keep every row's
// number, and the next insert continues after the last number ever handed
// out, also when its row is gone.
TEST_P(TableCopyTest, CopiesKeepAutoincrementValuesAndTheCounterGoesOn) {
  for (const bool restructure : {false, true}) {
    SCOPED_TRACE(restructure ? "restructure" : "copy");
    TRZTable counted;
    counted.SetDatabaseName(alias_);
    counted.SetTableName("COUNTED");
    counted.FieldDefs().Add("ID", plat::TFieldType::ftAutoInc);
    counted.FieldDefs().Add("NAME", plat::TFieldType::ftString, 20);
    counted.CreateTable();
    counted.Open();
    for (const char* name : {"one", "two", "three", "four"}) {
      counted.Append();
      counted.FieldByName("NAME")->SetAsString(name);
      counted.Post();
    }
    // Taking out 4, the highest number, is what tests the counter: the largest ID left is 3, so a
    // counter rebuilt from the rows would give out 4 again. The expected 5 needs the stored
    // counter to be carried over.
    for (const int32_t gone : {2, 4}) {
      ASSERT_TRUE(counted.Locate("ID", {plat::VarFromInt(gone)}, {}));
      counted.Delete();
    }
    counted.Close();
    std::string log;
    std::string result_name = "COPY";
    if (restructure) {
      counted.Open();
      counted.Close();
      TRZAdvFieldDef& added = counted.RestructureFieldDefs().AddFieldDef();
      added.name = "STOCK";
      added.data_type = AdvancedFieldType::kInteger;
      ASSERT_TRUE(counted.RestructureTable(log)) << log;
      result_name = "COUNTED";
    } else {
      ASSERT_TRUE(counted.CopyTable("COPY", log)) << log;
    }
    EXPECT_EQ(log, "");
    TRZTable result;
    result.SetDatabaseName(alias_);
    result.SetTableName(result_name);
    result.Open();
    result.Append();
    result.FieldByName("NAME")->SetAsString("five");
    result.Post();
    std::vector<std::pair<int32_t, std::string>> rows;
    for (result.First(); !result.Eof(); result.Next()) {
      rows.emplace_back(result.FieldByName("ID")->AsInteger(),
                        result.FieldByName("NAME")->AsString());
    }
    result.Close();
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {1, "one"}, {3, "three"}, {5, "five"}};
    EXPECT_EQ(rows, expected);
    // COUNTED is not among the names TearDown drops, and the second round creates it again.
    for (const char* name : {"COUNTED", "COPY"}) Drop(name);
  }
}

TEST_P(TableCopyTest, FailedRestructureLeavesTheOriginalUnderItsName) {
  const std::vector<Row> original = Rows("ITEMS");
  // The raises flag and the first letter of the logged text also choose how the wanted structure
  // is spoilt below, so a new case has to fit that choice.
  struct Case {
    const char* what;
    bool raises;
    const char* logged;
  } cases[] = {
      {"a duplicate under the new unique index", true, ""},
      {"a column that cannot be created", false,
       "Error restructuring table. Cannot create table due to error: "},
      {"the user stopping", false, "Terminated by User.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRZTable table;
    table.SetDatabaseName(alias_);
    table.SetTableName("ITEMS");
    table.Open();
    table.Close();
    TRZAdvFieldDefs& wanted = table.RestructureFieldDefs();
    if (c.raises) {
      // Every record gets the default TAG, which the new unique index
      // refuses from the second record on.
      TRZAdvIndexDef& unique = table.RestructureIndexDefs().AddIndexDef();
      unique.name = "IX_TAG";
      unique.fields = "TAG";
      unique.options = plat::ixUnique;
      TRZAdvFieldDef& tag = wanted.AddFieldDef();
      tag.name = "TAG";
      tag.data_type = AdvancedFieldType::kString;
      tag.size = 5;
      tag.default_value.SetAsString("same");
    } else if (*c.logged == 'E') {
      // NAME is a string column, and with a length of 0 the successor cannot be created, so the
      // failure comes before any record is copied.
      wanted.GetItem(1).size = 0;
    } else {
      table.OnRestructureProgress = [](plat::TComponent*, int32_t, bool& proceed) {
        proceed = false;
      };
    }
    std::string log;
    if (c.raises) {
      // Record errors are not ignored in a restructure, so the duplicate comes through as an
      // exception after the successor has been dropped.
      EXPECT_THROW(table.RestructureTable(log), std::exception);
    } else {
      // Unlike CopyTable, a restructure stopped by the user returns false, since its half-filled
      // successor is thrown away.
      EXPECT_FALSE(table.RestructureTable(log));
    }
    EXPECT_TRUE(log.starts_with(c.logged)) << log;
    EXPECT_EQ(table.TableName(), "ITEMS");
    EXPECT_EQ(Rows("ITEMS"), original);
    // The exact list matters: a successor left behind would show up here under its own name.
    EXPECT_EQ(TableNames(), std::vector<std::string>{"ITEMS"});
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, TableCopyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace rz
