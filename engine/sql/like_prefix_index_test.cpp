// LIKE with a fixed start walks only that key range of an index on its
// column; the rows must be exactly those a table without indexes gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/sql/operator_test_support.h"
#include "engine/sql/query.h"
#include "platform/text/code_page_874.h"

namespace rz {
namespace {

// Cells and patterns are stored as code page 874 bytes, so a Thai literal has to pass through here
// before it is joined to ASCII text.
std::string Thai(std::u16string_view text) { return plat::Utf16ToCp874(text); }

// Both tables are filled from the same rows and only one gets indexes, so a difference between
// their results comes from the way the index is walked.
class LikePrefixIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Neighbours of the prefixes in every direction: other case, a mark,
    // a leading vowel or a Thai digit right after them.
    std::vector<std::vector<std::string>> rows;
    // The empty text and the NULL row added below sit at the low end of the order, where a range
    // with a wrong lower bound would pick them up.
    for (const std::string& text : {std::string("R6901000001"),
                                    std::string("R6901000002"),
                                    std::string("r6901000003"),
                                    std::string("R6902000001"),
                                    std::string("R6900999999"),
                                    std::string("R690"),
                                    std::string("R6901"),
                                    std::string("R69011"),
                                    "R690" + Thai(u"๑"),
                                    "R6901" + Thai(u"่"),
                                    "R6901" + Thai(u"เก"),
                                    std::string("ab"),
                                    std::string("Ab"),
                                    std::string("aB-"),
                                    std::string("a"),
                                    std::string("b"),
                                    std::string("abcdefghijklmnopqrs"),
                                    Thai(u"กา"),
                                    Thai(u"เก"),
                                    Thai(u"ก่"),
                                    Thai(u"กข"),
                                    std::string()}) {
      // T and U hold the same text, so one pattern can be tried on either column with the same
      // rows expected.
      rows.push_back({text, text});
    }
    rows.push_back({"NULL", "NULL"});
    plain_ = tables_.Make("like_plain", {"T:S", "U:S"}, rows);
    indexed_ = tables_.Make("like_indexed", {"T:S", "U:S"}, rows);
    TRZQuery create;
    create.SetDatabaseName("MEMORY");
    create.SetSQL("CREATE INDEX BY_T ON " + indexed_ + " (T)");
    create.ExecSQL();
    // BY_U runs downwards and ignores case while BY_T names neither option, so the bounds of a
    // prefix range must hold when the order is reversed and when "R6901" and "r6901" share a key.
    create.SetSQL("CREATE INDEX BY_U ON " + indexed_ + " (U DESC NOCASE)");
    create.ExecSQL();
  }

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
    // The statements have no ORDER BY, and an index walk may deliver rows in another order than a
    // plain read; sorting leaves only the contents to compare.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  MemoryTables tables_;
  std::string plain_, indexed_;
};

TEST_F(LikePrefixIndexTest, IndexedTableGivesTheRowsOfTheUnindexedCopy) {
  // The patterns cover the ways a fixed start can end: "R6901000001" has no wildcard, "R69_1%"
  // fixes only "R69", "R6901%2" needs a further test on rows inside the range, "z%" matches none
  // of the rows and "%1" has no fixed start.
  const std::vector<std::string> patterns = {
      "R6901%",  "r6901%", "R690%",     "R6901000001", "R69_1%",
      "R6901%2", "a%",     "A%",        "ab%",         "abcdefghijklmnopqr%",
      "z%",      "%1",     Thai(u"ก%"), Thai(u"เ%"),   Thai(u"ก่%")};
  for (const std::string& pattern : patterns) {
    for (const char* column : {"T", "U"}) {
      const std::string where = std::string(" WHERE ") + column + " LIKE '" + pattern + "'";
      const std::vector<std::string> expected =
          Rows(std::string("SELECT ") + column + " FROM " + plain_ + where);
      EXPECT_EQ(Rows(std::string("SELECT ") + column + " FROM " + indexed_ + where), expected)
          << where;
      // MAX may be read from one end of an index instead of from every row, so it is checked under
      // the same condition as the plain listing.
      const std::string max = std::string("SELECT MAX(") + column + ") FROM ";
      EXPECT_EQ(Rows(max + indexed_ + where), Rows(max + plain_ + where)) << where;
    }
  }
}

// The closing check against a literal count catches an error that both tables share, which
// comparing them with each other cannot.
TEST_F(LikePrefixIndexTest, APatternParameterIsReadAtEachOpen) {
  TRZQuery indexed, plain;
  for (auto [query, table] : {std::pair{&indexed, indexed_}, std::pair{&plain, plain_}}) {
    query->SetDatabaseName("MEMORY");
    query->SetSQL(std::string("SELECT COUNT(*) FROM ") + table + " WHERE T LIKE :p");
  }
  // "R6901%" comes first and last, with a different prefix and the unbounded "%" between, so a key
  // range kept from an earlier Open would give a wrong count.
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
