#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expressions/expr_node.h"
#include "engine/expressions/sql_lexer.h"

namespace rz {

struct ParseOptions;

// The engine's one expression language: a tree of nodes parsed from SQL
// tokens or a filter text, or built for Locate and key lookups. Owns its
// tree; the lexer, cursor and query are borrowed.
class TRZExpression {
 public:
  TRZExpression() = default;
  // Adopts a root.
  explicit TRZExpression(std::unique_ptr<TRZExprNode> root) : root_(std::move(root)) {}

  void Clear() { root_.reset(); }
  TRZExprNode* Root() const { return root_.get(); }

  // String comparisons ignore case (filter option).
  void SetCaseInsensitive(bool value) { case_insensitive_ = value; }
  // A text constant ending in "*" compares as a prefix (filter option).
  void SetPartialCompare(bool value) { partial_compare_ = value; }
  // LASTAUTOINC looks in the in-memory database.
  void SetInMemory(bool value) { in_memory_ = value; }
  const std::string& DatabaseName() const { return database_name_; }

  // Parses a search condition from the lexer's current token and leaves
  // the lexer after it. Raises 30118 when there is no token, and the
  // grammar's errors; a tree parsed with a cursor set is bound and
  // prepared.
  void ParseCondition(ExprQueryContext* query, TRZLexer& lexer);
  // Parses a value expression (select-list item, SET or INSERT value);
  // raises 30136 when there is no token. The tree is not prepared.
  void ParseValueExpression(ExprQueryContext* query, TRZLexer& lexer);
  // Parses a table filter over the cursor; text after the condition is
  // ignored. Raises 30119 for a text without tokens and refuses parameter
  // markers (30358).
  void ParseFilter(ExprCursor* cursor, std::string_view text, bool case_insensitive,
                   bool partial_compare);
  // field1 = value1 AND ... over the cursor, NULL equal to NULL. Raises
  // 30112 when the counts of names and values differ.
  void BuildKeyValuesCondition(ExprCursor* cursor, std::string_view field_names,
                               std::span<const TRZVariant> key_values, bool case_insensitive,
                               bool partial_compare);
  // One comparison (op 1-6) of the field with a copy of the value.
  void BuildFieldComparison(ExprCursor* cursor, std::string_view field_name, ExprOperator op,
                            const TRZVariant& value);

  // The root's value; null without a root. A NULL result becomes false
  // unless keep_null is set.
  TRZVariant* GetValue(bool keep_null);
  // Raises 30110 without a root.
  bool GetBooleanValue();

  bool IsAggregated() const { return root_ && root_->IsAggregated(); }
  void ResetAggregates();
  void Accumulate();
  AdvancedFieldType GetDataType();
  int32_t GetDataSize();
  int32_t GetFieldExtra() const;
  void BindToAO(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                ExprCursor* outer_cursor);
  // Compiles each subquery against the operator as its outer query: the
  // operator keeps every column a subquery reads among the rows its
  // operands store, so a subquery run after they are stored finds them. A
  // subquery that reads no outer column is then run once.
  void MarkSubqueryColumns(ExprRelationalOperator* op);
  void BindToCursor(ExprCursor* cursor, ExprRelationalOperator* op, ExprCursor* outer_cursor);
  void SetRecordBuffer(const uint8_t* buffer, bool outer);

  // No root, or an AND or OR left without operands.
  bool IsEmpty() const;
  bool IsFieldReference() const;
  // Raises 30198 when the root is not a field reference.
  void GetFieldReference(std::string& table_name, std::string& field_name) const;
  // Nested ANDs under a root AND become operands of the root.
  void FlattenRootAnd();
  // Unlinks a conjunct (the root, which leaves no root, or an operand of the
  // root AND, which may leave the AND empty) and hands it over. Raises 20059
  // when it is neither.
  std::unique_ptr<TRZExprNode> TakeConjunct(TRZExprNode* node);
  // The other condition's conjuncts join this one's: both must hold.
  void Conjoin(TRZExpression&& other);
  // Appends the conjunct to the root's operands, or makes it the root.
  void RestoreConjunct(std::unique_ptr<TRZExprNode> node);
  // See TRZExprNode::ResolveSelectListItems.
  void ResolveSelectListItems(const std::vector<TRZSelectListItem>& items,
                              const std::vector<ExprRelationalOperator*>& from);
  // Moves every conjunct that one operator of the tree can evaluate alone
  // into that operator's own condition, deepest operators first; nothing
  // sinks below an outer join. The expression keeps the rest.
  void DistributeToJoins(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                         ExprCursor* outer_cursor);
  // Takes the "=" comparisons between a column of left and a column of
  // right out of the condition (freeing them) and appends their first and
  // second columns to first_fields and second_fields, in written order.
  // Returns how many were taken.
  int32_t ExtractJoinFields(ExprRelationalOperator* left, ExprRelationalOperator* right,
                            std::vector<TRZSelectListItem>& first_fields,
                            std::vector<TRZSelectListItem>& second_fields);

 private:
  ParseOptions Options(ExprQueryContext* query) const;
  void RequireToken(TRZLexer& lexer, int32_t code);
  // The conjuncts of the root: a root AND's operands, or the root itself.
  std::vector<TRZExprNode*> Conjuncts() const;
  // Unlinks the nodes from the root (or drops the root when it is one of
  // them) and hands them back; an AND left without operands is freed.
  std::vector<std::unique_ptr<TRZExprNode>> DetachConjuncts(const std::vector<TRZExprNode*>& nodes);

  std::unique_ptr<TRZExprNode> root_;
  TToken token_;
  ExprCursor* cursor_ = nullptr;
  bool case_insensitive_ = false;
  bool partial_compare_ = false;
  bool null_aware_ = true;
  bool in_memory_ = false;
  std::string database_name_;
};

// Splits "A; b ;C" at ";" into trimmed names upper-cased by the locale.
std::vector<std::string> SplitFieldNames(std::string_view list);

}  // namespace rz
