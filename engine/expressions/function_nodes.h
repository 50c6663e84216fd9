#pragma once

#include <string>

#include "engine/expressions/expr_node.h"

// The node classes of functions, operators and subqueries as the parser
// builds them: their operator codes, operands and attributes. Evaluation
// is built for arithmetic "+", "-", "*", "/" and concatenation; the other
// codes raise the class's "Unknown operator" error until their evaluation
// exists.
namespace rz {

// "+" (all signed terms of a sum), unary "-", "*", "/" and the math
// functions.
class TRZExprNodeArithmetic : public TRZExprNode {
 public:
  TRZExprNodeArithmetic(ExprOperator op, Children children)
      : TRZExprNode(op, true, false, std::move(children)) {}
  // Works on a copy of the first operand; NULL operands give NULL.
  TRZVariant& GetValue() override;
};

// Concatenation and the string functions.
class TRZExprNodeStringFunction : public TRZExprNode {
 public:
  TRZExprNodeStringFunction(ExprOperator op, Children children)
      : TRZExprNode(op, true, false, std::move(children)) {}
  // Concatenation reads a non-text first operand as narrow text.
  TRZVariant& GetValue() override;
};

// SUM, AVG, MIN, MAX, COUNT and COUNT(*), with or without DISTINCT.
class TRZExprNodeAggregated : public TRZExprNode {
 public:
  TRZExprNodeAggregated(ExprOperator op, bool distinct, Children children = {})
      : TRZExprNode(op, true, false, std::move(children)), distinct_(distinct) {}
  bool Distinct() const { return distinct_; }

  TRZVariant& GetValue() override;
  bool IsAggregated() const override { return true; }
  void ResetAggregate() override;
  void Accumulate() override;
  AdvancedFieldType GetDataType() override;
  // Only a grouping operator whose columns hold every operand, so an
  // aggregate is never pushed below the grouping.
  bool IsBoundTo(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                 ExprCursor* cursor) override;

 protected:
  std::string TreeLabel() const override;

 private:
  bool distinct_;
};

// SYSDATE, CURRENT_DATE, CURRENT_TIME, TODATE and TOSTRING; the last two
// carry a date picture.
class TRZExprNodeDateFunction : public TRZExprNode {
 public:
  TRZExprNodeDateFunction(ExprOperator op, std::string picture, Children children = {})
      : TRZExprNode(op, true, false, std::move(children)), picture_(std::move(picture)) {}
  const std::string& Picture() const { return picture_; }
  TRZVariant& GetValue() override;

 protected:
  std::string TreeLabel() const override;

 private:
  std::string picture_;
};

// CAST of the first child to a declared type; a second child is the size.
class TRZExprNodeCast : public TRZExprNode {
 public:
  TRZExprNodeCast(AdvancedFieldType target, Children children)
      : TRZExprNode(ExprOperator::kCast, true, false, std::move(children)), target_(target) {}
  AdvancedFieldType Target() const { return target_; }
  TRZVariant& GetValue() override;
  AdvancedFieldType GetDataType() override { return target_; }

 protected:
  std::string TreeLabel() const override;

 private:
  AdvancedFieldType target_;
};

// LASTAUTOINC (table, field, MEMORY) and ROWNUM.
class TRZExprNodeSystem : public TRZExprNode {
 public:
  TRZExprNodeSystem(ExprOperator op, std::string table_name = "", std::string field_name = "",
                    bool in_memory = false)
      : TRZExprNode(op, true, false),
        table_name_(std::move(table_name)),
        field_name_(std::move(field_name)),
        in_memory_(in_memory) {}
  const std::string& TableName() const { return table_name_; }
  const std::string& FieldName() const { return field_name_; }
  bool InMemory() const { return in_memory_; }
  TRZVariant& GetValue() override;

 protected:
  std::string TreeLabel() const override;

 private:
  std::string table_name_;
  std::string field_name_;
  bool in_memory_;
};

// MIMETOBIN of a quoted text (the one child).
class TRZExprNodeBlob : public TRZExprNode {
 public:
  explicit TRZExprNodeBlob(Children children)
      : TRZExprNode(ExprOperator::kMimeToBin, true, false, std::move(children)) {}
  TRZVariant& GetValue() override;
};

// Simple CASE (with an input value) or searched CASE. Children in order:
// the input when there is one, each WHEN with its result, the ELSE when
// there is one.
class TRZExprNodeCase : public TRZExprNode {
 public:
  TRZExprNodeCase(Children children, bool has_input, bool has_else)
      : TRZExprNode(ExprOperator::kNone, true, false, std::move(children)),
        has_input_(has_input),
        has_else_(has_else) {}
  bool HasInput() const { return has_input_; }
  bool HasElse() const { return has_else_; }
  int32_t WhenCount() const;
  TRZExprNode& When(int32_t index) const { return Child(FirstWhen() + 2 * index); }
  TRZExprNode& Result(int32_t index) const { return Child(FirstWhen() + 2 * index + 1); }

  TRZVariant& GetValue() override;
  // "(CASE input (WHEN w r) ... (ELSE e))".
  void AppendTreeText(std::string& out) const override;

 private:
  size_t FirstWhen() const { return has_input_ ? 1 : 0; }

  bool has_input_;
  bool has_else_;
};

// A subquery: where its tokens start in the lexer, and what shape its
// result must have. It re-reads those tokens when it runs.
class TRZExprNodeSubquery : public TRZExprNode {
 public:
  TRZExprNodeSubquery(ExprQueryContext* query, int32_t command_index, int32_t token_index,
                      bool single_column, bool single_row)
      : TRZExprNode(ExprOperator::kNone, true, false),
        query_(query),
        command_index_(command_index),
        token_index_(token_index),
        single_column_(single_column),
        single_row_(single_row) {}
  ExprQueryContext* Query() const { return query_; }
  int32_t CommandIndex() const { return command_index_; }
  int32_t TokenIndex() const { return token_index_; }
  bool SingleColumn() const { return single_column_; }
  bool SingleRow() const { return single_row_; }
  TRZVariant& GetValue() override;

 protected:
  std::string TreeLabel() const override;

 private:
  ExprQueryContext* query_;
  int32_t command_index_;
  int32_t token_index_;
  bool single_column_;
  bool single_row_;
};

}  // namespace rz
