/*
 * Parses CREATE INDEX and DROP INDEX in the constructors and runs them in Execute, so a syntax
 * error found by a constructor comes before Execute builds the table component. The constructors
 * leave the table, the index name and, for CREATE, the key columns in the object's fields. Execute
 * makes a component for that one call from the stored table name and changes the index inside
 * WhileOpen.
 */
#include "engine/sql/ddl/sql_ddl_index.h"

#include "engine/base/rz_exception.h"
#include "engine/sql/statements/sql_messages.h"

namespace rz {

namespace {

// Shared by both checks for ON, which differ in code: 30271 when the token is no reserved word,
// 30270 when it is a different one.
constexpr char kOnExpected[] = "'ON' keyword expected, but '%s' found at line %d, column %d";
constexpr int16_t kPassword = rw::Index("PASSWORD");

}  // namespace

TRZDDLCreateIndex::TRZDDLCreateIndex(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZDDLCommand(lexer, query) {
  NextToken();
  if (IsWord(rw::Index("UNIQUE"))) {
    unique_ = true;
    if (!NextToken()) throw ERZException(30266, "Blank SQL command");
    if (token_.type != TokenType::tktReservedWord) RaiseAtToken(30267, kIndexExpected);
    if (!IsWord(rw::Index("INDEX"))) RaiseAtToken(30268, kIndexExpected);
  }
  if (!NextToken()) throw ERZException(30266, "Blank SQL command");
  if (!IsName()) RaiseAtToken(30269, "index name expected, but '%s' found at line %d, column %d");
  index_name_ = token_.text;
  NextTokenExpect({}, 30270, {});
  if (token_.type != TokenType::tktReservedWord) RaiseAtToken(30271, kOnExpected);
  if (!IsWord(rw::Index("ON"))) RaiseAtToken(30270, kOnExpected);
  NextTokenExpect({}, 30272, {});
  ParseTableName(table_, 30272, 30272, false);
  if (token_.type != TokenType::tktLeftParenthesis) {
    RaiseAtToken(30273, "'(' symbol expected, but '%s' found at line %d, column %d");
  }
  ParseKeyColumns(columns_, 30276, &password_);
}

void TRZDDLCreateIndex::Execute(bool /*open_cursor*/, bool /*request_live*/, bool& /*read_only*/,
                                ExprRelationalOperator* /*outer_op*/,
                                ExprCursor* /*outer_cursor*/) {
  rows_affected_ = 0;
  TRZDDLTable component(table_, query_);
  TRZTable& table = component.Table();
  const TRZIndexFieldLists lists(columns_);
  component.WhileOpen([&] {
    // The case-insensitive list goes before the descending one, the reverse of their order in
    // TRZIndexFieldLists. All are strings, so a swap would still compile.
    table.AddIndex(index_name_, lists.fields, lists.case_ins_fields, lists.desc_fields,
                   unique_ ? plat::ixUnique : 0);
  });
}

TRZDDLDropIndex::TRZDDLDropIndex(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZDDLCommand(lexer, query) {
  NextToken();  // INDEX
  if (!NextToken()) RaiseUnexpectedEnd(30278);
  // Stops on the token after the table, which has to be the dot: DROP INDEX MEMBERS.BY_NAME gives
  // table_ MEMBERS and index_name_ BY_NAME.
  ParseTableName(table_, 30278, 30278, false);
  if (token_.type == TokenType::tktNone) RaiseUnexpectedEnd(30279);
  if (token_.type != TokenType::tktDot) {
    RaiseAtToken(30280, "Token '%s' expected, but '%s' found at line %d, column %d", ".");
  }
  if (!NextToken()) RaiseUnexpectedEnd(30281);
  if (!IsNameOrWord()) {
    RaiseAtToken(30269, "index name expected, but '%s' found at line %d, column %d");
  }
  index_name_ = token_.text;
  NextToken();
  if (IsWord(kPassword)) {
    NextTokenExpect({TokenType::tktQuotedString}, 30282, kPasswordExpected);
    password_ = token_.text;
    NextToken();
  }
}

void TRZDDLDropIndex::Execute(bool /*open_cursor*/, bool /*request_live*/, bool& /*read_only*/,
                              ExprRelationalOperator* /*outer_op*/, ExprCursor* /*outer_cursor*/) {
  rows_affected_ = 0;
  TRZDDLTable component(table_, query_);
  component.WhileOpen([&] { component.Table().DeleteIndex(index_name_); });
}

}  // namespace rz
