#include "engine/expressions/predicate_nodes.h"

#include "engine/base/rz_exception.h"
#include "engine/expressions/field_node.h"

namespace rz {
namespace {

[[noreturn]] void RaiseUnknown(int32_t code, ExprOperator op) {
  throw ERZException::CreateFmt(code, "Unknown operator: '%s'", {OperatorToString(op)});
}

TRZExprNode::Children Pair(std::unique_ptr<TRZExprNode> left, std::unique_ptr<TRZExprNode> right) {
  TRZExprNode::Children children;
  children.push_back(std::move(left));
  children.push_back(std::move(right));
  return children;
}

// NULL of the logical type, or the truth value.
void SetBooleanResult(TRZVariant& value, bool is_null, bool truth) {
  value.Clear(BaseFieldType::kLogical);
  if (!is_null) value.SetAsBoolean(truth ? -1 : 0);
}

bool IsTrue(const TRZVariant& value) { return value.GetAsBoolean() != 0; }

}  // namespace

TRZExprNodeComparison::TRZExprNodeComparison(ExprOperator op, bool case_insensitive, bool partial,
                                             bool null_aware, Quantifier quantifier,
                                             std::unique_ptr<TRZExprNode> left,
                                             std::unique_ptr<TRZExprNode> right)
    : TRZExprNode(op, case_insensitive, partial, Pair(std::move(left), std::move(right))),
      null_aware_(null_aware),
      quantifier_(quantifier) {}

void TRZExprNodeComparison::Prepare() {
  for (int field_side = 0; field_side < 2; ++field_side) {
    auto* field = dynamic_cast<TRZExprNodeField*>(&Child(field_side));
    auto* constant = dynamic_cast<TRZExprNodeConst*>(&Child(1 - field_side));
    if (field == nullptr || constant == nullptr) continue;
    const AdvancedFieldType type = field->GetDataType();
    const bool narrow_field = type == AdvancedFieldType::kGuid ||
                              (IsStringOrGuidAdvancedType(type) && !IsWideStringAdvancedType(type));
    if (narrow_field && constant->Constant().IsWideString()) {
      constant->Constant().ConvertTo(BaseFieldType::kString);
    }
  }
}

TRZVariant& TRZExprNodeComparison::GetValue() {
  if (!IsComparisonOperator(Operator())) RaiseUnknown(30117, Operator());
  const TRZVariant& left = Child(0).GetValue();
  const TRZVariant& right = Child(1).GetValue();
  const CompareCode code = left.Compare(right, null_aware_, CaseInsensitive(), Partial());
  const bool equal = code == CompareCode::kEqual;
  const bool less = code == CompareCode::kLess;
  const bool greater = code == CompareCode::kGreater;
  bool truth = false;
  switch (Operator()) {
    case ExprOperator::kEqual:
      truth = equal;
      break;
    case ExprOperator::kNotEqual:
      truth = !equal;
      break;
    case ExprOperator::kGreater:
      truth = greater;
      break;
    case ExprOperator::kLess:
      truth = less;
      break;
    case ExprOperator::kGreaterOrEqual:
      truth = equal || greater;
      break;
    default:
      truth = equal || less;
      break;
  }
  SetBooleanResult(value_, false, truth);
  return value_;
}

bool TRZExprNodeComparison::IsJoinCondition(ExprRelationalOperator* left,
                                            ExprRelationalOperator* right) {
  if (Operator() != ExprOperator::kEqual || quantifier_ != Quantifier::kNone) return false;
  auto* first = dynamic_cast<TRZExprNodeField*>(&Child(0));
  auto* second = dynamic_cast<TRZExprNodeField*>(&Child(1));
  if (first == nullptr || second == nullptr || first->IsOuterReference() ||
      second->IsOuterReference()) {
    return false;
  }
  // Where each column is found: 0 nowhere, 1 left, 2 right, 3 ambiguous.
  auto locate = [&](const TRZExprNodeField& field, int32_t ambiguous_code) {
    int32_t column = -1;
    const int32_t in_left = left->FindFields(field.TableName(), field.FieldName(), false, column);
    const int32_t in_right = right->FindFields(field.TableName(), field.FieldName(), false, column);
    if (in_left + in_right > 1) {
      throw ERZException::CreateFmt(ambiguous_code, "Ambiguous field reference to '%s'",
                                    {field.FieldName()});
    }
    return in_left == 1 ? 1 : in_right == 1 ? 2 : 0;
  };
  const int first_side = locate(*first, 10404);
  const int second_side = locate(*second, 10405);
  return first_side != 0 && second_side != 0 && first_side != second_side;
}

std::string TRZExprNodeComparison::TreeLabel() const {
  std::string label = OperatorDebugName(Operator());
  if (quantifier_ == Quantifier::kAll) label += " ALL";
  if (quantifier_ == Quantifier::kAny) label += " ANY";
  if (Partial()) label += " partial";
  return label;
}

TRZVariant& TRZExprNodeBoolean::GetValue() {
  switch (Operator()) {
    case ExprOperator::kNot: {
      const TRZVariant& operand = Child(0).GetValue();
      SetBooleanResult(value_, operand.IsNull(), !operand.IsNull() && !IsTrue(operand));
      return value_;
    }
    case ExprOperator::kAnd:
    case ExprOperator::kOr: {
      // AND stops at the first false, OR at the first true; a NULL on the
      // way makes the result NULL unless such an operand follows.
      const bool stop_at = Operator() == ExprOperator::kOr;
      bool saw_null = false;
      for (auto& child : GetChildren()) {
        const TRZVariant& operand = child->GetValue();
        if (operand.IsNull()) {
          saw_null = true;
        } else if (IsTrue(operand) == stop_at) {
          SetBooleanResult(value_, false, stop_at);
          return value_;
        }
      }
      SetBooleanResult(value_, saw_null, !stop_at);
      return value_;
    }
    case ExprOperator::kIsNull:
    case ExprOperator::kIsNotNull: {
      const bool is_null = Child(0).GetValue().IsNull();
      SetBooleanResult(value_, false, is_null == (Operator() == ExprOperator::kIsNull));
      return value_;
    }
    default:
      RaiseUnknown(30116, Operator());
  }
}

}  // namespace rz
