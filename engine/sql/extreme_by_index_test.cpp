// MIN and MAX without GROUP BY on a table with indexes on their column give
// what the same statement gives on a copy of the rows without indexes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/query.h"

namespace rz {
namespace {

class ExtremeByIndexTest : public ::testing::Test {
 protected:
  static constexpr const char* kPlain = "ext_plain";
  static constexpr const char* kIndexed = "ext_indexed";

  void SetUp() override {
    for (const char* name : {kPlain, kIndexed}) {
      TRZTable table;
      table.SetDatabaseName("MEMORY");
      table.SetTableName(name);
      if (table.Exists()) table.DeleteTable();
      table.FieldDefs().Add("T", plat::TFieldType::ftString, 12);
      table.FieldDefs().Add("N", plat::TFieldType::ftInteger, 0);
      // Longer than an index key holds of a text.
      table.FieldDefs().Add("L", plat::TFieldType::ftString, 40);
      if (std::string(name) == kIndexed) {
        table.IndexDefs().Add("BY_T", "T", {});
        table.IndexDefs().Add("BY_N", "N", plat::ixDescending);
        table.IndexDefs().Add("BY_L", "L", {});
      }
      table.CreateTable();
      // Values equal but for case stand in both orders, so that the one
      // met first in stored order differs from the index's.
      const std::vector<std::string> rows = {
          "NULL, 7, NULL",
          "'abd', 2, 'same prefix of twenty characters, then b'",
          "'Abd', 9, 'same prefix of twenty characters, then a'",
          "'ABC', NULL, 'x'",
          "'abc', 4, 'X'",
          "'R20261', 5, NULL",
          "'r20263', 1, 'r'",
          "'R20262', 8, 'R'",
          "'\xA1\xD2\xC3', 3, '\xA1'",
      };
      for (const std::string& row : rows) {
        TRZQuery insert;
        insert.SetDatabaseName("MEMORY");
        insert.SetSQL("INSERT INTO " + std::string(name) + " VALUES (" + row + ")");
        insert.ExecSQL();
      }
    }
  }

  void TearDown() override {
    for (const char* name : {kPlain, kIndexed}) {
      TRZTable table;
      table.SetDatabaseName("MEMORY");
      table.SetTableName(name);
      table.DeleteTable();
    }
  }

  // Every column of the one result row, "|"-joined ("NULL" for NULL).
  static std::string Row(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName("MEMORY");
    query.SetSQL(sql);
    query.Open();
    std::string row;
    for (int32_t i = 0; i < query.Fields().Count(); ++i) {
      plat::TField* field = query.Fields()[i];
      row += (i ? "|" : "") + (field->IsNull() ? std::string("NULL") : field->AsString());
    }
    EXPECT_EQ(query.RecordCount(), 1) << sql;
    return row;
  }

  // Each case {statement with %s for the table, its result} on both tables.
  static void ExpectOnBothTables(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [pattern, expected] : cases) {
      for (const char* table : {kPlain, kIndexed}) {
        std::string sql = pattern;
        sql.replace(sql.find("%s"), 2, table);
        EXPECT_EQ(Row(sql), expected) << sql;
      }
    }
  }
};

TEST_F(ExtremeByIndexTest, IndexedTableAgreesWithUnindexedCopy) {
  // {statement with %s for the table, its result}
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELECT MAX(T) FROM %s", "r20263"},
      {"SELECT MIN(T) FROM %s", "\xA1\xD2\xC3"},
      {"SELECT MAX(T) FROM %s WHERE T LIKE 'R2026%'", "R20262"},
      {"SELECT MAX(T) FROM %s WHERE N < 5 AND T LIKE 'a%'", "abd"},
      {"SELECT MAX(T) FROM %s WHERE N <> 4 AND N <> 1 AND N <> 5 AND N <> 8 AND N <> 3", "abd"},
      {"SELECT MIN(T) FROM %s WHERE N IS NULL OR N = 4", "ABC"},
      {"SELECT MAX(T) FROM %s WHERE T LIKE 'zz%'", "NULL"},
      {"SELECT MIN(N) FROM %s", "1"},
      {"SELECT MAX(N) FROM %s WHERE T LIKE 'R%'", "8"},
      {"SELECT MAX(N) FROM %s WHERE T IS NULL", "7"},
      {"SELECT MAX(L) FROM %s", "x"},
      {"SELECT MAX(L) FROM %s WHERE L LIKE 'same%'", "same prefix of twenty characters, then b"},
      {"SELECT MIN(N), MAX(N) FROM %s", "1|9"},
      {"SELECT COUNT(*), MAX(T) FROM %s", "9|r20263"},
      {"SELECT MAX(T) AS M FROM %s HAVING MAX(T) > 'b'", "r20263"},
  };
  ExpectOnBothTables(cases);
}

TEST_F(ExtremeByIndexTest, EqualNeighboursTheConditionRefusesLeaveTheAnswer) {
  // A document's lines share its number: copies of the extremes that the
  // condition refuses lie beside them in the index.
  for (const char* table : {kPlain, kIndexed}) {
    for (const char* row : {"'R20262', 6, NULL", "'R20262', NULL, NULL", "'R20261', 9, NULL"}) {
      TRZQuery insert;
      insert.SetDatabaseName("MEMORY");
      insert.SetSQL("INSERT INTO " + std::string(table) + " VALUES (" + row + ")");
      insert.ExecSQL();
    }
  }
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELECT MAX(T) FROM %s WHERE T LIKE 'R2026%' AND N > 7", "R20262"},
      {"SELECT MIN(T) FROM %s WHERE T LIKE 'R2026%' AND N < 6", "R20261"},
      {"SELECT MAX(N) FROM %s WHERE T = 'R20262'", "8"},
      {"SELECT MAX(T) FROM %s WHERE N = 6 HAVING MAX(T) > 'R'", "R20262"},
  };
  ExpectOnBothTables(cases);
}

TEST_F(ExtremeByIndexTest, TheIndexAnswerFollowsChanges) {
  TRZQuery change;
  change.SetDatabaseName("MEMORY");
  change.SetSQL("UPDATE ext_indexed SET T = 'zz' WHERE N = 2");
  change.ExecSQL();
  EXPECT_EQ(Row("SELECT MAX(T) FROM ext_indexed"), "zz");
  change.SetSQL("DELETE FROM ext_indexed WHERE T = 'zz' OR T = 'r20263'");
  change.ExecSQL();
  EXPECT_EQ(Row("SELECT MAX(T) FROM ext_indexed"), "R20262");
  change.SetSQL("DELETE FROM ext_indexed");
  change.ExecSQL();
  EXPECT_EQ(Row("SELECT MAX(T), MIN(N) FROM ext_indexed"), "NULL|NULL");
  EXPECT_EQ(Row("SELECT MAX(T) FROM ext_indexed"), "NULL");
}

}  // namespace
}  // namespace rz
