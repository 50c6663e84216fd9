#pragma once

#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "engine/expressions/expr_node.h"
#include "engine/values/date_formater.h"

// The node classes of functions, operators and subqueries. A code a class
// does not compute raises that class's "Unknown operator" error.
//
// Integer arithmetic that leaves the range of its result type raises
// plat::EIntOverflow rather than wrapping: a wrapped total is a wrong
// answer, not a value.
namespace rz {

class TRZExprNodeComparison;

// "+" (all signed terms of a sum), unary "-", "*", "/" and the math
// functions.
class TRZExprNodeArithmetic : public TRZExprNode {
 public:
  TRZExprNodeArithmetic(ExprOperator op, Children children)
      : TRZExprNode(op, true, false, std::move(children)) {}
  // "+", "-", "*", "/", SQR and VIZ work on a copy of the first operand and
  // give NULL for a NULL operand; the math functions read their operands as
  // numbers and raise "Value is Null" for NULL. Division by zero raises
  // 30128; RAND(n) with n <= 0 raises, as do CEIL, FLOOR and ROUND of a
  // number beyond INTEGER.
  TRZVariant& GetValue() override;
  // DOUBLE for the math functions, INTEGER for CEIL, FLOOR, RAND, ROUND and
  // SIGN, otherwise the operands' common type.
  AdvancedFieldType GetDataType() override;

 private:
  // Seeded at the first RAND evaluation.
  std::optional<std::minstd_rand> random_;
};

// Concatenation and the string functions. Their operand is read as narrow
// text when it is not text.
class TRZExprNodeStringFunction : public TRZExprNode {
 public:
  TRZExprNodeStringFunction(ExprOperator op, Children children)
      : TRZExprNode(op, true, false, std::move(children)) {}
  // NULL text gives NULL, except LENGTH (0) and POS (raises "Value is
  // Null").
  TRZVariant& GetValue() override;
  AdvancedFieldType GetDataType() override;
  // Concatenation first wraps each operand of another type in a CAST to the
  // node's type, so its size is that of the text it gives.
  int32_t GetDataSize() override;

 private:
  // SUBSTRING's start (from 1) and length (all the rest when not given).
  int32_t SubstringStart();
  int32_t SubstringLength();
};

// SUM, AVG, MIN, MAX, COUNT and COUNT(*), with or without DISTINCT.
class TRZExprNodeAggregated : public TRZExprNode {
 public:
  TRZExprNodeAggregated(ExprOperator op, bool distinct, Children children = {})
      : TRZExprNode(op, true, false, std::move(children)), distinct_(distinct) {}
  bool Distinct() const { return distinct_; }

  // The group's result; reading it leaves the group's state as it is.
  TRZVariant& GetValue() override;
  bool IsAggregated() const override { return true; }
  void ResetAggregate() override;
  // Adds the current row. SUM and AVG raise 30132 / 30133 for a value that
  // is not a number. With DISTINCT a non-NULL value already met counts
  // once (values compare as "=" does).
  void Accumulate() override;
  AdvancedFieldType GetDataType() override;
  // MIN and MAX hold one of their operand's values: a text column's result
  // needs the operand's size.
  int32_t GetDataSize() override;
  // Only a grouping operator whose columns hold every operand, so an
  // aggregate is never pushed below the grouping.
  bool IsBoundTo(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                 ExprCursor* cursor) override;

 protected:
  std::string TreeLabel() const override;

 private:
  struct ValueLess {
    bool operator()(const TRZVariant& left, const TRZVariant& right) const;
  };
  // Whether the value was met before in this group; remembers it if not.
  bool SeenBefore(const TRZVariant& value);

  bool distinct_;
  int32_t row_count_ = 0;
  // SUM and AVG add into this, MIN and MAX keep their value here.
  TRZVariant total_;
  std::set<TRZVariant, ValueLess> seen_;
};

// SYSDATE, CURRENT_DATE, CURRENT_TIME, TODATE and TOSTRING; the last two
// carry a date picture.
class TRZExprNodeDateFunction : public TRZExprNode {
 public:
  // The picture is compiled here, so a bad one fails the parse.
  TRZExprNodeDateFunction(ExprOperator op, std::string picture, Children children = {});
  const std::string& Picture() const { return picture_; }
  // TODATE and TOSTRING of NULL give NULL.
  TRZVariant& GetValue() override;
  // Raises 30287 for a code without a type.
  AdvancedFieldType GetDataType() override;
  // TOSTRING: the picture's longest text; 0 otherwise.
  int32_t GetDataSize() override;

 protected:
  std::string TreeLabel() const override;

 private:
  std::string picture_;
  std::optional<TDateFormater> formater_;
};

// CAST of the first child to a declared type; a second child is the size.
class TRZExprNodeCast : public TRZExprNode {
 public:
  TRZExprNodeCast(AdvancedFieldType target, Children children)
      : TRZExprNode(ExprOperator::kCast, true, false, std::move(children)), target_(target) {}
  AdvancedFieldType Target() const { return target_; }
  // Text targets are cut to the size (4096 without one).
  TRZVariant& GetValue() override;
  AdvancedFieldType GetDataType() override { return target_; }
  // The size given; for a text target without one the width of the
  // operand's type as text (30466 for a type without one); 0 otherwise.
  int32_t GetDataSize() override;

 protected:
  std::string TreeLabel() const override;

 private:
  AdvancedFieldType target_;
};

// LASTAUTOINC (table, field, MEMORY) and ROWNUM.
class TRZExprNodeSystem : public TRZExprNode {
 public:
  // LASTAUTOINC opens its table through the query when its type or value
  // is first asked for, and keeps it open until the node is freed.
  TRZExprNodeSystem(ExprOperator op, std::string table_name = "", std::string field_name = "",
                    bool in_memory = false, ExprQueryContext* query = nullptr)
      : TRZExprNode(op, true, false),
        table_name_(std::move(table_name)),
        field_name_(std::move(field_name)),
        in_memory_(in_memory),
        query_(query) {}
  const std::string& TableName() const { return table_name_; }
  const std::string& FieldName() const { return field_name_; }
  bool InMemory() const { return in_memory_; }
  // ROWNUM counts this node's evaluations from 1; it is never reset.
  TRZVariant& GetValue() override;
  // LASTAUTOINC: the field's type (30337 when the table has no such
  // field); ROWNUM: INTEGER.
  AdvancedFieldType GetDataType() override;

 protected:
  std::string TreeLabel() const override;

 private:
  const TRZFieldDef& AutoincField();

  std::string table_name_;
  std::string field_name_;
  bool in_memory_;
  ExprQueryContext* query_;
  std::unique_ptr<ExprAutoincTable> table_;
  const TRZFieldDef* field_ = nullptr;
  int32_t row_number_ = 0;
};

// MIMETOBIN of a quoted text (the one child).
class TRZExprNodeBlob : public TRZExprNode {
 public:
  explicit TRZExprNodeBlob(Children children)
      : TRZExprNode(ExprOperator::kMimeToBin, true, false, std::move(children)) {}
  // The bytes the Base64 text stands for, as narrow text; raises for text
  // that is not Base64.
  TRZVariant& GetValue() override;
  AdvancedFieldType GetDataType() override { return AdvancedFieldType::kString; }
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

  // The result of the first matching WHEN, even a NULL one; the ELSE (or
  // NULL) when none matches. A simple CASE compares without regard to case,
  // and a NULL input matches no WHEN; a NULL condition is not true.
  TRZVariant& GetValue() override;
  // The common type of the results and the ELSE; NULL literals have none.
  AdvancedFieldType GetDataType() override;
  // Wraps each result of another type than the CASE's in a CAST to it
  // first; then the largest result size.
  int32_t GetDataSize() override;
  // "(CASE input (WHEN w r) ... (ELSE e))".
  void AppendTreeText(std::string& out) const override;

 private:
  size_t FirstWhen() const { return has_input_ ? 1 : 0; }
  // Positions of the results and the ELSE among the children.
  std::vector<size_t> ResultPositions() const;
  bool Matches(int32_t when, const TRZVariant* input);

  bool has_input_;
  bool has_else_;
};

// A subquery: where its tokens start in the lexer, and what shape its
// result must have. The query runs it through ExprQueryContext. It starts
// correlated (run again for every evaluation); the bound-to test clears
// that when the subquery does not depend on the outer query, and then the
// first result is kept for every later evaluation.
class TRZExprNodeSubquery : public TRZExprNode {
 public:
  TRZExprNodeSubquery(ExprQueryContext* query, const ExprSubqueryPlace& place, bool single_column,
                      bool single_row)
      : TRZExprNode(ExprOperator::kNone, true, false),
        query_(query),
        place_(place),
        single_column_(single_column),
        single_row_(single_row) {}
  ExprQueryContext* Query() const { return query_; }
  const ExprSubqueryPlace& Place() const { return place_; }
  bool SingleColumn() const { return single_column_; }
  bool SingleRow() const { return single_row_; }
  bool Correlated() const { return correlated_; }

  // The scalar form: the one row's one column.
  TRZVariant& GetValue() override;
  // Whether the result has a row.
  bool Exists();
  // Whether a row's column equals the value, compared as "=" does (case
  // matters): a NULL value, or a NULL row, never does.
  bool Contains(const TRZVariant& value);
  // Whether the value compared (op) with some row's column (ANY) or with
  // every row's column (ALL) holds. A comparison with a NULL follows the
  // rules of `comparison`. ALL over no rows holds; ANY does not.
  bool QuantifiedTest(const TRZExprNodeComparison& comparison, const TRZVariant& value);

  void BindToAO(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                ExprCursor* outer_cursor) override;
  void BindToCursor(ExprCursor* cursor, ExprRelationalOperator* op,
                    ExprCursor* outer_cursor) override;
  void SetRecordBuffer(const uint8_t* buffer, bool outer) override;
  // Whether the subquery compiles with all its conditions placed when op is
  // its outer operator; then also decides whether it is correlated.
  bool IsBoundTo(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                 ExprCursor* cursor) override;
  AdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override;

 protected:
  std::string TreeLabel() const override;

 private:
  // The result to answer from: the kept one, or a new run. Raises 20246,
  // 20249 and 20247 when the result has not the shape asked for.
  ExprSubqueryResult& Rows();

  ExprQueryContext* query_;
  ExprSubqueryPlace place_;
  bool single_column_;
  bool single_row_;
  bool correlated_ = true;
  ExprRelationalOperator* operator_ = nullptr;
  ExprCursor* cursor_ = nullptr;
  const uint8_t* record_ = nullptr;
  std::unique_ptr<ExprSubqueryResult> result_;
  // The last value Contains answered for a kept result, and the answer.
  TRZVariant cached_value_;
  bool cached_answer_ = false;
  bool cache_valid_ = false;
};

}  // namespace rz
