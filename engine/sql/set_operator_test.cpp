/*
 * Combines two scans with UNION, INTERSECT or EXCEPT and checks the rows, the pairing of columns
 * and the order of locking. A helper builds the operator over two tables and opens it, so an error
 * from either step reaches the test. The last test uses a scan that writes its own events to a
 * log, and builds the operator without opening it.
 */
#include "engine/sql/operators/set_operator.h"

#include <gtest/gtest.h>

#include "engine/base/test_helpers.h"
#include "engine/sql/operator_test_support.h"
#include "engine/sql/operators/forwarding_operators.h"

namespace rz {
namespace {

// A scan that logs when its table is read-locked, opened and freed (which
// releases its lock).
class LoggedScan : public TRZAOTable {
 public:
  // The log is held by reference and must outlive the scan, whose destructor still writes to it.
  LoggedScan(const std::string& table, std::vector<std::string>& log)
      : TRZAOTable(table, "", "MEMORY", "", "", false, false, ""), log_(log) {}
  // This body runs before the base class destructor, so locked_ still shows whether the lock was
  // held up to this point.
  ~LoggedScan() override { log_.push_back(locked_ ? "freed locked" : "freed"); }
  bool LockTables(int32_t tries) override {
    log_.push_back("lock");
    return TRZAOTable::LockTables(tries);
  }
  void Open(bool open_cursor, ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override {
    log_.push_back(locked_ ? "open locked" : "open");
    TRZAOTable::Open(open_cursor, outer_op, outer_cursor);
  }

 private:
  std::vector<std::string>& log_;
};

class SetOperatorTest : public ::testing::Test {
 protected:
  // Passing no by list differs from passing an empty one: null leaves the choice of columns to the
  // operator, while an empty list is refused.
  std::unique_ptr<TRZAOUnion> Set(const std::string& left, const std::string& right,
                                  TRZSetKind kind, bool distinct, bool corresponding = false,
                                  const TRZFields* by = nullptr) {
    auto op = std::make_unique<TRZAOUnion>(ScanOf(left), ScanOf(right), kind, nullptr, nullptr,
                                           corresponding, distinct, by);
    op->Open(false, nullptr, nullptr);
    return op;
  }
  // Each value becomes a row of one column. Every call passes the same "N", so tests that hold
  // several such tables must use the name returned.
  std::string Numbers(const std::vector<std::string>& values) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& value : values) rows.push_back({value});
    return tables_.Make("N", {"A:I"}, rows);
  }

  MemoryTables tables_;
};

TEST_F(SetOperatorTest, KindsWithAndWithoutAll) {
  const std::string t = Numbers({"1", "1", "2", "NULL"});
  const std::string u = Numbers({"2", "4"});
  const std::string one = Numbers({"1"});
  const std::string empty = Numbers({});
  struct Case {
    std::string left;
    std::string right;
    TRZSetKind kind;
    bool distinct;
    TestRows rows;
  };
  // Without DISTINCT, INTERSECT and EXCEPT do not count copies: a single 1 on the right keeps both
  // 1s of the left in INTERSECT and removes both in EXCEPT. A plain UNION lists the left rows and
  // then the right in their stored order, while the DISTINCT and EXCEPT results here come out
  // sorted with NULL first.
  const Case cases[] = {
      {t, u, TRZSetKind::kUnion, false, {"1", "1", "2", "NULL", "2", "4"}},
      {t, u, TRZSetKind::kUnion, true, {"NULL", "1", "2", "4"}},
      {t, u, TRZSetKind::kIntersect, true, {"2"}},
      {t, one, TRZSetKind::kIntersect, false, {"1", "1"}},
      {t, u, TRZSetKind::kExcept, true, {"NULL", "1"}},
      {t, u, TRZSetKind::kExcept, false, {"NULL", "1", "1"}},
      {t, one, TRZSetKind::kExcept, false, {"NULL", "2"}},
      {t, empty, TRZSetKind::kIntersect, false, {}},
      {u, empty, TRZSetKind::kExcept, false, {"2", "4"}},
      {empty, u, TRZSetKind::kUnion, false, {"2", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.distinct);
    EXPECT_EQ(ResultRows(*Set(c.left, c.right, c.kind, c.distinct)), c.rows);
  }
}

TEST_F(SetOperatorTest, ColumnsPairByPositionOrByName) {
  const std::string t = tables_.Make("T", {"A:S", "B:S"}, {{"1", "x"}});
  const std::string u = tables_.Make("U", {"B:S", "A:S"}, {{"y", "2"}});
  const std::string a_only = tables_.Make("V", {"A:S"}, {{"3"}});

  // U stores B before A, so pairing by position puts its y under A. Pairing by name turns the same
  // row into 2|y.
  auto by_position = Set(t, u, TRZSetKind::kUnion, false);
  EXPECT_EQ(ResultNames(*by_position), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ResultRows(*by_position), (TestRows{"1|x", "y|2"}));

  auto by_name = Set(t, u, TRZSetKind::kUnion, false, true);
  EXPECT_EQ(ResultRows(*by_name), (TestRows{"1|x", "2|y"}));

  // Only A exists on both sides, so B is dropped from the result instead of causing an error.
  auto narrowed = Set(t, a_only, TRZSetKind::kUnion, false, true);
  EXPECT_EQ(ResultRows(*narrowed), (TestRows{"1", "3"}));
  const TRZFields by_a = Items({"A"});
  EXPECT_EQ(ResultRows(*Set(t, u, TRZSetKind::kUnion, false, true, &by_a)), (TestRows{"1", "2"}));

  // The refusals in turn: two columns against one by position, a listed column that one side
  // lacks, and a list with nothing in it.
  EXPECT_EQ(NativeErrorOf([&] { Set(t, a_only, TRZSetKind::kUnion, false); }), 10338);
  const TRZFields by_b = Items({"B"});
  EXPECT_EQ(NativeErrorOf([&] { Set(t, a_only, TRZSetKind::kUnion, false, true, &by_b); }), 10339);
  const TRZFields none;
  EXPECT_EQ(NativeErrorOf([&] { Set(t, u, TRZSetKind::kUnion, false, true, &none); }), 10337);
}

TEST_F(SetOperatorTest, OperandsAreComputedUnderTheirReadLocks) {
  const std::string t = Numbers({"1", "2"});
  std::vector<std::string> log;
  // Derived tables over the scans: operands computed when they are opened.
  auto operand = [&] {
    // Opening the derived table computes its rows and then frees the scan beneath it, which is why
    // each "open" in the log is followed at once by a "freed".
    auto op = std::make_unique<TRZAOTableExpr>(std::make_unique<LoggedScan>(t, log));
    TRZFields list = Items({"A"});
    op->SetFieldList(list, 0, false);
    return op;
  };
  // Construction alone produces the whole log. Both locks come before the first read, so no other
  // writer can change the second table while the first is being computed, and each scan still
  // holds its lock when it is freed.
  TRZAOUnion op(operand(), operand(), TRZSetKind::kUnion, nullptr, nullptr, false, false, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"lock", "lock", "open locked", "freed locked",
                                           "open locked", "freed locked"}));
}

}  // namespace
}  // namespace rz
