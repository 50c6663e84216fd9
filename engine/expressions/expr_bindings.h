#pragma once

#include <cstdint>
#include <functional>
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
  // Bytes of a record buffer of the cursor.
  virtual int32_t RecordBufferSize() const = 0;
  // Stores the value, converted to the field's type, into the field of a
  // record buffer of the cursor's layout; NULL sets the field's NULL bit.
  virtual void SetFieldValue(uint8_t* record, int32_t field_no, const TRZVariant& value) const = 0;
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

// The rows a subquery delivered, kept by its node while they can be reused.
class ExprSubqueryResult {
 public:
  virtual ~ExprSubqueryResult() = default;
  virtual int32_t FieldCount() const = 0;
  virtual int64_t RecordCount() const = 0;
  // Visits the first column of the rows in order until visit returns true;
  // returns whether it did.
  virtual bool FindInFirstColumn(const std::function<bool(const TRZVariant&)>& visit) = 0;
};

// Where a subquery's text starts: its SELECT token in the lexer it was
// parsed from (a statement may parse from a lexer of its own making, as
// UPDATE and DELETE do).
struct ExprSubqueryPlace {
  TRZLexer* lexer = nullptr;
  int32_t command_index = 0;
  int32_t token_index = 0;
};

// A subquery's place and what it runs against: the outer operator and
// cursor, and the outer record its outer references read.
struct ExprSubqueryRequest {
  ExprSubqueryPlace place;
  ExprRelationalOperator* outer_op = nullptr;
  ExprCursor* outer_cursor = nullptr;
  const uint8_t* outer_record = nullptr;
};

// A table opened read-only for LASTAUTOINC; closed when freed.
class ExprAutoincTable {
 public:
  virtual ~ExprAutoincTable() = default;
  // Null when the table has no such field.
  virtual const TRZFieldDef* FindFieldDef(std::string_view name) const = 0;
  // The value this session last generated for the field; raises when it
  // generated none.
  virtual int64_t LastAutoincValue(int32_t field_no) const = 0;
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

  // Parses the query expression at the request's position again and runs
  // it; outer references read the outer record (the outer cursor's current
  // record is replaced for the run and restored afterwards, also when the
  // run fails). Raises the parse and execution errors.
  virtual std::unique_ptr<ExprSubqueryResult> RunSubquery(const ExprSubqueryRequest& request) = 0;
  // Compiles the query expression at the position with outer_op as its outer
  // operator (none when null) and answers whether every search condition of
  // it found its place in the compiled operators.
  virtual bool IsSubquerySimple(const ExprSubqueryPlace& place,
                                ExprRelationalOperator* outer_op) = 0;
  // Type and size of the first column of the query expression at the
  // position, compiled without an outer operator.
  virtual AdvancedFieldType SubqueryFieldType(const ExprSubqueryPlace& place) = 0;
  virtual int32_t SubqueryFieldSize(const ExprSubqueryPlace& place) = 0;
  // Opens the table read-only in the query's database, or in the in-memory
  // database; raises when it cannot be opened.
  virtual std::unique_ptr<ExprAutoincTable> OpenAutoincTable(std::string_view table_name,
                                                             bool in_memory) = 0;
};

}  // namespace rz
