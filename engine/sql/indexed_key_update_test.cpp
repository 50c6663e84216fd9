// Changing an indexed text column through SQL and through a table
// component, at every key length up to the column's size: keys longer than
// the index keeps (20 characters) share their kept part with their
// neighbours, and the B-tree has to tell them apart by the records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components/rz_table.h"
#include "engine/sql/ddl_test_support.h"
#include "engine/sql/scratch_database_test_support.h"
#include "platform/data/variant_convert.h"

namespace rz {
namespace {

constexpr int kColumnSize = 50;

// Thai text (code page 874) of the length: consonants in turn, the last one
// chosen by `last` so that texts of one length differ only at their end.
std::string ThaiText(int length, int last) {
  static const char kConsonants[] = "\xA1\xA2\xA4\xA7\xA8\xAA\xAB\xAD";
  std::string text;
  for (int i = 0; i + 1 < length; ++i) text += kConsonants[i % 8];
  return text + kConsonants[last % 8];
}

class IndexedKeyUpdateTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    runner_.ErrorOf("DROP TABLE NAMES");
    runner_.Exec("CREATE TABLE NAMES (K INTEGER, N VARCHAR(" + std::to_string(kColumnSize) +
                 "), INDEX (N))");
  }
  void TearDown() override { runner_.ErrorOf("DROP TABLE NAMES"); }

  std::vector<std::string> KeysNamed(const std::string& text) {
    return runner_.Rows("SELECT K FROM NAMES WHERE N = '" + text + "' ORDER BY K");
  }

  ScratchDatabase database_{GetParam()};
  DdlRunner runner_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Databases, IndexedKeyUpdateTest,
                         ::testing::Values("MEMORY", "KeyUpdateDisk"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(IndexedKeyUpdateTest, KeysOfEveryLengthChangeThroughSqlAndTheTable) {
  // Row k (and its neighbour 100 + k) holds a text of length k; the two
  // differ only in their last character.
  for (int length = 1; length <= kColumnSize; ++length) {
    const std::string k = std::to_string(length);
    runner_.Exec("INSERT INTO NAMES VALUES (" + k + ", '" + ThaiText(length, 0) + "')");
    runner_.Exec("INSERT INTO NAMES VALUES (" + std::to_string(100 + length) + ", '" +
                 ThaiText(length, 1) + "')");
  }
  for (int length = 1; length <= kColumnSize; ++length) {
    const std::string k = std::to_string(length);
    SCOPED_TRACE("length " + k);
    // Through SQL: a short text, then back to one of the full length.
    runner_.Exec("UPDATE NAMES SET N = 'b' WHERE K = " + k);
    runner_.Exec("UPDATE NAMES SET N = '" + ThaiText(length, 2) + "' WHERE K = " + k);
    EXPECT_EQ(KeysNamed(ThaiText(length, 0)), std::vector<std::string>{});
    EXPECT_EQ(KeysNamed(ThaiText(length, 2)), std::vector<std::string>{k});
  }
  // Through the table component, in stored order.
  TRZTable table;
  table.SetDatabaseName(GetParam());
  table.SetTableName("NAMES");
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    if (table.FieldByName("K")->AsInteger() < 100) continue;
    const std::string text = table.FieldByName("N")->AsString();
    table.Edit();
    table.FieldByName("N")->SetAsString(ThaiText(static_cast<int>(text.size()), 3));
    table.Post();
  }
  table.Close();
  for (int length = 1; length <= kColumnSize; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    EXPECT_EQ(KeysNamed(ThaiText(length, 1)), std::vector<std::string>{});
    EXPECT_EQ(KeysNamed(ThaiText(length, 3)),
              std::vector<std::string>{std::to_string(100 + length)});
  }
  EXPECT_EQ(runner_.Rows("SELECT COUNT(*) FROM NAMES"),
            std::vector<std::string>{std::to_string(2 * kColumnSize)});
}

}  // namespace
}  // namespace rz
