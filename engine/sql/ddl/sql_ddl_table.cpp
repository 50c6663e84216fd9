/*
 * Parses CREATE, DROP and TRUNCATE TABLE in the constructors and carries them out in Execute
 * through a TRZDDLTable that lives for the call. CREATE copies the parsed columns and indexes into
 * the component's definitions before it creates the table. The work itself runs inside
 * RaiseFailureAs, which gives each statement its own error code.
 */
#include "engine/sql/ddl/sql_ddl_table.h"

#include "engine/base/rz_exception.h"

namespace rz {

namespace {

constexpr int16_t kIf = rw::Index("IF");

}  // namespace

TRZDDLCreateTable::TRZDDLCreateTable(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZDDLTableManipulation(lexer, query) {
  NextToken();  // TABLE
  if (!NextToken()) throw ERZException(30249, "Blank SQL command");
  // ExpectWord checks the current token and moves on, so after NOT and EXISTS the table name is
  // current, just as it is without the clause.
  if (IsWord(kIf)) {
    NextTokenExpect({}, 30486, {});
    ExpectWord(rw::kNot, "NOT", 30486);
    ExpectWord(rw::kExists, "EXISTS", 30487);
    if_not_exists_ = true;
  }
  ParseTableName(table_, 30230, 30231, true);
  ParseElementList();
  if (token_.type != TokenType::tktNone) {
    RaiseAtToken(30246, "Unexpected token '%s' found at line %d, column %d");
  }
}

void TRZDDLCreateTable::Execute(bool /*open_cursor*/, bool /*request_live*/, bool& /*read_only*/,
                                ExprRelationalOperator* /*outer_op*/,
                                ExprCursor* /*outer_cursor*/) {
  rows_affected_ = 0;
  TRZDDLTable component(table_, query_);
  TRZTable& table = component.Table();
  // Fills definitions of the component only; if the table turns out to exist, they go away with
  // it.
  for (const TSQLFieldDef& column : columns_) column.ApplyTo(table.AdvFieldDefs().AddFieldDef());
  if (table.Exists()) {
    if (if_not_exists_) return;
    // Raised outside RaiseFailureAs, so an existing table keeps its own code instead of becoming
    // 30248.
    RaiseTableExists(table_.name);
  }
  RaiseFailureAs(30248, "Error creating table: '%s'", [&] {
    ApplyIndexes(table);
    table.CreateTable();
  });
}

TRZDDLDropTable::TRZDDLDropTable(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZDDLTableManipulation(lexer, query) {
  NextToken();  // TABLE
  if (!NextToken()) throw ERZException(30251, "Blank SQL command");
  // The clause is checked but not stored, since Execute skips a missing table with or without it.
  if (IsWord(kIf)) {
    NextTokenExpect({}, 30485, {});
    ExpectWord(rw::kExists, "EXISTS", 30485);
  }
  ParseTableNameToEnd();
}

void TRZDDLDropTable::Execute(bool /*open_cursor*/, bool /*request_live*/, bool& /*read_only*/,
                              ExprRelationalOperator* /*outer_op*/, ExprCursor* /*outer_cursor*/) {
  rows_affected_ = 0;
  TRZDDLTable component(table_, query_);
  TRZTable& table = component.Table();
  RaiseFailureAs(30250, "Error dropping table: '%s'", [&] {
    if (table.Exists()) table.DeleteTable();
  });
}

TRZDDLTruncateTable::TRZDDLTruncateTable(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZDDLTableManipulation(lexer, query) {
  if (!NextToken()) throw ERZException(30490, "Blank SQL command");
  // NextToken runs only when TABLE is there: TRUNCATE ITEMS already stands on the name, TRUNCATE
  // TABLE ITEMS steps to it, and TRUNCATE TABLE alone raises 30490.
  if (IsWord(rw::Index("TABLE")) && !NextToken()) throw ERZException(30490, "Blank SQL command");
  ParseTableNameToEnd();
}

void TRZDDLTruncateTable::Execute(bool /*open_cursor*/, bool /*request_live*/, bool& /*read_only*/,
                                  ExprRelationalOperator* /*outer_op*/,
                                  ExprCursor* /*outer_cursor*/) {
  rows_affected_ = 0;
  TRZDDLTable component(table_, query_);
  TRZTable& table = component.Table();
  RaiseFailureAs(30491, "Error truncating table: '%s'", [&] {
    if (table.Exists()) table.EmptyTable();
  });
}

}  // namespace rz
