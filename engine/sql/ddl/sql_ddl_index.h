#pragma once

// CREATE [UNIQUE] INDEX and DROP INDEX: an index added to or dropped from
// an existing table through its table component.

#include <string>
#include <vector>

#include "engine/sql/ddl/sql_ddl_command.h"

namespace rz {

class TRZDDLCreateIndex : public TRZDDLCommand {
 public:
  // CREATE [UNIQUE] INDEX name ON table ( column [ASC|DESC|CASE|NOCASE]
  // [PASSWORD 'text'] {, ...} ); 30266-30276.
  TRZDDLCreateIndex(TRZLexer& lexer, const TRZQuerySettings& query);

  // Failures of the table component reach the caller unchanged.
  void Execute(bool open_cursor, bool request_live, bool& read_only,
               ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;

 private:
  bool unique_ = false;
  std::string index_name_;
  TRZDDLTableName table_;
  // Read and not used.
  std::string password_;
  std::vector<TRZIndexField> columns_;
};

class TRZDDLDropIndex : public TRZDDLCommand {
 public:
  // DROP INDEX table . index [PASSWORD 'text']; 30278-30282.
  TRZDDLDropIndex(TRZLexer& lexer, const TRZQuerySettings& query);

  void Execute(bool open_cursor, bool request_live, bool& read_only,
               ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;

 private:
  TRZDDLTableName table_;
  std::string index_name_;
  // Read and not used.
  std::string password_;
};

}  // namespace rz
