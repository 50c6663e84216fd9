#pragma once

// CREATE TABLE, DROP TABLE and TRUNCATE [TABLE]. Each parses from the
// statement's first keyword and runs through a short-lived table component.

#include "engine/sql/ddl/sql_ddl_command.h"

namespace rz {

class TRZDDLCreateTable : public TRZDDLTableManipulation {
 public:
  // CREATE TABLE [IF NOT EXISTS] table ( element {, element} ); 30249 when
  // nothing follows, 30486/30487 for a broken IF NOT EXISTS, 30246 for a
  // token after the closing parenthesis.
  TRZDDLCreateTable(TRZLexer& lexer, const TRZQuerySettings& query);

  // An existing table is never replaced: 30247, or nothing with IF NOT
  // EXISTS. A failure of the creation is raised as 30248 with its message.
  void Execute(bool open_cursor, bool request_live, bool& read_only,
               ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;

 private:
  bool if_not_exists_ = false;
};

// DROP TABLE [IF EXISTS] table and TRUNCATE [TABLE] table: a missing table
// is no error. One token after the table name is passed over; a second one
// raises 30246.
class TRZDDLDropTable : public TRZDDLTableManipulation {
 public:
  TRZDDLDropTable(TRZLexer& lexer, const TRZQuerySettings& query);

  // Failures are raised as 30250 with their message.
  void Execute(bool open_cursor, bool request_live, bool& read_only,
               ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;
};

class TRZDDLTruncateTable : public TRZDDLTableManipulation {
 public:
  TRZDDLTruncateTable(TRZLexer& lexer, const TRZQuerySettings& query);

  // Deletes every record; failures are raised as 30491 with their message.
  void Execute(bool open_cursor, bool request_live, bool& read_only,
               ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;
};

}  // namespace rz
