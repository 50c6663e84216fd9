/*
 * Computes the truth value of comparison and boolean nodes. GetValue asks the child nodes for
 * their values, decides, and writes the answer into the node's own value_, which it returns by
 * reference, so the next evaluation overwrites it. Plain comparisons are decided in Holds; a
 * quantified one hands itself to its subquery. Prepare has to run before the rows are evaluated
 * and again after a constant changes, since it sets the constant's type and the width flag that
 * Holds reads. IN, BETWEEN and LIKE share one exit that turns the answer round for their negated
 * forms.
 */
#include "engine/expressions/predicate_nodes.h"

#include <string_view>

#include "engine/base/rz_exception.h"
#include "engine/expressions/field_node.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/node_errors.h"
#include "engine/values/like_match.h"
#include "engine/values/value_buffer.h"
#include "engine/values/value_cast.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

// An initializer list would copy its elements, which unique_ptr does not allow, hence the separate
// pushes.
TRZExprNode::Children Pair(std::unique_ptr<TRZExprNode> left, std::unique_ptr<TRZExprNode> right) {
  TRZExprNode::Children children;
  children.push_back(std::move(left));
  children.push_back(std::move(right));
  return children;
}

// NULL of the logical type, or the truth value.
void SetBooleanResult(TRZVariant& value, bool is_null, bool truth) {
  // A logical value keeps its bytes: rewriting them costs no allocation.
  if (is_null || value.DataType() != BaseFieldType::kLogical) value.Clear(BaseFieldType::kLogical);
  if (!is_null) value.SetAsBoolean(truth ? -1 : 0);
}

// Any nonzero value counts as true, while SetBooleanResult stores true as -1. Callers rule out
// NULL first.
bool IsTrue(const TRZVariant& value) { return value.GetAsBoolean() != 0; }

bool IsNarrowText(BaseFieldType type) {
  return type == BaseFieldType::kString || type == BaseFieldType::kChar;
}

// A narrow text value's characters, up to its terminator.
std::string_view TextOf(const TRZVariant& value) {
  // The view points into the value's own bytes, so it holds only while the value is alive and
  // unchanged.
  return {reinterpret_cast<const char*>(value.Data()),
          static_cast<size_t>(TextLength(value.Data(), false, value.Size()))};
}

// A value as narrow text: a text value's own characters, any other value
// converted. LIKE tests every row of a scan, so a column's text is not
// copied for it.
class NarrowText {
 public:
  explicit NarrowText(const TRZVariant& value) {
    if (IsNarrowText(value.DataType())) {
      text_ = TextOf(value);
      return;
    }
    converted_ = value.GetAsString();
    text_ = converted_;
  }
  operator std::string_view() const { return text_; }

 private:
  // The view text_ points either at the value's bytes or at converted_, so the object must not
  // outlive the value, and a copy would still look into the original's string.
  std::string converted_;
  std::string_view text_;
};

}  // namespace

TRZExprNodeComparison::TRZExprNodeComparison(ExprOperator op, bool case_insensitive, bool partial,
                                             bool null_aware, Quantifier quantifier,
                                             std::unique_ptr<TRZExprNode> left,
                                             std::unique_ptr<TRZExprNode> right)
    : TRZExprNode(op, case_insensitive, partial, Pair(std::move(left), std::move(right))),
      null_aware_(null_aware),
      quantifier_(quantifier) {}

// Looks once for a column compared with a constant, then fits the constant to the column on every
// call, because a parameter node is a constant too and may bring a new value for each run.
void TRZExprNodeComparison::Prepare() {
  if (!operands_sorted_) {
    // Side 0 covers "column op constant" and side 1 "constant op column"; the first match ends the
    // search.
    for (int field_side = 0; field_side < 2 && field_against_constant_ == nullptr; ++field_side) {
      auto* field = dynamic_cast<TRZExprNodeField*>(&Child(field_side));
      auto* constant = dynamic_cast<TRZExprNodeConst*>(&Child(1 - field_side));
      if (field == nullptr || constant == nullptr) continue;
      field_against_constant_ = field;
      constant_against_field_ = constant;
    }
    operands_sorted_ = true;
  }
  if (field_against_constant_ == nullptr) return;
  const AdvancedFieldType type = field_against_constant_->GetDataType();
  const bool narrow_field = type == AdvancedFieldType::kGuid ||
                            (IsStringOrGuidAdvancedType(type) && !IsWideStringAdvancedType(type));
  TRZVariant& constant = constant_against_field_->Constant();
  // Converting once here spares a narrow against wide comparison on every row, and lets Holds use
  // its equality shortcut when the column's values are kString.
  if (narrow_field && constant.IsWideString()) constant.ConvertTo(BaseFieldType::kString);
  // No text of the column begins with more characters than the column
  // holds: the constant is compared whole, not cut to the column's width.
  const int32_t width = field_against_constant_->GetDataSize();
  // For a column of 5 characters and the constant 'abcdef', 6 > 5 sets the flag and Holds compares
  // without the partial option. It is assigned on each call, so a shorter value later clears it.
  text_wider_than_column_ =
      Partial() && IsStringOrGuidAdvancedType(type) && width > 0 && constant.IsString() &&
      !constant.IsNull() &&
      TextLength(constant.Data(), constant.IsWideString(), constant.Size()) > width;
}

bool TRZExprNodeComparison::Holds(const TRZVariant& left, const TRZVariant& right) const {
  const bool equality = Operator() == ExprOperator::kEqual || Operator() == ExprOperator::kNotEqual;
  if (equality && !Partial() && !left.IsNull() && !right.IsNull() &&
      left.DataType() == right.DataType() && IsNarrowText(left.DataType())) {
    // A column against a text, once per row of a scan: equality needs no
    // order, and most texts settle it byte by byte.
    const bool same = plat::SameText(TextOf(left), TextOf(right), CaseInsensitive());
    // For 'a' <> 'b', same is false and the operator is not kEqual, so false == false gives true.
    return same == (Operator() == ExprOperator::kEqual);
  }
  const CompareCode code =
      left.Compare(right, null_aware_, CaseInsensitive(), Partial() && !text_wider_than_column_);
  const bool equal = code == CompareCode::kEqual;
  switch (Operator()) {
    case ExprOperator::kEqual:
      return equal;
    // Every outcome except kEqual satisfies this operator, whereas the ordering operators below
    // each require particular codes.
    case ExprOperator::kNotEqual:
      return !equal;
    case ExprOperator::kGreater:
      return code == CompareCode::kGreater;
    case ExprOperator::kLess:
      return code == CompareCode::kLess;
    case ExprOperator::kGreaterOrEqual:
      return equal || code == CompareCode::kGreater;
    case ExprOperator::kLessOrEqual:
      return equal || code == CompareCode::kLess;
    default:
      RaiseUnknownOperator(30117, Operator());
  }
}

// The result is true or false and not NULL, even for a NULL operand, so a NOT or AND above
// receives a definite value.
TRZVariant& TRZExprNodeComparison::GetValue() {
  if (!IsComparisonOperator(Operator())) RaiseUnknownOperator(30117, Operator());
  const TRZVariant& left = Child(0).GetValue();
  bool truth;
  if (quantifier_ == Quantifier::kNone) {
    truth = Holds(left, Child(1).GetValue());
  } else {
    // A quantifier presupposes that the second child is a subquery node, as this cast is not
    // checked.
    truth = static_cast<TRZExprNodeSubquery&>(Child(1)).QuantifiedTest(*this, left);
  }
  SetBooleanResult(value_, false, truth);
  return value_;
}

// True for an equality between a column of one input and a column of the other, in either order:
// R.d = L.b locates as 2 and 1 and qualifies, L.a = L.b as 1 and 1 and does not.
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
    // The sum catches two matches within one input as well as one match in each.
    if (in_left + in_right > 1) {
      throw ERZException::CreateFmt(ambiguous_code, "Ambiguous field reference to '%s'",
                                    field.FieldName());
    }
    return in_left == 1 ? 1 : in_right == 1 ? 2 : 0;
  };
  const int first_side = locate(*first, 10404);
  // Both columns are located before the result is formed, so an ambiguous second column raises
  // even when the first is found nowhere. The two codes tell which operand was ambiguous.
  const int second_side = locate(*second, 10405);
  return first_side != 0 && second_side != 0 && first_side != second_side;
}

// The quantifier comes before the partial mark, as in "= ANY partial".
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
      // NOT of NULL stays NULL; the null test comes first so that IsTrue is not asked about a
      // NULL.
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
          // A deciding operand outweighs a NULL seen earlier: NULL AND false is false. The
          // operands after it are not evaluated.
          SetBooleanResult(value_, false, stop_at);
          return value_;
        }
      }
      // No operand decided, so the result is NULL if one was seen, otherwise the opposite of
      // stop_at: true for AND, false for OR. Thus true AND NULL is NULL, and false OR false is
      // false.
      SetBooleanResult(value_, saw_null, !stop_at);
      return value_;
    }
    case ExprOperator::kIsNull:
    case ExprOperator::kIsNotNull: {
      const bool is_null = Child(0).GetValue().IsNull();
      // For a NULL operand under IS NOT NULL this is true == false, hence false.
      SetBooleanResult(value_, false, is_null == (Operator() == ExprOperator::kIsNull));
      return value_;
    }
    case ExprOperator::kExists:
      SetBooleanResult(value_, false, static_cast<TRZExprNodeSubquery&>(Child(0)).Exists());
      return value_;
    case ExprOperator::kIn:
    case ExprOperator::kNotIn: {
      const TRZVariant& tested = Child(0).GetValue();
      if (auto* subquery = dynamic_cast<TRZExprNodeSubquery*>(&Child(1))) {
        // IN is "= ANY" and NOT IN "<> ALL": a row matches when it compares
        // equal, and a NULL on either side never does (as with "="), so a
        // NULL value is never IN and always NOT IN.
        return SetPredicateResult(false, subquery->Contains(tested));
      }
      // With a list of values, a NULL tested value makes both IN and NOT IN NULL, unlike the
      // subquery form above. This test must therefore stay below that branch.
      if (tested.IsNull()) return SetPredicateResult(true, false);
      // Child 0 is the tested value, so the list starts at 1. The search ends at the first equal
      // element and leaves the rest unevaluated.
      for (size_t i = 1; i < GetChildren().size(); ++i) {
        if (tested.Compare(Child(i).GetValue(), true, true, false) == CompareCode::kEqual) {
          return SetPredicateResult(false, true);
        }
      }
      return SetPredicateResult(false, false);
    }
    case ExprOperator::kBetween:
    case ExprOperator::kNotBetween: {
      const TRZVariant& tested = Child(0).GetValue();
      const TRZVariant& low = Child(1).GetValue();
      const TRZVariant& high = Child(2).GetValue();
      if (tested.IsNull() || low.IsNull() || high.IsNull()) return SetPredicateResult(true, false);
      // Text is compared without regard to case here, whatever the node's own case setting, as it
      // is in the IN list.
      const CompareCode from_low = tested.Compare(low, true, true, false);
      const CompareCode to_high = tested.Compare(high, true, true, false);
      // Both ends are included: 5 BETWEEN 5 AND 9 gives kEqual and kLess, so true. With the bounds
      // exchanged, 5 BETWEEN 9 AND 1, the first test already fails.
      return SetPredicateResult(
          false, (from_low == CompareCode::kEqual || from_low == CompareCode::kGreater) &&
                     (to_high == CompareCode::kEqual || to_high == CompareCode::kLess));
    }
    case ExprOperator::kLike:
    case ExprOperator::kNotLike: {
      const TRZVariant& text = Child(0).GetValue();
      const TRZVariant& pattern = Child(1).GetValue();
      if (text.IsNull() || pattern.IsNull()) return SetPredicateResult(true, false);
      // The common type of the two operands picks the wide or the narrow matcher, and a pair whose
      // common type is not text is refused.
      const BaseFieldType type = GetOperationResultType(text.DataType(), pattern.DataType(), false);
      if (!IsStringBaseType(type)) {
        throw ERZException::CreateFmt(30120, "Not string argument in function '%s'", "LIKE");
      }
      // The NarrowText temporaries live until the end of the full expression, so their views stay
      // valid throughout the match.
      const bool match =
          IsWideStringBaseType(type)
              ? MatchLikePatternWide(text.GetAsWideString(), pattern.GetAsWideString(),
                                     CaseInsensitive())
              : MatchLikePattern(NarrowText(text), NarrowText(pattern), CaseInsensitive());
      return SetPredicateResult(false, match);
    }
    default:
      RaiseUnknownOperator(30116, Operator());
  }
}

// Callers pass the answer of the positive form. For 5 NOT IN (1, 2) the answer is false and
// negated is true, so the result is true. A NULL stays NULL in both forms, because the truth value
// is then ignored.
TRZVariant& TRZExprNodeBoolean::SetPredicateResult(bool is_null, bool answer) {
  const bool negated = Operator() == ExprOperator::kNotIn ||
                       Operator() == ExprOperator::kNotBetween ||
                       Operator() == ExprOperator::kNotLike;
  SetBooleanResult(value_, is_null, answer != negated);
  return value_;
}

}  // namespace rz
