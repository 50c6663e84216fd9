/*
 * Builds an expression tree from SQL text or from field names and values, binds it to the source
 * of its columns, evaluates it, and splits conditions so that parts can move to joins. The tree
 * hangs from root_, which may be empty. Each binding here is followed by Prepare, so the order is
 * build, bind, evaluate. The methods that move conjuncts expect either a single condition as root_
 * or a top-level AND whose direct children are the conjuncts, a form that FlattenRootAnd restores
 * after parsing and joining conditions.
 */
#include "engine/expressions/expression.h"

#include "engine/base/rz_exception.h"
#include "engine/expressions/expression_parser.h"
#include "engine/expressions/field_node.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/predicate_nodes.h"
#include "platform/rtl/trim.h"
#include "platform/text/collation.h"

namespace rz {

ParseOptions TRZExpression::Options(ExprQueryContext* query) const {
  // The values are matched by position, so their order must follow that of ParseOptions.
  return ParseOptions{query, case_insensitive_, partial_compare_, null_aware_, in_memory_};
}

// Loads the lexer's current token into token_, where the parser then starts. The caller's code
// tells which kind of text ended too early: 30118 for a condition, 30136 for a value.
void TRZExpression::RequireToken(TRZLexer& lexer, int32_t code) {
  if (!lexer.GetCurrentToken(token_)) {
    throw ERZException::CreateFmt(code, "Unexpected end of SQL command found at line %d, column %d",
                                  token_.line, token_.column);
  }
}

void TRZExpression::ParseCondition(ExprQueryContext* query, TRZLexer& lexer) {
  // The old tree is dropped before anything can fail, so a syntax error leaves the expression
  // empty and not with its former condition.
  root_.reset();
  RequireToken(lexer, 30118);
  const ParseOptions options = Options(query);
  root_ = ExpressionParser(lexer, token_, options).Condition();
  FlattenRootAnd();
  // Only an expression that already has a cursor, as after ParseFilter, is bound here; otherwise
  // the caller binds it before evaluation.
  if (cursor_ != nullptr) {
    root_->BindToCursor(cursor_, nullptr, nullptr);
    root_->Prepare();
  }
}

// Unlike ParseCondition, this neither flattens nor binds the result, and a parse error leaves the
// previous tree in place because root_ is assigned last.
void TRZExpression::ParseValueExpression(ExprQueryContext* query, TRZLexer& lexer) {
  if (query != nullptr) database_name_ = query->DatabaseName();
  RequireToken(lexer, 30136);
  const ParseOptions options = Options(query);
  root_ = ExpressionParser(lexer, token_, options).ValueExpression();
}

void TRZExpression::ParseFilter(ExprCursor* cursor, std::string_view text, bool case_insensitive,
                                bool partial_compare) {
  // The cursor and both flags must be stored before ParseCondition runs, since it reads them from
  // the members.
  cursor_ = cursor;
  case_insensitive_ = case_insensitive;
  partial_compare_ = partial_compare;
  TRZLexer lexer(text, nullptr);
  if (!lexer.NextCommand()) throw ERZException(30119, "Blank SQL command");
  ParseCondition(nullptr, lexer);
}

// Pairs names and values by position: "ID;NAME" with the values 7 and 'x' becomes ID = 7 AND NAME
// = 'x'. The old tree is gone even when the counts differ and 30112 is raised. No names with no
// values gives an AND without operands, which IsEmpty counts as empty.
void TRZExpression::BuildKeyValuesCondition(ExprCursor* cursor, std::string_view field_names,
                                            std::span<const TRZVariant> key_values,
                                            bool case_insensitive, bool partial_compare) {
  root_.reset();
  null_aware_ = false;
  const std::vector<std::string> names = SplitFieldNames(field_names);
  if (names.size() != key_values.size()) {
    throw ERZException::CreateFmt(
        30112, "Count of FieldNames (%d) not equal counts of KeyValues (%d)",
        static_cast<int32_t>(names.size()), static_cast<int32_t>(key_values.size()));
  }
  std::vector<std::unique_ptr<TRZExprNode>> comparisons;
  for (size_t i = 0; i < names.size(); ++i) {
    comparisons.push_back(std::make_unique<TRZExprNodeComparison>(
        ExprOperator::kEqual, case_insensitive, partial_compare, false, Quantifier::kNone,
        std::make_unique<TRZExprNodeField>("", names[i]), MakeConstNode(key_values[i])));
  }
  if (comparisons.size() == 1) {
    root_ = std::move(comparisons[0]);
  } else {
    root_ = std::make_unique<TRZExprNodeBoolean>(ExprOperator::kAnd, true, std::move(comparisons));
  }
  // The cursor serves this one binding and is not kept in cursor_, unlike in ParseFilter.
  if (cursor != nullptr) {
    root_->BindToCursor(cursor, nullptr, nullptr);
    root_->Prepare();
  }
}

void TRZExpression::BuildFieldComparison(ExprCursor* cursor, std::string_view field_name,
                                         ExprOperator op, const TRZVariant& value) {
  null_aware_ = false;
  root_ = std::make_unique<TRZExprNodeComparison>(
      op, false, false, false, Quantifier::kNone,
      std::make_unique<TRZExprNodeField>("", std::string(field_name)), MakeConstNode(value));
  if (cursor != nullptr) {
    root_->BindToCursor(cursor, nullptr, nullptr);
    root_->Prepare();
  }
}

// The pointer leads to the root node's own value object, so the next evaluation changes what it
// shows. Unless keep_null is set, a NULL is overwritten in that object with logical false, which
// is how a filter comes to reject the row.
TRZVariant* TRZExpression::GetValue(bool keep_null) {
  if (!root_) return nullptr;
  TRZVariant& value = root_->GetValue();
  if (value.IsNull() && !keep_null) {
    // The NULL may have any type, such as integer, so the object is made logical before false is
    // stored.
    value.Clear(BaseFieldType::kLogical);
    value.SetAsBoolean(0);
  }
  return &value;
}

bool TRZExpression::GetBooleanValue() {
  // This check must come first, because GetValue returns a null pointer for an empty expression.
  if (!root_) throw ERZException(30110, "Value is Null");
  return GetValue(false)->GetAsBoolean() != 0;
}

void TRZExpression::ResetAggregates() {
  if (root_) root_->ResetAggregate();
}

void TRZExpression::Accumulate() {
  if (root_) root_->Accumulate();
}

AdvancedFieldType TRZExpression::GetDataType() {
  return root_ ? root_->GetDataType() : AdvancedFieldType::kNone;
}

int32_t TRZExpression::GetDataSize() { return root_ ? root_->GetDataSize() : 0; }

int32_t TRZExpression::GetFieldExtra() const { return root_ ? root_->GetFieldExtra() : 0; }

void TRZExpression::BindToAO(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                             ExprCursor* outer_cursor) {
  if (!root_) return;
  root_->BindToAO(op, outer_op, outer_cursor);
  root_->Prepare();
}

namespace {

void MarkSubqueryColumns(TRZExprNode& node, ExprRelationalOperator* op) {
  if (auto* subquery = dynamic_cast<TRZExprNodeSubquery*>(&node)) {
    // The answer is dropped; the call is made only for its effect on the subquery node.
    subquery->IsBoundTo(op, nullptr, nullptr);
  }
  for (auto& child : node.GetChildren()) MarkSubqueryColumns(*child, op);
}

}  // namespace

void TRZExpression::MarkSubqueryColumns(ExprRelationalOperator* op) {
  // The qualifier is needed: inside the class the plain name finds the member function and hides
  // the helper.
  if (root_) rz::MarkSubqueryColumns(*root_, op);
}

void TRZExpression::BindToCursor(ExprCursor* cursor, ExprRelationalOperator* op,
                                 ExprCursor* outer_cursor) {
  if (!root_) return;
  root_->BindToCursor(cursor, op, outer_cursor);
  root_->Prepare();
}

void TRZExpression::SetRecordBuffer(const uint8_t* buffer, bool outer) {
  if (!root_) return;
  root_->SetRecordBuffer(buffer, outer);
  root_->Prepare();
}

// A boolean node without operands also counts as empty. TakeConjunct leaves one behind when it
// removes the last operand of an AND.
bool TRZExpression::IsEmpty() const {
  return !root_ || (root_->GetChildren().empty() &&
                    dynamic_cast<TRZExprNodeBoolean*>(root_.get()) != nullptr);
}

bool TRZExpression::IsFieldReference() const {
  // The cast of a null root gives null, so an empty expression is not a field reference.
  return dynamic_cast<TRZExprNodeField*>(root_.get()) != nullptr;
}

void TRZExpression::GetFieldReference(std::string& table_name, std::string& field_name) const {
  const auto* field = dynamic_cast<TRZExprNodeField*>(root_.get());
  if (field == nullptr) throw ERZException(30198, "Node is not field");
  table_name = field->TableName();
  field_name = field->FieldName();
}

// Dissolves ANDs nested under a root AND, at any depth, by moving their operands to the end. From
// a, (b AND c), d the list becomes a, d, b, c, so written order is not kept. An OR at the root, or
// an AND below an OR, is left alone.
void TRZExpression::FlattenRootAnd() {
  if (!root_ || root_->Operator() != ExprOperator::kAnd) return;
  auto& operands = root_->GetChildren();
  for (size_t i = 0; i < operands.size();) {
    if (operands[i]->Operator() != ExprOperator::kAnd) {
      ++i;
      continue;
    }
    // Ownership is taken out before the erase, so the nested operands survive it. The index stays
    // put because the next operand has moved into this slot.
    std::unique_ptr<TRZExprNode> nested = std::move(operands[i]);
    operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(i));
    for (auto& operand : nested->GetChildren()) operands.push_back(std::move(operand));
  }
}

// Hands one conjunct to the caller, who may give it back through RestoreConjunct. Taking the root
// empties the expression; taking an operand leaves the AND standing, even with one operand or
// none. A node that is not a conjunct raises 20059.
std::unique_ptr<TRZExprNode> TRZExpression::TakeConjunct(TRZExprNode* node) {
  if (node == root_.get()) return std::move(root_);
  if (root_ && root_->Operator() == ExprOperator::kAnd) {
    auto& operands = root_->GetChildren();
    for (auto it = operands.begin(); it != operands.end(); ++it) {
      if (it->get() != node) continue;
      std::unique_ptr<TRZExprNode> taken = std::move(*it);
      operands.erase(it);
      return taken;
    }
  }
  throw ERZException(20059, "Invalid index No (IndexOf)");
}

void TRZExpression::RestoreConjunct(std::unique_ptr<TRZExprNode> node) {
  if (root_) {
    // Relies on root_ being an AND, as it is when TakeConjunct took one of its operands. The node
    // returns at the end, not in its former place.
    root_->AddChild(std::move(node));
  } else {
    root_ = std::move(node);
  }
}

void TRZExpression::Conjoin(TRZExpression&& other) {
  if (!other.root_) return;
  if (!root_) {
    root_ = std::move(other.root_);
    return;
  }
  // A root such as a OR b must be wrapped first; added to it directly, the other condition would
  // become a third alternative instead of a further restriction.
  if (root_->Operator() != ExprOperator::kAnd) {
    auto conjunction = std::make_unique<TRZExprNodeBoolean>(ExprOperator::kAnd, true);
    conjunction->AddChild(std::move(root_));
    root_ = std::move(conjunction);
  }
  root_->AddChild(std::move(other.root_));
  // The other tree may itself be an AND: a joined with (b AND c) is flattened to a, b, c.
  FlattenRootAnd();
}

void TRZExpression::ResolveSelectListItems(const std::vector<TRZSelectListItem>& items,
                                           const std::vector<ExprRelationalOperator*>& from) {
  if (root_) root_->ResolveSelectListItems(items, from);
}

// The pointers are borrowed from the tree and hold only while their nodes stay alive. A root other
// than AND counts as one conjunct.
std::vector<TRZExprNode*> TRZExpression::Conjuncts() const {
  std::vector<TRZExprNode*> conjuncts;
  if (!root_) return conjuncts;
  if (root_->Operator() != ExprOperator::kAnd) return {root_.get()};
  for (auto& operand : root_->GetChildren()) conjuncts.push_back(operand.get());
  return conjuncts;
}

std::vector<std::unique_ptr<TRZExprNode>> TRZExpression::DetachConjuncts(
    const std::vector<TRZExprNode*>& nodes) {
  std::vector<std::unique_ptr<TRZExprNode>> detached;
  // Returning here also covers an empty expression, whose root_ could not be dereferenced below.
  if (nodes.empty()) return detached;
  // The root can be listed only when it is the sole conjunct, so nothing else is left to look for.
  if (nodes.front() == root_.get()) {
    detached.push_back(std::move(root_));
    return detached;
  }
  auto& operands = root_->GetChildren();
  for (TRZExprNode* node : nodes) {
    for (auto it = operands.begin(); it != operands.end(); ++it) {
      if (it->get() != node) continue;
      detached.push_back(std::move(*it));
      operands.erase(it);
      break;
    }
  }
  // An AND that lost its last operand is dropped, while one with a single operand left stays as it
  // is.
  if (operands.empty()) root_.reset();
  return detached;
}

// Moves each conjunct to the deepest operator that can evaluate it. Operands are visited before
// the operator itself, left before right, so over a join of T1 and T2 a test on T1 alone goes to
// T1, while T1.A = T2.B stays for the join. What no operator can take remains in this expression.
void TRZExpression::DistributeToJoins(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                                      ExprCursor* outer_cursor) {
  // Operands of an outer join are skipped: filtering them beforehand could turn matched rows into
  // NULL-extended ones and change the result.
  if (!op->IsOuterJoin()) {
    if (ExprRelationalOperator* left = op->LeftOperand()) {
      DistributeToJoins(left, outer_op, outer_cursor);
    }
    if (ExprRelationalOperator* right = op->RightOperand()) {
      DistributeToJoins(right, outer_op, outer_cursor);
    }
  }
  std::vector<TRZExprNode*> movable;
  for (TRZExprNode* conjunct : Conjuncts()) {
    if (conjunct->IsBoundTo(op, outer_op, outer_cursor)) movable.push_back(conjunct);
  }
  std::vector<std::unique_ptr<TRZExprNode>> moved = DetachConjuncts(movable);
  if (moved.empty()) return;
  std::unique_ptr<TRZExprNode> condition = std::move(moved.front());
  // One conjunct is passed on unchanged; several, such as a and b, are gathered under a new AND.
  if (moved.size() > 1 && condition->Operator() != ExprOperator::kAnd) {
    auto conjunction = std::make_unique<TRZExprNodeBoolean>(ExprOperator::kAnd, true);
    conjunction->AddChild(std::move(condition));
    condition = std::move(conjunction);
  }
  for (size_t i = 1; i < moved.size(); ++i) condition->AddChild(std::move(moved[i]));
  op->SetCondition(std::make_unique<TRZExpression>(std::move(condition)));
}

// Removes the column equalities between the two operators and appends their columns to the two
// lists, where entries added together belong to the same equality. From A.ID = B.ID AND A.X > 1 it
// takes the first part, returns 1 and leaves the second as the condition.
int32_t TRZExpression::ExtractJoinFields(ExprRelationalOperator* left,
                                         ExprRelationalOperator* right,
                                         std::vector<TRZSelectListItem>& first_fields,
                                         std::vector<TRZSelectListItem>& second_fields) {
  if (!root_) return 0;
  const bool root_and = root_->Operator() == ExprOperator::kAnd;
  if (!root_and && root_->Operator() != ExprOperator::kEqual) return 0;
  std::vector<TRZExprNode*> joins;
  for (TRZExprNode* conjunct : Conjuncts()) {
    if (!conjunct->IsJoinCondition(left, right)) continue;
    joins.push_back(conjunct);
    for (int side = 0; side < 2; ++side) {
      // The cast is unchecked and relies on IsJoinCondition accepting only an "=" of two columns.
      const auto& field = static_cast<const TRZExprNodeField&>(conjunct->Child(side));
      TRZSelectListItem item;
      item.table_name = field.TableName();
      item.column_name = field.FieldName();
      (side == 0 ? first_fields : second_fields).push_back(std::move(item));
    }
  }
  // The detached nodes are destroyed at once, so this must follow the loop that copies their
  // names; afterwards only the size of joins may be used.
  DetachConjuncts(joins);
  return static_cast<int32_t>(joins.size());
}

// Cuts at semicolons, trims and upper-cases: " id; Name" gives "ID" and "NAME". An empty list
// gives no names, but "id;" gives "ID" and an empty name.
std::vector<std::string> SplitFieldNames(std::string_view list) {
  std::vector<std::string> names;
  if (list.empty()) return names;
  size_t start = 0;
  for (;;) {
    const size_t end = list.find(';', start);
    // For the last name end is npos, and substr limits the oversized length to the rest of the
    // list.
    names.push_back(plat::UpperCase(plat::Trim(list.substr(start, end - start))));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return names;
}

}  // namespace rz
