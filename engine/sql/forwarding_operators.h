#pragma once

// Operators over one operand whose pipeline is the operand's own rows: the
// derived table, which puts a new select list over another operator, and
// the TOP wrapper, which keeps the first rows.

#include <cstdint>
#include <memory>

#include "engine/sql/relational_operator.h"

namespace rz {

class TRZAOForwarding : public TRZAO {
 public:
  explicit TRZAOForwarding(std::unique_ptr<TRZAO> operand);

 protected:
  void InternalFirst() override { left_->First(); }
  void InternalNext() override { left_->Next(); }
  bool InternalEof() override { return left_->Eof(); }
  int64_t InternalRecordCount() override { return left_->RecordCount(); }
};

// One hidden column per visible operand column (per operand column when the
// operand has no select list), named as the operand shows it.
class TRZAOTableExpr : public TRZAOForwarding {
 public:
  explicit TRZAOTableExpr(std::unique_ptr<TRZAO> operand);
};

// One hidden column per operand column. The operand's ORDER BY decides
// which rows come first.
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
