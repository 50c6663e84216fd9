// LIKE with a fixed start, SUBSTRING(column FROM 1 FOR n) = text and BETWEEN
// walk only that key range of an index on their column; the rows must be
// exactly those a table without indexes gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/sql/query.h"
#include "platform/text/code_page_874.h"

namespace rz {
namespace {

// Runs each statement on two MEMORY tables with the same rows, one with an index on every column
// and one with none, and expects equal results, so the plain copy serves as the reference. SetUp
// builds both tables anew for each test and TearDown drops them. Literal statements go through
// ExpectSameRows, while the parameter tests keep two queries and open them again with new values.
// Thai text is converted to code page 874 before it goes into the SQL.
std::string Thai(std::u16string_view text) { return plat::Utf16ToCp874(text); }

class KeyRangeIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string name : {"range_plain", "range_indexed"}) {
      Exec("CREATE TABLE " + name + " (T VARCHAR(20), U VARCHAR(20), N INTEGER, S SMALLINT)");
    }
    // The indexes exist before the first insert, so the inserts have to maintain them. Together
    // they cover ascending and descending order and, on U, keys that ignore case, where one range
    // can hold several spellings.
    Exec("CREATE INDEX BY_T ON range_indexed (T)");
    Exec("CREATE INDEX BY_U ON range_indexed (U DESC NOCASE)");
    Exec("CREATE INDEX BY_N ON range_indexed (N DESC)");
    Exec("CREATE INDEX BY_S ON range_indexed (S)");
    // Neighbours of the prefixes in every direction: other case, a mark,
    // a leading vowel or a Thai digit right after them.
    const std::vector<std::string> texts = {"R6901000001",
                                            "R6901000002",
                                            "r6901000003",
                                            "R6902000001",
                                            "R6900999999",
                                            "R690",
                                            "R6901",
                                            "R69011",
                                            "R690" + Thai(u"๑"),
                                            "R6901" + Thai(u"่"),
                                            "R6901" + Thai(u"เก"),
                                            "ab",
                                            "Ab",
                                            "aB-",
                                            "a",
                                            "b",
                                            "abcdefghijklmnopqrs",
                                            Thai(u"กา"),
                                            Thai(u"เก"),
                                            Thai(u"ก่"),
                                            Thai(u"กข"),
                                            ""};
    // Runs one pass beyond the 22 texts to add a row with a NULL text, 23 rows in all.
    for (size_t i = 0; i <= texts.size(); ++i) {
      const std::string text = i < texts.size() ? "'" + texts[i] + "'" : "NULL";
      // Numbers go from -20 in steps of 3 up to 46, with NULL at i = 6, 13 and 20. The cast
      // matters: in size_t, 0 * 3 - 20 would wrap to a huge value.
      const std::string number = i % 7 == 6 ? "NULL" : std::to_string(int(i) * 3 - 20);
      for (const std::string name : {"range_plain", "range_indexed"}) {
        Exec("INSERT INTO " + name + " VALUES (" + text + ", " + text + ", " + number + ", " +
             number + ")");
      }
    }
  }

  // The tables outlive the queries that made them, so without the drop the next SetUp would create
  // names that already exist.
  void TearDown() override {
    for (const std::string name : {"range_plain", "range_indexed"}) Exec("DROP TABLE " + name);
  }

  static void Exec(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName("MEMORY");
    query.SetSQL(sql);
    query.ExecSQL();
  }

  // Keeps only the first field of each row and sorts, since an index walk and a table scan may
  // return rows in different orders. Repeated values stay, so a row returned twice is noticed, but
  // the order an ORDER BY gives is not checked.
  static std::vector<std::string> Rows(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName("MEMORY");
    query.SetSQL(sql);
    query.Open();
    std::vector<std::string> rows;
    for (; !query.Eof(); query.Next()) {
      plat::TField* field = query.Fields()[0];
      rows.push_back(field->IsNull() ? "NULL" : field->AsString());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // The rows of the statement (%s for the table) on the indexed table and
  // on the plain one.
  static void ExpectSameRows(const std::string& statement) {
    auto on = [&statement](const std::string& table) {
      std::string sql = statement;
      // Replaces only the first %s, so the table must come before any pattern containing those
      // characters. A statement without one makes replace throw std::out_of_range.
      sql.replace(sql.find("%s"), 2, table);
      return Rows(sql);
    };
    EXPECT_EQ(on("range_indexed"), on("range_plain")) << statement;
  }
};

// The fixed start ends at the first wildcard: R69_1% has R69 and %1 has none. Rows inside the
// range must still meet the rest of the pattern: R6901%2 takes R6901000002 but not R6901000001.
TEST_F(KeyRangeIndexTest, LikeGivesTheRowsOfTheUnindexedCopy) {
  const std::vector<std::string> patterns = {
      "R6901%",  "r6901%", "R690%",     "R6901000001", "R69_1%",
      "R6901%2", "a%",     "A%",        "ab%",         "abcdefghijklmnopqr%",
      "z%",      "%1",     Thai(u"ก%"), Thai(u"เ%"),   Thai(u"ก่%")};
  for (const std::string& pattern : patterns) {
    for (const std::string column : {"T", "U"}) {
      const std::string where = " FROM %s WHERE " + column + " LIKE '" + pattern + "'";
      ExpectSameRows("SELECT " + column + where);
      ExpectSameRows("SELECT MAX(" + column + ")" + where);
    }
  }
}

TEST_F(KeyRangeIndexTest, LeadingSubstringGivesTheRowsOfTheUnindexedCopy) {
  // Texts shorter and longer than the part, other case, trailing spaces,
  // wildcards taken as they are, and Thai marks and vowels; parts longer
  // than the column and than the text compared.
  const std::vector<std::string> texts = {"R6901",
                                          "r6901",
                                          "R690",
                                          "R6901 ",
                                          "R69011",
                                          "R",
                                          "ab",
                                          "AB",
                                          "a",
                                          "a%",
                                          "z",
                                          "",
                                          Thai(u"ก"),
                                          Thai(u"กา"),
                                          Thai(u"เ"),
                                          Thai(u"ก่"),
                                          "R690" + Thai(u"๑")};
  for (const std::string& text : texts) {
    for (const std::string column : {"T", "U"}) {
      // 30 is more than the VARCHAR(20) holds, so the part is the whole text; a length of 1 cuts
      // R6901 to R, too short to equal a longer text.
      for (const std::string length : {"1", "2", "4", "5", "6", "30"}) {
        const std::string part = "SUBSTRING(" + column + " FROM 1 FOR " + length + ")";
        ExpectSameRows("SELECT " + column + " FROM %s WHERE " + part + " = '" + text + "'");
        ExpectSameRows("SELECT " + column + " FROM %s WHERE '" + text + "' = " + part +
                       " ORDER BY " + column);
      }
    }
  }
  // Not a leading part, or not "=": the whole scan as before.
  for (const std::string where :
       {"SUBSTRING(T FROM 2 FOR 4) = '6901'", "SUBSTRING(T FROM 1 FOR 4) <> 'R690'",
        "SUBSTRING(T FROM 1) = 'R6901'", "SUBSTRING(T FROM 1 FOR 4) = NULL"}) {
    ExpectSameRows("SELECT T FROM %s WHERE " + where);
  }
}

TEST_F(KeyRangeIndexTest, ALeadingSubstringParameterIsReadAtEachOpen) {
  TRZQuery indexed, plain;
  for (auto [query, table] :
       {std::pair{&indexed, "range_indexed"}, std::pair{&plain, "range_plain"}}) {
    query->SetDatabaseName("MEMORY");
    query->SetSQL(std::string("SELECT COUNT(*) FROM ") + table +
                  " WHERE SUBSTRING(T FROM 1 FOR 5) = :p");
  }
  // The statement text stays the same, so the range has to follow the value at each Open. With FOR
  // 5, abcdefghijklmnopqrs yields abcde and does not count for ab. R6901 comes back at the end to
  // show that no earlier range lingers.
  for (const std::string prefix : {"R6901", "R6902", "R690", "ab", "R6901"}) {
    for (TRZQuery* query : {&indexed, &plain}) {
      query->Close();
      query->ParamByName("p").SetAsString(prefix);
      query->Open();
    }
    EXPECT_EQ(indexed.Fields()[0]->AsInteger(), plain.Fields()[0]->AsInteger()) << prefix;
  }
  // A literal count catches an error that both queries share.
  EXPECT_EQ(indexed.Fields()[0]->AsInteger(), 7);
}

// Both bounds count: 1 AND 13 takes 1, 4, 7, 10 and 13, while -19 AND -18 falls between the stored
// -20 and -17. N is indexed downwards and S upwards, so the ranges are met in both directions.
TEST_F(KeyRangeIndexTest, BetweenGivesTheRowsOfTheUnindexedCopy) {
  // Bounds inside, across and outside the values, reversed, and beyond
  // what a SMALLINT holds; floats and text use no index.
  const std::vector<std::string> ranges = {"1 AND 13",          "-20 AND 10",  "-19 AND -18",
                                           "4 AND 4",           "10 AND 1",    "0 AND 1000",
                                           "40 AND 3000000000", "1.5 AND 7.5", "'-20' AND '10'"};
  for (const std::string& range : ranges) {
    for (const std::string column : {"N", "S"}) {
      ExpectSameRows("SELECT " + column + ", T FROM %s WHERE " + column + " BETWEEN " + range);
      // The condition on T lies outside the number range, so the smallest number in the range may
      // belong to a row that must be passed over.
      ExpectSameRows("SELECT MIN(" + column + ") FROM %s WHERE " + column + " BETWEEN " + range +
                     " AND T LIKE 'R%'");
    }
  }
}

TEST_F(KeyRangeIndexTest, APatternParameterIsReadAtEachOpen) {
  TRZQuery indexed, plain;
  for (auto [query, table] :
       {std::pair{&indexed, "range_indexed"}, std::pair{&plain, "range_plain"}}) {
    query->SetDatabaseName("MEMORY");
    query->SetSQL(std::string("SELECT COUNT(*) FROM ") + table + " WHERE T LIKE :p");
  }
  // A lone % has no fixed start, so the same query goes from a narrow range to the whole column
  // and back.
  for (const std::string pattern : {"R6901%", "R6902%", "%", "a%", "R6901%"}) {
    for (TRZQuery* query : {&indexed, &plain}) {
      query->Close();
      query->ParamByName("p").SetAsString(pattern);
      query->Open();
    }
    EXPECT_EQ(indexed.Fields()[0]->AsInteger(), plain.Fields()[0]->AsInteger()) << pattern;
  }
  // The Thai digit one is the same character as "1" for LIKE and the order.
  EXPECT_EQ(indexed.Fields()[0]->AsInteger(), 7);
}

}  // namespace
}  // namespace rz
