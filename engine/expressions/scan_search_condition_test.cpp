#include "engine/expressions/scan_search_condition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/index_position_cache.h"
#include "engine/expressions/record_cursor_test_support.h"

namespace rz {
namespace {

using A = AdvancedFieldType;

struct IndexShape {
  std::vector<std::string> columns;
  bool descending = false;
  bool temporary = false;
  bool case_insensitive = false;
  // Built by an earlier file, which ordered a text kept cut by its cut.
  bool earlier_file = false;
};

// Tables A, B, C INTEGER and S CHAR(10) with the indexes given (IDs 1, 2,
// ...), and one filter expression over them.
class ScanPlan {
 public:
  ScanPlan()
      : cursor_({{"A", A::kInteger}, {"B", A::kInteger}, {"C", A::kInteger}, {"S", A::kChar, 10}}) {
  }

  void AddIndex(const IndexShape& shape) {
    TRZIndexDef& def = index_defs_.AddIndexDef();
    def.SetObjectId(index_defs_.GetCount());
    def.SetColumnCount(static_cast<int32_t>(shape.columns.size()));
    for (size_t i = 0; i < shape.columns.size(); ++i) {
      def.GetColumn(static_cast<int32_t>(i)).field_name = shape.columns[i];
      def.GetColumn(static_cast<int32_t>(i)).descending = shape.descending;
      def.GetColumn(static_cast<int32_t>(i)).case_insensitive = shape.case_insensitive;
    }
    def.SetTemporary(shape.temporary);
    def.SetCreatorSessionId(7);
    def.SetIndexKind(shape.earlier_file ? TRZIndexDef::kCutByPrefixOrder
                                        : TRZIndexDef::kCutByWholeValues);
  }

  // "index/code/key fields: covered conjuncts" per derived condition.
  std::vector<std::string> Derive(std::string_view filter, int32_t session_id = 0) {
    expression_.ParseFilter(&cursor_, filter, false, false);
    conditions_.AddExpression(&expression_);
    conditions_.DeriveIndexConditions(index_defs_, session_id);
    std::vector<std::string> derived;
    for (int32_t i = 0; i < conditions_.Count(); ++i) {
      const TRZScanSearchCondition& c = conditions_.Item(i);
      if (!c.Derived()) continue;
      std::string text = std::to_string(c.IndexId()) + "/" +
                         std::to_string(static_cast<int>(c.Code())) + "/" +
                         std::to_string(c.KeyFieldCount()) + ":";
      for (const auto& [expression, node] : c.Covered()) text += " " + TreeText(node);
      derived.push_back(text);
    }
    return derived;
  }

  RecordCursor cursor_;
  TRZIndexDefs index_defs_;
  TRZExpression expression_;
  TRZScanSearchConditionArray conditions_;
};

class ScanConditionTest : public ::testing::Test, public ScanPlan {};

TEST(ScanConditionDerivationTest, DerivedConditions) {
  using V = std::vector<std::string>;
  const struct {
    std::vector<IndexShape> indexes;
    const char* filter;
    V derived;
  } kCases[] = {
      {{{{"A", "B"}}}, "a = 1 AND b = 2", V{"1/1/2: (= a 1:INTEGER) (= b 2:INTEGER)"}},
      {{{{"B"}}}, "a = 1 AND b = 2", V{"1/1/1: (= b 2:INTEGER)"}},
      {{{{"A"}}, {{"B"}}},
       "a = 1 AND b = 2",
       V{"1/1/1: (= a 1:INTEGER)", "2/1/1: (= b 2:INTEGER)"}},
      // A range ends the key.
      {{{{"A", "B"}}}, "a > 1 AND b = 2", V{"1/3/1: (> a 1:INTEGER)"}},
      {{{{"A", "B"}}}, "b = 2 AND a = 1", V{"1/1/2: (= a 1:INTEGER) (= b 2:INTEGER)"}},
      {{{{"A", "B"}}}, "a = 1 AND (b = 2 OR c = 3)", V{"1/1/1: (= a 1:INTEGER)"}},
      {{{{"A", "B"}}}, "a = 1 AND b IS NULL", V{"1/1/2: (= a 1:INTEGER) (IS NULL b)"}},
      {{{{"A"}}}, "a = 1 OR a = 2", V{}},
      {{{{"A"}}}, "NOT a = 1", V{}},
      {{{{"A"}}}, "a <> 1", V{}},
      // In SQL nothing equals NULL, so the index has nothing to find.
      {{{{"A"}}}, "a = NULL", V{}},
      {{{{"A"}}}, "a = b", V{}},
      // The column reads on the left: 5 < a is a > 5.
      {{{{"A"}}}, "5 < a", V{"1/3/1: (< 5:INTEGER a)"}},
      {{{{"A"}}}, "a <= 5 AND a >= 1", V{"1/4/1: (<= a 5:INTEGER)", "1/5/1: (>= a 1:INTEGER)"}},
      {{{{"A"}, true}}, "a > 5", V{"1/2/1: (> a 5:INTEGER)"}},
      {{{{"A"}, true}}, "a IS NOT NULL", V{"1/2/1: (IS NOT NULL a)"}},
      {{{{"A"}}}, "a IS NOT NULL", V{"1/3/1: (IS NOT NULL a)"}},
      // Another session's temporary index is not there for this one.
      {{{{"A"}, false, true}}, "a = 1", V{}},
      // A case-insensitive column serves a case-sensitive comparison with
      // the key range of every case of the text, covering no conjunct.
      {{{{"S"}, false, false, true}}, "s = 'x'", V{"1/5/1:", "1/2/1:"}},
      {{{{"S"}}}, "s = 'x'", V{"1/1/1: (= s 'x':STRING)"}},
      // So does a text as wide as the column (a code of full length); one
      // wider than the column can equal no text of it.
      {{{{"S"}, false, false, true}}, "s = 'abcdefghij'", V{"1/5/1:", "1/2/1:"}},
      {{{{"S"}, false, false, true}}, "s LIKE 'abcdefghij%'", V{"1/5/1:", "1/2/1:"}},
      {{{{"S"}, false, false, true}}, "s = 'abcdefghijk'", V{}},
      // An earlier file's index keeps S cut (its columns hold no whole
      // text here) in an order other than the comparisons': it finds no
      // text, while it still finds numbers.
      {{{{"S"}, false, false, false, true}}, "s = 'x'", V{}},
      {{{{"S"}, false, false, false, true}}, "s LIKE 'x%'", V{}},
      {{{{"A"}, false, false, false, true}}, "a = 1", V{"1/1/1: (= a 1:INTEGER)"}},
  };
  for (const auto& c : kCases) {
    ScanPlan plan;
    for (const IndexShape& shape : c.indexes) plan.AddIndex(shape);
    EXPECT_EQ(plan.Derive(c.filter), c.derived) << c.filter;
  }
}

TEST_F(ScanConditionTest, KeysHoldTheValuesAndTheirNullBits) {
  AddIndex({{"A", "B"}});
  ASSERT_EQ(Derive("a = 4 AND b IS NULL").size(), 1u);
  const TRZScanSearchCondition& key = conditions_.Item(1);
  EXPECT_EQ(key.KeySize(), cursor_.RecordBufferSize());
  int32_t a = 0;
  // The key buffer is a record of the cursor's layout.
  EXPECT_EQ(key.KeyBuffer()[0] & 1, 0);  // A holds a value
  EXPECT_EQ(key.KeyBuffer()[0] & 2, 2);  // B is NULL
  std::memcpy(&a, key.KeyBuffer() + 1, 4);
  EXPECT_EQ(a, 4);
  // An SQL comparison's range must pass over NULL keys; IS NULL finds them.
  EXPECT_TRUE(key.NullKeysExcluded());

  TRZScanSearchConditionArray copies;
  copies.AddCopy(key);
  EXPECT_NE(copies.Item(0).KeyBuffer(), key.KeyBuffer());
  EXPECT_EQ(std::memcmp(copies.Item(0).KeyBuffer(), key.KeyBuffer(), key.KeySize()), 0);
  EXPECT_EQ(copies.Item(0).Covered(), key.Covered());
  EXPECT_EQ(NativeErrorOf([&] { copies.AddCopy(TRZScanSearchCondition()); }), 10388);
  EXPECT_EQ(NativeErrorOf([&] { copies.Delete(1); }), 10413);
}

TEST_F(ScanConditionTest, KeyLookupsFindNullKeys) {
  AddIndex({{"A"}});
  std::vector<TRZVariant> values(1);
  values[0].Clear(BaseFieldType::kInteger);
  expression_.BuildKeyValuesCondition(&cursor_, "A", values, false, false);
  conditions_.AddExpression(&expression_);
  conditions_.DeriveIndexConditions(index_defs_, 0);
  ASSERT_EQ(conditions_.Count(), 2);
  EXPECT_FALSE(conditions_.Item(1).NullKeysExcluded());
  EXPECT_EQ(conditions_.Item(1).KeyBuffer()[0] & 1, 1);
}

TEST_F(ScanConditionTest, KeepChosenConditionsDeletesOnlyOtherDerivedOnes) {
  AddIndex({{"A"}});
  AddIndex({{"B"}});
  AddIndex({{"C"}});
  ASSERT_EQ(Derive("a = 1 AND b = 2 AND c = 3").size(), 3u);
  int32_t first = 3;
  int32_t second = -1;
  conditions_.KeepChosenConditions(first, second);
  ASSERT_EQ(conditions_.Count(), 2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(conditions_.Item(1).IndexId(), 3);
  EXPECT_EQ(conditions_.Item(0).Expression(), &expression_);
  first = -1;
  conditions_.KeepChosenConditions(first, second);
  EXPECT_EQ(conditions_.Count(), 1);
}

TEST_F(ScanConditionTest, CoveredConjunctsLeaveTheTestForTheScanAndComeBack) {
  AddIndex({{"A", "B"}});
  ASSERT_EQ(Derive("a = 1 AND c = 3 AND b = 2").size(), 1u);
  cursor_.Set(2, [] {
    TRZVariant three;
    three.SetAsInteger(3);
    return three;
  }());
  conditions_.DetachCoveredConjuncts(1, -1);
  EXPECT_EQ(TreeText(expression_.Root()), "(AND (= c 3:INTEGER))");
  EXPECT_TRUE(expression_.GetBooleanValue());  // a and b are NULL: the key stands for them
  try {
    throw ERZException(1, "the scan failed");
  } catch (const ERZException&) {
    conditions_.ReattachCoveredConjuncts(1, -1);
  }
  EXPECT_EQ(TreeText(expression_.Root()), "(AND (= c 3:INTEGER) (= a 1:INTEGER) (= b 2:INTEGER))");
  EXPECT_FALSE(expression_.GetBooleanValue());

  // A lone conjunct is the root itself.
  TRZExpression single;
  single.ParseFilter(&cursor_, "a = 1", false, false);
  std::unique_ptr<TRZExprNode> root = single.TakeConjunct(single.Root());
  EXPECT_EQ(single.Root(), nullptr);
  single.RestoreConjunct(std::move(root));
  EXPECT_EQ(TreeText(single.Root()), "(= a 1:INTEGER)");
  TRZExprNodeConst stranger;
  EXPECT_EQ(NativeErrorOf([&] { single.TakeConjunct(&stranger); }), 20059);
}

struct FakeKeyPath {
  int32_t depth = 0;
  void Assign(const FakeKeyPath& other) { depth = other.depth; }
};

TEST(IndexPositionCacheTest, HitsOnlyForTheSameIndexRecordAndStamp) {
  TRZIndexPositionCacheOf<FakeKeyPath> cache;
  EXPECT_EQ(cache.Find(-1, 0, 0, -1), nullptr);
  cache.Store(FakeKeyPath{3}, 5, 10, 2, 77);
  ASSERT_NE(cache.Find(5, 10, 2, 77), nullptr);
  EXPECT_EQ(cache.Find(5, 10, 2, 77)->depth, 3);
  EXPECT_EQ(cache.Find(5, 10, 2, 78), nullptr);
  EXPECT_EQ(cache.Find(6, 10, 2, 77), nullptr);
  EXPECT_EQ(cache.Find(5, 11, 2, 77), nullptr);
}

}  // namespace
}  // namespace rz
