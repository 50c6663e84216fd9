#pragma once

// Operators over one operand whose pipeline is the operand's own rows: the
// derived table, which puts a new select list over another operator, and
// the TOP wrapper, which keeps the first rows.

#include <cstdint>
#include <memory>

#include "engine/sql/operators/relational_operator.h"

namespace rz {

// One hidden column per visible operand column, named as the operand shows
// it, once the operand has a select list (so a grouping operand's computed
// aggregates pass through); otherwise one per operand column.
class TRZAOForwarding : public TRZAO {
 public:
  explicit TRZAOForwarding(std::unique_ptr<TRZAO> operand);

 protected:
  void InternalFirst() override { left_->First(); }
  void InternalNext() override { left_->Next(); }
  bool InternalEof() override { return left_->Eof(); }
  int64_t InternalRecordCount() override { return left_->RecordCount(); }
};

// Over an operand with a select list (a derived table over its query), its
// columns are the ones the list shows, under the names shown: a name over
// it means one of them, never another column of the query's tables, and no
// condition sinks into the query, whose names mean those other columns.
class TRZAOTableExpr : public TRZAOForwarding {
 public:
  explicit TRZAOTableExpr(std::unique_ptr<TRZAO> operand);

  ExprRelationalOperator* LeftOperand() const override;

 protected:
  bool NamesReachOperands() const override { return !over_list_; }

 private:
  bool over_list_;
};

// Keeps the first rows of its operand; with ORDER BY the operand is read in
// that order.
class TRZAOSQLTopRowCount : public TRZAOForwarding {
 public:
  explicit TRZAOSQLTopRowCount(std::unique_ptr<TRZAO> operand);

  // First row 1-based (negative: 1); count -1 for none.
  void SetTopRowCount(int64_t first_row, int64_t count) { TRZAO::SetTopRowCount(first_row, count); }
  // A condition goes to the operand: it filters the rows before TOP skips
  // and counts them.
  void SetCondition(std::unique_ptr<TRZExpression> condition) override;
};

}  // namespace rz
