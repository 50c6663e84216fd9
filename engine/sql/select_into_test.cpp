#include <gtest/gtest.h>

#include <string>

#include "engine/base/rz_exception.h"
#include "engine/sql/operator_test_support.h"
#include "engine/sql/sql_processor.h"

namespace rz {
namespace {

// SELECT ... INTO a named table on MEMORY, where the statement's own result
// is not the named table (a live result is the base table itself): the
// rows reach it through an import.
class SelectIntoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.database_name = "MEMORY";
    t_ = tables_.Make("T", {"K:I", "V:S"}, {{"2", "b"}, {"1", "a"}, {"3", "c"}}, "K");
    into_ = t_ + "_INTO";
  }
  void TearDown() override {
    TRZTable table;
    table.SetDatabaseName("MEMORY");
    table.SetTableName(into_);
    if (table.Exists()) table.DeleteTable();
  }

  std::string Sql(std::string text) const {
    for (const auto& [from, to] : {std::pair{"{T}", t_}, std::pair{"{X}", into_}}) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from)) {
        text.replace(at, 3, to);
      }
    }
    return text;
  }
  TestRows Run(const std::string& text) {
    processor_.SetSQLText(Sql(text));
    processor_.SetRequestLive(true);
    processor_.Execute();
    return TableRows(static_cast<TRZOperatorTable&>(*processor_.ResultTable()));
  }
  // The statement must refuse to replace the existing INTO table.
  void ExpectTableExists(const std::string& text) {
    try {
      Run(text);
      ADD_FAILURE() << "the existing table was replaced";
    } catch (const ERZException& e) {
      EXPECT_EQ(e.NativeError(), 30247);
      const std::string message = e.what();
      EXPECT_TRUE(message.starts_with("Cannot create table. Table '" + into_ + "' already exists"))
          << message;
    }
  }
  TestRows IntoRows(const std::string& columns = "K, V") {
    TRZLocalSQLProcessor reader{settings_};
    reader.SetSQLText(Sql("SELECT " + columns + " FROM {X} ORDER BY " + columns));
    reader.Execute();
    return TableRows(static_cast<TRZOperatorTable&>(*reader.ResultTable()));
  }

  MemoryTables tables_;
  std::string t_;
  std::string into_;
  TRZQuerySettings settings_;
  TRZLocalSQLProcessor processor_{settings_};
};

TEST_F(SelectIntoTest, ABaseTableResultIsImportedWithItsKey) {
  EXPECT_EQ(Run("SELECT * INTO {X} FROM {T}"), (TestRows{"2|b", "1|a", "3|c"}));
  EXPECT_EQ(IntoRows(), (TestRows{"1|a", "2|b", "3|c"}));
  TRZTable into;
  into.SetDatabaseName("MEMORY");
  into.SetTableName(into_);
  into.UpdateIndexDefs();
  EXPECT_GE(into.IndexDefs().IndexOf("PK_" + t_), 0);
}

TEST_F(SelectIntoTest, AnExistingTableIsNotReplaced) {
  Run("SELECT * INTO {X} FROM {T}");
  ExpectTableExists("SELECT * INTO {X} FROM {T}");
  EXPECT_EQ(IntoRows(), (TestRows{"1|a", "2|b", "3|c"}));
}

TEST_F(SelectIntoTest, AColumnSubsetOfALiveResultIsImported) {
  EXPECT_EQ(Run("SELECT V INTO {X} FROM {T}"), (TestRows{"b", "a", "c"}));
  EXPECT_EQ(IntoRows("V"), (TestRows{"a", "b", "c"}));
}

// Computed results go through a result table of their own, written
// straight into the INTO table only with IMMEDIATE.
TEST_F(SelectIntoTest, AComputedResultNeverReplacesAnExistingTable) {
  EXPECT_EQ(Run("SELECT K, UPPER(V) AS V INTO {X} FROM {T}"), (TestRows{"2|B", "1|A", "3|C"}));
  const TestRows kept = {"1|A", "2|B", "3|C"};
  EXPECT_EQ(IntoRows(), kept);
  for (const char* into : {"{X}", "MEMORY {X}", "MEMORY IMMEDIATE {X}"}) {
    SCOPED_TRACE(into);
    ExpectTableExists(std::string("SELECT K, UPPER(V) AS V INTO ") + into +
                      " FROM {T} WHERE K > 1");
    EXPECT_EQ(IntoRows(), kept);
  }
  TRZTable table;
  table.SetDatabaseName("MEMORY");
  table.SetTableName(into_);
  table.DeleteTable();
  {
    // The result is the INTO table itself, open while its statement lives.
    TRZLocalSQLProcessor writer{settings_};
    writer.SetSQLText(
        Sql("SELECT K, UPPER(V) AS V INTO MEMORY IMMEDIATE {X} FROM {T} WHERE K > 1"));
    writer.SetRequestLive(true);
    writer.Execute();
    EXPECT_EQ(TableRows(static_cast<TRZOperatorTable&>(*writer.ResultTable())),
              (TestRows{"2|B", "3|C"}));
  }
  EXPECT_EQ(IntoRows(), (TestRows{"2|B", "3|C"}));
}

}  // namespace
}  // namespace rz
