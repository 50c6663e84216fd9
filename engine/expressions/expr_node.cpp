/*
 * Supplies the default behaviour of expression nodes, plus constants and the text form of a tree.
 * Preparation, aggregation, binding and record changes are passed down to the children in order,
 * so one call on the root reaches every node whose ancestors keep these defaults. Type and size
 * travel the other way, combined from the children's answers.
 */
#include "engine/expressions/expr_node.h"

#include "engine/base/rz_exception.h"
#include "engine/values/value_cast.h"

namespace rz {

TRZExprNode::TRZExprNode(ExprOperator op, bool case_insensitive, bool partial, Children children)
    : children_(std::move(children)),
      operator_(op),
      case_insensitive_(case_insensitive),
      partial_(partial) {}

void TRZExprNode::Prepare() {
  for (auto& child : children_) child->Prepare();
}

// True as soon as one child is aggregated; a node without children answers false.
bool TRZExprNode::IsAggregated() const {
  for (const auto& child : children_) {
    if (child->IsAggregated()) return true;
  }
  return false;
}

void TRZExprNode::ResetAggregate() {
  for (auto& child : children_) child->ResetAggregate();
}

void TRZExprNode::Accumulate() {
  for (auto& child : children_) child->Accumulate();
}

void TRZExprNode::BindToAO(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                           ExprCursor* outer_cursor) {
  // Passes the same operators and cursor to each child and stores nothing in this node.
  for (auto& child : children_) child->BindToAO(op, outer_op, outer_cursor);
}

void TRZExprNode::BindToCursor(ExprCursor* cursor, ExprRelationalOperator* op,
                               ExprCursor* outer_cursor) {
  for (auto& child : children_) child->BindToCursor(cursor, op, outer_cursor);
}

void TRZExprNode::SetRecordBuffer(const uint8_t* buffer, bool outer) {
  for (auto& child : children_) child->SetRecordBuffer(buffer, outer);
}

AdvancedFieldType TRZExprNode::GetDataType() {
  AdvancedFieldType type = AdvancedFieldType::kNone;
  for (size_t i = 0; i < children_.size(); ++i) {
    const AdvancedFieldType child_type = children_[i]->GetDataType();
    // Folds from left to right, starting with the first child's type. Unlike in TRZExprNodeCase, a
    // child of type kNone is not skipped.
    type = i == 0 ? child_type : GetCommonAdvancedFieldType(type, child_type, false);
  }
  // Reached with kNone by a node without children too, so such nodes need their own answer.
  if (type == AdvancedFieldType::kNone) {
    throw ERZException(30283, "Cannot determine expression type");
  }
  return type;
}

int32_t TRZExprNode::GetDataSize() {
  // Tested before the type, so other operators return 0 without a type lookup that could raise.
  if (operator_ != ExprOperator::kPlus && operator_ != ExprOperator::kConcat &&
      operator_ != ExprOperator::kCast) {
    return 0;
  }
  if (!IsStringBaseType(AdvancedToBaseFieldType(GetDataType()))) return 0;
  int32_t size = 0;
  // The sum is the room the joined text can need: operands of 2 and 3 give 5.
  for (auto& child : children_) size += child->GetDataSize();
  return size;
}

bool TRZExprNode::IsBoundTo(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                            ExprCursor* cursor) {
  for (auto& child : children_) {
    if (!child->IsBoundTo(op, outer_op, cursor)) return false;
  }
  // A node without children counts as bound, so it never stands in the way of its parent.
  return true;
}

bool TRZExprNode::IsJoinCondition(ExprRelationalOperator*, ExprRelationalOperator*) {
  return false;
}

void TRZExprNode::ResolveSelectListItems(const std::vector<TRZSelectListItem>& items,
                                         const std::vector<ExprRelationalOperator*>& from) {
  for (auto& child : children_) child->ResolveSelectListItems(items, from);
}

std::string TRZExprNode::TreeLabel() const { return OperatorDebugName(operator_); }

void TRZExprNode::AppendTreeText(std::string& out) const {
  // Leaves are written bare and inner nodes in prefix form, as in (label child child), which keeps
  // the nesting visible without precedence rules.
  if (children_.empty()) {
    out += TreeLabel();
    return;
  }
  out += '(';
  out += TreeLabel();
  for (const auto& child : children_) {
    out += ' ';
    child->AppendTreeText(out);
  }
  out += ')';
}

std::string TreeText(const TRZExprNode* node) {
  std::string text;
  // No node gives empty text, so callers may pass an optional condition directly.
  if (node != nullptr) node->AppendTreeText(text);
  return text;
}

AdvancedFieldType TRZExprNodeConst::GetDataType() {
  return BaseToAdvancedFieldType(value_.DataType());
}

int32_t TRZExprNodeConst::GetDataSize() {
  if (value_.IsNull() || !value_.IsString()) return 0;
  // Takes off the terminator, one byte for narrow text and two for wide: 'abc' gives 4 - 1 = 3, or
  // 8 - 2 = 6 when wide.
  return value_.Size() - (value_.IsWideString() ? 2 : 1);
}

std::string TRZExprNodeConst::TreeLabel() const {
  std::string text;
  if (value_.IsNull()) {
    text = "NULL";
  } else if (value_.IsString()) {
    // Quotes inside the text are not doubled, so the label is for reading and cannot be parsed
    // back.
    text.assign(1, '\'').append(value_.GetAsString()).push_back('\'');
  } else if (value_.DataType() == BaseFieldType::kLogical) {
    text = value_.GetAsBoolean() != 0 ? "TRUE" : "FALSE";
  } else {
    text = value_.GetAsString();
  }
  // The type is appended to tell apart constants that print alike, and a NULL shows its type as
  // well.
  return text + ":" + AdvancedFieldTypeName(BaseToAdvancedFieldType(value_.DataType()));
}

std::unique_ptr<TRZExprNodeConst> MakeConstNode(const TRZVariant& value) {
  auto node = std::make_unique<TRZExprNodeConst>();
  node->Constant().Assign(value, true);
  return node;
}

}  // namespace rz
