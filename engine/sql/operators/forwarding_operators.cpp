/*
 * Builds operators that show their operand's columns as hidden columns of their own and leave the
 * reading of rows to the operand.
 */
#include "engine/sql/operators/forwarding_operators.h"

namespace rz {

TRZAOForwarding::TRZAOForwarding(std::unique_ptr<TRZAO> operand)
    : TRZAO(std::move(operand), nullptr, "", "") {
  materialized_ = false;
  const std::vector<TRZFieldLink>& source = left_->Columns();
  auto add = [&](int32_t index) {
    // The copy stays tied to the operand and to the column's index there, even when only some
    // columns are taken over.
    TRZFieldLink column = CopyColumn(source[index], left_.get(), index);
    if (left_->FieldListSet()) column.name = source[index].display_name;
    column.hidden = true;
    AppendColumn(std::move(column));
  };
  if (left_->FieldListSet()) {
    for (int32_t index : left_->VisibleColumns()) add(index);
  } else {
    for (int32_t i = 0; i < static_cast<int32_t>(source.size()); ++i) add(i);
  }
}

// The base constructor has already taken the operand, so the flag is read from left_; a select
// list set on the operand later would not change it.
TRZAOTableExpr::TRZAOTableExpr(std::unique_ptr<TRZAO> operand)
    : TRZAOForwarding(std::move(operand)), over_list_(left_->FieldListSet()) {}

ExprRelationalOperator* TRZAOTableExpr::LeftOperand() const {
  return over_list_ ? nullptr : left_.get();
}

TRZAOSQLTopRowCount::TRZAOSQLTopRowCount(std::unique_ptr<TRZAO> operand)
    : TRZAOForwarding(std::move(operand)) {}

void TRZAOSQLTopRowCount::SetCondition(std::unique_ptr<TRZExpression> condition) {
  left_->SetCondition(std::move(condition));
}

}  // namespace rz
