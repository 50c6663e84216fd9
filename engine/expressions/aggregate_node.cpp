/*
 * Computes SUM, AVG, MIN, MAX and COUNT over the rows of a group. ResetAggregate starts a group,
 * Accumulate takes in one row at a time, and GetValue turns the running state into a result
 * without changing that state. total_ holds the sum or the best value so far, row_count_ the
 * number of values counted, and seen_ the values already taken under DISTINCT. GetDataType has to
 * agree with the types the other methods produce.
 */
#include "engine/base/rz_exception.h"
#include "engine/expressions/checked_arithmetic.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/node_errors.h"

namespace rz {
namespace {

// SUM keeps floating values in their own type and adds every other number
// as LARGEINT, so a sum of INTEGER values does not wrap at 32 bits.
BaseFieldType SumType(BaseFieldType operand) {
  switch (operand) {
    case BaseFieldType::kSingle:
    case BaseFieldType::kFloat:
    case BaseFieldType::kExtended:
    case BaseFieldType::kCurrency:
      return operand;
    default:
      return BaseFieldType::kLargeint;
  }
}

}  // namespace

bool TRZExprNodeAggregated::ValueLess::operator()(const TRZVariant& left,
                                                  const TRZVariant& right) const {
  return left.Compare(right, false, false, false) == CompareCode::kLess;
}

// Answers and records in one step: a new value is inserted before false is returned, so asking
// again about the same value gives true.
bool TRZExprNodeAggregated::SeenBefore(const TRZVariant& value) {
  if (seen_.count(value) != 0) return true;
  TRZVariant copy;
  copy.Assign(value, true);
  seen_.insert(std::move(copy));
  return false;
}

void TRZExprNodeAggregated::ResetAggregate() {
  const ExprOperator op = Operator();
  // The range checks here and in Accumulate rely on the aggregates standing together in the enum,
  // from kSum to kCountAll.
  if (op < ExprOperator::kSum || op > ExprOperator::kCountAll) RaiseUnknownOperator(30134, op);
  row_count_ = 0;
  total_.Clear();
  seen_.clear();
}

void TRZExprNodeAggregated::Accumulate() {
  const ExprOperator op = Operator();
  // Counts the row without reading an operand, so nulls count too.
  if (op == ExprOperator::kCountAll) {
    ++row_count_;
    return;
  }
  if (op < ExprOperator::kSum || op > ExprOperator::kCount) RaiseUnknownOperator(30134, op);
  const TRZVariant& operand = Child(0).GetValue();
  if (op == ExprOperator::kMin || op == ExprOperator::kMax) {
    // A null operand also lands here while total_ is null and leaves it null, so the first real
    // value still replaces it.
    if (total_.IsNull()) {
      total_.Assign(operand, true);
      return;
    }
    if (operand.IsNull()) return;
    // Among values equal but for case the first one met stays.
    const CompareCode code = operand.Compare(total_, true, true, false);
    if (code == (op == ExprOperator::kMin ? CompareCode::kLess : CompareCode::kGreater)) {
      total_.Assign(operand, true);
    }
    return;
  }
  // Nulls are dropped before the numeric check and the count: 2, null, 4 gives total 6 and count
  // 2, so AVG is 3.
  if (operand.IsNull()) return;
  if (op != ExprOperator::kCount && !operand.IsNumeric()) {
    const bool sum = op == ExprOperator::kSum;
    throw ERZException::CreateFmt(
        sum ? 30132 : 30133, "Not numeric argument in numeric operator '%s'", sum ? "SUM" : "AVG");
  }
  if (distinct_ && SeenBefore(operand)) return;
  ++row_count_;
  if (op == ExprOperator::kCount) return;
  if (total_.IsNull()) {
    total_.Assign(operand, true);
    // The type is widened before anything is added: two INTEGER values of 2000000000 make
    // 4000000000, which 32 bits cannot hold.
    total_.ConvertTo(SumType(operand.DataType()));
  } else {
    ApplyChecked(total_, operand, ExprOperator::kPlus);
  }
}

TRZVariant& TRZExprNodeAggregated::GetValue() {
  switch (Operator()) {
    case ExprOperator::kSum:
    case ExprOperator::kMin:
    case ExprOperator::kMax:
      value_.Assign(total_, true);
      return value_;
    case ExprOperator::kCount:
    case ExprOperator::kCountAll:
      value_.Clear(BaseFieldType::kInteger);
      value_.SetAsInteger(row_count_);
      return value_;
    case ExprOperator::kAvg:
      value_.Clear(BaseFieldType::kFloat);
      // With nothing counted the division by zero is avoided and value_ stays as Clear left it.
      if (row_count_ > 0) value_.SetAsDouble(total_.GetAsDouble() / row_count_);
      return value_;
    default:
      RaiseUnknownOperator(30134, Operator());
  }
}

AdvancedFieldType TRZExprNodeAggregated::GetDataType() {
  switch (Operator()) {
    case ExprOperator::kCount:
    case ExprOperator::kCountAll:
      return AdvancedFieldType::kInteger;
    case ExprOperator::kAvg:
      return AdvancedFieldType::kFloat;
    case ExprOperator::kSum: {
      const AdvancedFieldType type = Child(0).GetDataType();
      // These are the four types SumType keeps; the two lists must change together.
      const bool floating =
          type == AdvancedFieldType::kSingle || type == AdvancedFieldType::kFloat ||
          type == AdvancedFieldType::kExtended || type == AdvancedFieldType::kCurrency;
      return floating ? type : AdvancedFieldType::kLargeint;
    }
    default:
      return Child(0).GetDataType();
  }
}

int32_t TRZExprNodeAggregated::GetDataSize() {
  if (Operator() == ExprOperator::kMin || Operator() == ExprOperator::kMax) {
    return Child(0).GetDataSize();
  }
  return TRZExprNode::GetDataSize();
}

bool TRZExprNodeAggregated::IsBoundTo(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                                      ExprCursor* cursor) {
  // Without a GROUP BY operator the answer is false before the base class is asked.
  return op != nullptr && op->IsGroupBy() && TRZExprNode::IsBoundTo(op, outer_op, cursor);
}

std::string TRZExprNodeAggregated::TreeLabel() const {
  return OperatorDebugName(Operator()) + (distinct_ ? " DISTINCT" : "");
}

}  // namespace rz
