#include "engine/expressions/function_nodes.h"

#include "engine/base/rz_exception.h"

namespace rz {
namespace {

[[noreturn]] void RaiseUnknown(int32_t code, ExprOperator op) {
  throw ERZException::CreateFmt(code, "Unknown operator: '%s'", {OperatorToString(op)});
}

}  // namespace

TRZVariant& TRZExprNodeArithmetic::GetValue() {
  const ExprOperator op = Operator();
  if (op < ExprOperator::kPlus || op > ExprOperator::kDivide) RaiseUnknown(30121, op);
  value_.Assign(Child(0).GetValue(), true);
  if (op == ExprOperator::kMinus) {
    value_.Negate();
    return value_;
  }
  for (size_t i = 1; i < GetChildren().size(); ++i) {
    const TRZVariant& operand = Child(i).GetValue();
    if (op == ExprOperator::kPlus) value_.Add(operand);
    if (op == ExprOperator::kMultiply) value_.Multiply(operand);
    if (op == ExprOperator::kDivide) value_.Divide(operand);
  }
  return value_;
}

TRZVariant& TRZExprNodeStringFunction::GetValue() {
  if (Operator() != ExprOperator::kConcat) RaiseUnknown(30131, Operator());
  value_.Assign(Child(0).GetValue(), true);
  if (!value_.IsString()) value_.ConvertTo(BaseFieldType::kString);
  for (size_t i = 1; i < GetChildren().size(); ++i) value_.Add(Child(i).GetValue());
  return value_;
}

TRZVariant& TRZExprNodeAggregated::GetValue() { RaiseUnknown(30134, Operator()); }
void TRZExprNodeAggregated::ResetAggregate() { RaiseUnknown(30134, Operator()); }
void TRZExprNodeAggregated::Accumulate() { RaiseUnknown(30134, Operator()); }

AdvancedFieldType TRZExprNodeAggregated::GetDataType() {
  switch (Operator()) {
    case ExprOperator::kCount:
    case ExprOperator::kCountAll:
      return AdvancedFieldType::kInteger;
    case ExprOperator::kAvg:
      return AdvancedFieldType::kFloat;
    case ExprOperator::kSum: {
      const AdvancedFieldType type = Child(0).GetDataType();
      const bool floating =
          type == AdvancedFieldType::kSingle || type == AdvancedFieldType::kFloat ||
          type == AdvancedFieldType::kExtended || type == AdvancedFieldType::kCurrency;
      return floating ? type : AdvancedFieldType::kLargeint;
    }
    default:
      return Child(0).GetDataType();
  }
}

bool TRZExprNodeAggregated::IsBoundTo(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                                      ExprCursor* cursor) {
  return op != nullptr && op->IsGroupBy() && TRZExprNode::IsBoundTo(op, outer_op, cursor);
}

std::string TRZExprNodeAggregated::TreeLabel() const {
  return OperatorDebugName(Operator()) + (distinct_ ? " DISTINCT" : "");
}

TRZVariant& TRZExprNodeDateFunction::GetValue() { RaiseUnknown(30130, Operator()); }

std::string TRZExprNodeDateFunction::TreeLabel() const {
  std::string label = OperatorDebugName(Operator());
  if (!picture_.empty()) label += " '" + picture_ + "'";
  return label;
}

TRZVariant& TRZExprNodeCast::GetValue() { RaiseUnknown(30121, Operator()); }

std::string TRZExprNodeCast::TreeLabel() const { return "CAST " + AdvancedFieldTypeName(target_); }

TRZVariant& TRZExprNodeSystem::GetValue() { RaiseUnknown(30338, Operator()); }

std::string TRZExprNodeSystem::TreeLabel() const {
  std::string label = OperatorDebugName(Operator());
  if (Operator() == ExprOperator::kLastAutoinc) {
    label += " " + table_name_ + "." + field_name_ + (in_memory_ ? " MEMORY" : "");
  }
  return label;
}

TRZVariant& TRZExprNodeBlob::GetValue() { RaiseUnknown(30121, Operator()); }

int32_t TRZExprNodeCase::WhenCount() const {
  const size_t pairs = GetChildren().size() - FirstWhen() - (has_else_ ? 1 : 0);
  return static_cast<int32_t>(pairs / 2);
}

TRZVariant& TRZExprNodeCase::GetValue() { RaiseUnknown(30121, Operator()); }

void TRZExprNodeCase::AppendTreeText(std::string& out) const {
  out += "(CASE";
  if (has_input_) {
    out += ' ';
    Child(0).AppendTreeText(out);
  }
  for (int32_t i = 0; i < WhenCount(); ++i) {
    out += " (WHEN ";
    When(i).AppendTreeText(out);
    out += ' ';
    Result(i).AppendTreeText(out);
    out += ')';
  }
  if (has_else_) {
    out += " (ELSE ";
    GetChildren().back()->AppendTreeText(out);
    out += ')';
  }
  out += ')';
}

TRZVariant& TRZExprNodeSubquery::GetValue() { RaiseUnknown(30116, Operator()); }

std::string TRZExprNodeSubquery::TreeLabel() const {
  return "SUBQUERY " + std::to_string(command_index_) + ":" + std::to_string(token_index_);
}

}  // namespace rz
