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
    table_.Close();
    table_.DeleteTable();
  }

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
    if (!table_.Active()) table_.Open();
    for (const Row& row : rows)
      table_.AppendRecord(
          {plat::VarFromInt(row.id), plat::VarFromString(row.name), plat::VarFromFloat(row.price)});
  }
  // The IDs in the table's current order.
  std::vector<int32_t> Ids(TRZDataSet& dataset) {
    std::vector<int32_t> ids;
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
  Fill({{3, "c", 1.5}, {1, "a", 2.5}, {2, "b", 3.5}});
  table_.Close();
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
  EXPECT_LT(table_.CompareBookmarks(first, last), 0);
  EXPECT_GT(table_.CompareBookmarks(last, first), 0);
  EXPECT_EQ(table_.CompareBookmarks(first, first), 0);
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
  table_.Insert();
  EXPECT_EQ(table_.RecNo(), -1);
  table_.FieldByName("ID")->SetAsInteger(2);
  table_.FieldByName("NAME")->SetAsString("b");
  table_.Post();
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
      return ERZEngineError(0, std::string_view());
    }();
    EXPECT_EQ(edit.ErrorCode(), -9);
    EXPECT_EQ(edit.ErrorText(), "Cannot update record in temporary mode");
    EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
    return;
  }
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
    ADD_FAILURE() << "duplicate posted";
  } catch (const ERZEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), -8);
    EXPECT_TRUE(e.ErrorText().starts_with("Primary Key constraint '")) << e.ErrorText();
    EXPECT_NE(e.ErrorText().find("' violated. Duplicate found."), std::string::npos);
  }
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
    table_.Last();
    const bool found = table_.Locate("NAME", {plat::VarFromString(c.value)}, c.options);
    EXPECT_EQ(found, c.found_id != 0) << c.value;
    EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), c.found_id != 0 ? c.found_id : 3) << c.value;
  }
  const std::vector<Variant> price = table_.Lookup("ID", {plat::VarFromInt(2)}, "PRICE");
  EXPECT_DOUBLE_EQ(price[0].real, 2.0);
  EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), 3);
}

TEST_P(TableTest, FiltersCountOnlyAcceptedRecords) {
  Fill({{1, "a", 1.0}, {2, "b", 6.0}, {3, "c", 9.0}, {4, "d", 12.0}});
  table_.SetFilterText("PRICE > 5");
  table_.SetFiltered(true);
  EXPECT_EQ(table_.RecordCount(), 3);
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{2, 3, 4}));

  // A failing handler is reported and the scan goes on.
  std::vector<std::string> reported;
  SetApplicationExceptionHandler([&](const std::exception& e) { reported.push_back(e.what()); });
  table_.SetOnFilterRecord([](plat::TDataSet* dataset, bool& accept) {
    const int32_t id = dataset->FieldByName("ID")->AsInteger();
    if (id == 3) throw std::runtime_error("bad row");
    accept = id % 2 == 0;
  });
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{2, 3, 4}));
  table_.SetFilterText("");
  EXPECT_EQ(Ids(table_), (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(table_.RecordCount(), 3);
  SetApplicationExceptionHandler(nullptr);
  EXPECT_FALSE(reported.empty());
  table_.SetFiltered(false);
  EXPECT_EQ(table_.RecordCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(InProcess, TableTest, ::testing::Values("MEMORY", "TEMP"));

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
  for (int32_t code = -1; code >= -13; --code) {
    const ERZEngineError error(code, std::string_view("constraint text handed in"));
    const std::string& text = texts[static_cast<size_t>(-code - 1)];
    EXPECT_EQ(error.ErrorText(), text) << code;
    EXPECT_EQ(error.Message(), "Rurazuro Engine Error # " + std::to_string(code) + " " + text);
    const plat::EDatabaseError& base = error;
    EXPECT_EQ(base.Message(), error.Message());
  }
}

}  // namespace
}  // namespace rz
