#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/schema/field_def.h"
#include "engine/values/data_types.h"
#include "engine/values/rz_variant.h"

// What expression trees read from. The storage and SQL layers above
// implement these: a table cursor, a relational operator of a compiled
// query, and the query that parses and runs subqueries.
namespace rz {

class TRZExpression;
class TRZLexer;

// A table cursor (TRZLocalCursor) as field references see it.
class ExprCursor {
 public:
  virtual ~ExprCursor() = default;
  // The table field of that name (compared as names are), searching the
  // table's fields and then the visible fields, which carry the table
  // field's number; null when neither has it.
  virtual const TRZFieldDef* FindFieldDef(std::string_view name) const = 0;
  // The cursor's current record, in the memory layout of its table.
  virtual const uint8_t* CurrentRecordBuffer() const = 0;
  // The whole text of a MEMO field of the given record, into a value of
  // the string type.
  virtual void ReadMemo(const uint8_t* record, int32_t field_no, TRZVariant& value) const = 0;
};

// A relational operator (TRZAO) as field references see it: columns by
// number, each with a current value.
class ExprRelationalOperator {
 public:
  virtual ~ExprRelationalOperator() = default;
  // The number of columns matching table and field name (exact: the table
  // name must match as written); the first match's column in column.
  virtual int32_t FindFields(std::string_view table_name, std::string_view field_name, bool exact,
                             int32_t& column) const = 0;
  virtual AdvancedFieldType GetFieldType(int32_t column) const = 0;
  virtual int32_t GetFieldSize(int32_t column) const = 0;
  virtual int32_t GetFieldExtra(int32_t column) const = 0;
  virtual const TRZVariant& GetFieldValue(int32_t column) const = 0;
  // A grouping operator: the only one aggregates are bound to.
  virtual bool IsGroupBy() const = 0;
  // The operands of a join or set operator; null for a leaf.
  virtual ExprRelationalOperator* LeftOperand() const = 0;
  virtual ExprRelationalOperator* RightOperand() const = 0;
  // A left, right or full outer join: conditions do not sink below it.
  virtual bool IsOuterJoin() const = 0;
  // The operator takes the expression as its own condition.
  virtual void SetCondition(std::unique_ptr<TRZExpression> condition) = 0;
};

// The query (TRZQuery) an expression is parsed for.
class ExprQueryContext {
 public:
  virtual ~ExprQueryContext() = default;
  virtual std::string DatabaseName() const = 0;
  // Parses the query expression that starts at the lexer's current SELECT
  // token and leaves the lexer on the token after it; raises its parse
  // errors. Subquery nodes use it to find where their query ends.
  virtual void SkipQueryExpression(TRZLexer& lexer) = 0;
};

}  // namespace rz
