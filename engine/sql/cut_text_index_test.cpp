// An index keeps the first 20 characters of a longer text. Ranges along it
// must still hold exactly the rows a table without indexes gives, and its
// order must be the one comparisons use, where the characters cut off
// outweigh the case of a letter or a tone mark kept: on MEMORY, a file and
// a shared file, ascending, descending and NOCASE, and on a file also
// after the index is read back from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "engine/sql/scratch_database_test_support.h"
#include "platform/text/code_page_874.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

std::string Thai(std::u16string_view text) { return plat::Utf16ToCp874(text); }

// Texts that tie on their first 20 characters' letters, or differ there
// only by case or tone marks, cut inside a run of marks or after a leading
// vowel, beside shorter ones.
std::vector<std::string> Texts() {
  const std::string ko = Thai(u"ก"), kho = Thai(u"ข"), kho_khwai = Thai(u"ค");
  const std::string khos(18, kho[0]);
  return {"abcdefghijklmnopqrsT",
          "abcdefghijklmnopqrstu",
          "abcdefghijklmnopqrst",
          "abcdefghijklmnopqrs",
          "ABCDEFGHIJKLMNOPQRSTU",
          "abcdefghijklmnopqrsTa",
          "abcdefghijklmnopqrsu",
          "a",
          ko + khos + Thai(u"้") + kho_khwai,
          Thai(u"ก่") + khos,
          Thai(u"ก่") + khos + kho_khwai,
          ko + khos + kho,
          ko + khos + Thai(u"่"),
          ko + khos,
          std::string(19, ko[0]) + Thai(u"เก"),
          std::string(19, ko[0]) + kho,
          ko};
}

struct IndexedCopy {
  const char* table;
  const char* columns;
  bool descending;
  bool no_case;
};

const IndexedCopy kCopies[] = {{"cut_asc", "C", false, false},
                               {"cut_desc", "C DESC", true, false},
                               {"cut_nocase", "C NOCASE", false, true},
                               {"cut_nocase_desc", "C DESC NOCASE", true, true}};

class CutTextIndexTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    Exec("CREATE TABLE cut_plain (C VARCHAR(40), N INTEGER)");
    for (const IndexedCopy& copy : kCopies) {
      Exec(std::string("CREATE TABLE ") + copy.table + " (C VARCHAR(40), N INTEGER)");
      Exec(std::string("CREATE INDEX BY_C ON ") + copy.table + " (" + copy.columns + ")");
    }
    const std::vector<std::string> texts = Texts();
    for (size_t i = 0; i <= texts.size(); ++i) {
      const std::string value = i < texts.size() ? "'" + texts[i] + "'" : "NULL";
      for (const char* table : Tables()) {
        Exec(std::string("INSERT INTO ") + table + " VALUES (" + value + ", " +
             std::to_string(i) + ")");
      }
    }
    // The indexes are read back from the file.
    database_.Reconnect();
  }

  void TearDown() override {
    if (OnDisk()) return;
    for (const char* table : Tables()) Exec(std::string("DROP TABLE ") + table);
  }

  bool OnDisk() const { return std::string(GetParam()) != "MEMORY"; }

  static std::vector<const char*> Tables() {
    std::vector<const char*> tables = {"cut_plain"};
    for (const IndexedCopy& copy : kCopies) tables.push_back(copy.table);
    return tables;
  }

  void Exec(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName(GetParam());
    query.SetSQL(sql);
    query.ExecSQL();
  }

  std::vector<std::string> Rows(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName(GetParam());
    query.SetSQL(sql);
    query.Open();
    std::vector<std::string> rows;
    for (; !query.Eof(); query.Next()) rows.push_back(query.Fields()[0]->AsString());
    return rows;
  }

  // The rows of the statement (%s for the table) on each indexed copy and
  // on the plain one, as multisets.
  void ExpectRowsOfThePlainTable(const std::string& statement) {
    auto on = [&](const std::string& table) {
      std::string sql = statement;
      sql.replace(sql.find("%s"), 2, table);
      std::vector<std::string> rows = Rows(sql);
      std::sort(rows.begin(), rows.end());
      return rows;
    };
    const std::vector<std::string> expected = on("cut_plain");
    for (const IndexedCopy& copy : kCopies) {
      ASSERT_EQ(on(copy.table), expected) << statement << " on " << copy.table;
    }
  }

  ScratchDatabase database_{GetParam(), std::string(GetParam()) == "CutShared"};
};

INSTANTIATE_TEST_SUITE_P(Databases, CutTextIndexTest,
                         ::testing::Values("MEMORY", "CutDisk", "CutShared"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(CutTextIndexTest, RangesGiveTheRowsOfTheUnindexedCopy) {
  const std::vector<std::string> texts = Texts();
  for (const std::string& text : texts) {
    for (const std::string op : {"=", "<", "<=", ">", ">="}) {
      ExpectRowsOfThePlainTable("SELECT N FROM %s WHERE C " + op + " '" + text + "'");
    }
  }
  ExpectRowsOfThePlainTable("SELECT N FROM %s WHERE C BETWEEN '" + texts[0] + "' AND '" +
                            texts[1] + "'");
  ExpectRowsOfThePlainTable("SELECT N FROM %s WHERE C BETWEEN '" + texts[9] + "' AND '" +
                            texts[8] + "'");
  ExpectRowsOfThePlainTable("SELECT N FROM %s WHERE C > '" + texts[9] + "' AND C < '" +
                            texts[10] + "'");
}

// A table read along each index, both ways, and ORDER BY over each copy,
// come in the order the comparisons give.
TEST_P(CutTextIndexTest, ReadsAlongTheIndexOrderAsTheComparisonDoes) {
  auto expect_ordered = [](const std::vector<std::string>& texts, bool descending, bool no_case,
                           const std::string& what) {
    ASSERT_EQ(texts.size(), Texts().size()) << what;
    for (size_t i = 1; i < texts.size(); ++i) {
      const int c = plat::CompareText(texts[i - 1], texts[i], no_case);
      EXPECT_TRUE(descending ? c >= 0 : c <= 0) << what << ": " << texts[i - 1] << " before "
                                                << texts[i];
    }
  };
  for (const IndexedCopy& copy : kCopies) {
    TRZTable table;
    table.SetDatabaseName(GetParam());
    table.SetTableName(copy.table);
    table.SetIndexName("BY_C");
    table.Open();
    for (const bool forward : {true, false}) {
      std::vector<std::string> texts;
      if (forward) {
        table.First();
      } else {
        table.Last();
      }
      while (forward ? !table.Eof() : !table.Bof()) {
        plat::TField* field = table.FieldByName("C");
        if (!field->IsNull()) texts.push_back(field->AsString());
        if (forward) {
          table.Next();
        } else {
          table.Prior();
        }
      }
      if (!forward) std::reverse(texts.begin(), texts.end());
      expect_ordered(texts, copy.descending, copy.no_case, copy.table);
    }
    table.Close();
    for (const std::string direction : {"", " DESC"}) {
      expect_ordered(Rows(std::string("SELECT C FROM ") + copy.table +
                          " WHERE C IS NOT NULL ORDER BY C" + direction),
                     !direction.empty(), false, copy.table + direction);
    }
  }
}

}  // namespace
}  // namespace rz
