// Random tables with NULLs and random filters: a table with indexes on the
// filtered columns, the same table without any, and a plain evaluation of
// the conditions in C++ must all give the same rows, in every order the
// cursor can read in.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>

#include "engine/storage/cursor/cursor_test_support.h"

namespace rz::testing {
namespace {

// One row in the form the brute-force check works on. The id is never NULL and is unique within a
// table, so lists of ids are enough to compare results; an empty optional stands for NULL.
struct Record {
  int32_t id;
  std::optional<int32_t> a;
  std::optional<int32_t> b;
};

// One condition of a filter. The operator is kept as filter text, and the value is ignored for the
// two NULL tests.
struct Comparison {
  int column;  // 0 A, 1 B
  std::string op;
  int32_t value;
};

// The order fixes the column numbers used below: ID is 0, A is 1 and B is 2.
void AddFields(TRZFieldDefs& fields) {
  for (const char* name : {"ID", "A", "B"}) {
    TRZFieldDef& field = fields.AddFieldDef();
    field.SetName(name);
    field.SetDataType(AdvancedFieldType::kInteger, 0);
  }
}

// SQL rules: a NULL operand makes "<>" true and every other comparison
// false; IS NULL and IS NOT NULL test the operand.
bool Holds(const Comparison& c, const Record& r) {
  // The NULL tests come first and the empty operand next, so that the comparisons after them can
  // read the value. The last return covers ">=", the one operator left.
  const std::optional<int32_t>& v = c.column == 0 ? r.a : r.b;
  if (c.op == "IS NULL") return !v;
  if (c.op == "IS NOT NULL") return v.has_value();
  if (!v) return c.op == "<>";
  if (c.op == "=") return *v == c.value;
  if (c.op == "<>") return *v != c.value;
  if (c.op == "<") return *v < c.value;
  if (c.op == ">") return *v > c.value;
  if (c.op == "<=") return *v <= c.value;
  return *v >= c.value;
}

// For example, {0, "<=", 5} and {1, "IS NULL", 3} give "A <= 5 AND B IS NULL"; the 3 is dropped.
std::string Text(const std::vector<Comparison>& conjuncts) {
  std::ostringstream text;
  for (size_t i = 0; i < conjuncts.size(); ++i) {
    const Comparison& c = conjuncts[i];
    if (i > 0) text << " AND ";
    text << (c.column == 0 ? "A " : "B ") << c.op;
    if (c.op.find("NULL") == std::string::npos) text << " " << c.value;
  }
  return text.str();
}

std::vector<int32_t> Ids(TRZLocalCursor& cursor, bool forward) {
  std::vector<int32_t> ids;
  // The first column of this table is ID, which ReadAll delivers as the row's a. Sorting makes
  // results from different orders comparable, while a row delivered twice still shows as a
  // duplicate.
  for (const Row& row : ReadAll(cursor, forward)) ids.push_back(row.a.value_or(-1));
  std::sort(ids.begin(), ids.end());
  return ids;
}

void InsertRecord(TRZLocalCursor& cursor, const Record& r) {
  cursor.InitRecordBuffer(cursor.RecordBuffer(), true);
  TRZVariant value;
  value.SetAsInteger(r.id);
  cursor.SetFieldValue(value, 0, nullptr, false);
  for (int column = 0; column < 2; ++column) {
    const std::optional<int32_t>& v = column == 0 ? r.a : r.b;
    TRZVariant field;
    // A variant that is given no value stores NULL in the column.
    if (v) field.SetAsInteger(*v);
    cursor.SetFieldValue(field, column + 1, nullptr, false);
  }
  cursor.Post(true);
  ASSERT_EQ(cursor.ResultCode(), 0);
}

TEST(ScanPropertyTest, IndexedPlainAndBruteForceAgree) {
  // The fixed seed makes every run draw the same tables and filters, so a failure can be repeated.
  std::mt19937 random(20261212);
  const char* ops[] = {"=", "<>", "<", ">", "<=", ">=", "IS NULL", "IS NOT NULL"};
  TRZFieldDefs fields;
  AddFields(fields);
  TRZIndexDefs indexes;
  AddIndexDef(indexes, "BY_A", {"A"});
  AddIndexDef(indexes, "BY_B", {"B"});
  AddIndexDef(indexes, "BY_AB", {"A", "B"});
  for (int round = 0; round < 6; ++round) {
    TableFixture indexed("MEMORY", indexes, &fields);
    TableFixture plain("MEMORY", {}, &fields);
    std::vector<Record> records;
    // Between 20 and 219 records.
    const int count = 20 + static_cast<int>(random() % 200);
    auto maybe = [&]() -> std::optional<int32_t> {
      // One value in five is NULL and the others lie in 0 to 11, so the indexes hold many equal
      // keys.
      if (random() % 5 == 0) return std::nullopt;
      return static_cast<int32_t>(random() % 12);
    };
    for (int32_t id = 0; id < count; ++id) {
      // The elements of a braced list are evaluated from left to right, so A is drawn before B
      // with every compiler.
      records.push_back({id, maybe(), maybe()});
      InsertRecord(indexed.Cursor(), records.back());
      InsertRecord(plain.Cursor(), records.back());
    }
    for (int query = 0; query < 15; ++query) {
      std::vector<Comparison> conjuncts(1 + random() % 3);
      for (Comparison& c : conjuncts) {
        // The values run from -1 to 12, one step beyond the stored 0 to 11 on either side, so some
        // conditions match no value or every value that is not NULL.
        c = {static_cast<int>(random() % 2), ops[random() % 8],
             static_cast<int32_t>(random() % 14) - 1};
      }
      const std::string filter = Text(conjuncts);
      SCOPED_TRACE(filter);
      std::vector<int32_t> expected;
      // Records are visited by rising id, which leaves the expected list sorted; the comparisons
      // with Ids and the binary search below depend on that.
      for (const Record& r : records) {
        if (std::all_of(conjuncts.begin(), conjuncts.end(),
                        [&](const Comparison& c) { return Holds(c, r); })) {
          expected.push_back(r.id);
        }
      }
      plain.Cursor().SetFilter(filter, false, false);
      EXPECT_EQ(Ids(plain.Cursor(), true), expected);
      for (const char* order : {"", "BY_A", "BY_B", "BY_AB"}) {
        SCOPED_TRACE(order);
        TRZLocalCursor& cursor = indexed.Cursor();
        cursor.SetIndexName(order);
        cursor.SetFilter(filter, false, false);
        EXPECT_EQ(Ids(cursor, true), expected);
        EXPECT_EQ(Ids(cursor, false), expected);
        EXPECT_EQ(cursor.GetRecordCount(), static_cast<int64_t>(expected.size()));
      }
      // A range on A, alone and under the filter.
      TRZLocalCursor& cursor = indexed.Cursor();
      const auto low = static_cast<int32_t>(random() % 12);
      // At most four above the low end. With equal ends and an open side, such as 5 < A <= 5, the
      // range is empty.
      const int32_t high = low + static_cast<int32_t>(random() % 5);
      const bool low_open = random() % 2, high_open = random() % 2;
      SCOPED_TRACE(std::to_string(low) + (low_open ? " < A " : " <= A ") +
                   (high_open ? "< " : "<= ") + std::to_string(high));
      // Range keys are laid out like a record, and only A is filled in.
      std::vector<uint8_t> low_key(cursor.RecordBufferSize()), high_key(cursor.RecordBufferSize());
      TRZVariant bound;
      bound.SetAsInteger(low);
      cursor.SetFieldValue(bound, 1, low_key.data(), false);
      bound.SetAsInteger(high);
      cursor.SetFieldValue(bound, 1, high_key.data(), false);
      // The range applies to the active index, so the index on A is selected before SetRange.
      cursor.SetIndexName("BY_A");
      cursor.SetRange(low_key.data(), high_key.data(), low_open, high_open, 1, 1);
      auto in_range = [&](const Record& r) {
        // A record whose A is NULL lies in no range.
        return r.a && (low_open ? *r.a > low : *r.a >= low) &&
               (high_open ? *r.a < high : *r.a <= high);
      };
      std::vector<int32_t> ranged, ranged_filtered;
      for (const Record& r : records) {
        if (!in_range(r)) continue;
        ranged.push_back(r.id);
        if (std::binary_search(expected.begin(), expected.end(), r.id)) {
          ranged_filtered.push_back(r.id);
        }
      }
      // The filter set in the loop above is still active here, so range and filter must hold
      // together. After CancelFilter the range has to stand alone.
      EXPECT_EQ(Ids(cursor, true), ranged_filtered);
      cursor.CancelFilter();
      EXPECT_EQ(Ids(cursor, true), ranged);
      EXPECT_EQ(Ids(cursor, false), ranged);
      EXPECT_EQ(cursor.GetRecordCount(), static_cast<int64_t>(ranged.size()));
      // Leaves the cursor without range or filter for the next query.
      cursor.CancelRange();
    }
  }
}

}  // namespace
}  // namespace rz::testing
