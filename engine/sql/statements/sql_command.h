#pragma once

// The statements of a script. Each statement parses itself from the
// lexer's current command when it is constructed, so a statement object
// exists only fully parsed; running it is a separate step.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components/database.h"
#include "engine/expressions/sql_lexer.h"
#include "engine/sql/operators/relational_operator.h"

namespace rz {

// What a statement needs to know of the query that runs it.
struct TRZQuerySettings {
  std::string database_name;
  std::string session_name;
  bool in_memory = false;
  bool disable_temp_files = false;
  // The query's database component (transactions); borrowed.
  TRZDatabase* database = nullptr;
  // Parses and runs subqueries; may be null when the text has none.
  ExprQueryContext* expr_context = nullptr;
};

class TRZSQLCommand {
 public:
  TRZSQLCommand(TRZLexer& lexer, const TRZQuerySettings& query);
  virtual ~TRZSQLCommand() = default;
  TRZSQLCommand(const TRZSQLCommand&) = delete;
  TRZSQLCommand& operator=(const TRZSQLCommand&) = delete;

  // Runs the statement and sets rows affected; read_only receives the
  // answer of a statement that opens a result.
  virtual void Execute(bool open_cursor, bool request_live, bool& read_only,
                       ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) = 0;
  // The result of the statement; null when it has none.
  virtual TRZLocalCursor* GetResultCursor() { return nullptr; }
  virtual TRZTable* GetResultTable() { return nullptr; }
  int32_t RowsAffected() const { return rows_affected_; }
  // The parser's current token; type tktNone past the end of the command.
  const TToken& CurrentToken() const { return token_; }

 protected:
  // False past the end of the command.
  bool GetCurrentToken();
  bool NextToken();
  // NextToken; past the end raises 30161 (unless code is -1: then false); a
  // token whose type is not in the (non-empty) set raises code.
  bool NextTokenExpect(std::initializer_list<TokenType> types, int32_t code,
                       std::string_view message);
  // AS name (30177 without a name) or a bare name; false and nothing
  // consumed when there is no alias.
  bool ParseAlias(std::string& alias);
  // Comma-separated names from the current token (10408, 10406); ends on
  // the first token after a name that is no comma.
  void ParseFieldNameList(std::vector<std::string>& names);
  // Comma-separated plain column references (10409, 10410).
  void ParseColumnReferenceList(TRZFields& list);
  bool IsWord(int16_t index) const { return IsReservedWordToken(token_, index); }
  bool IsName() const;
  bool IsNameOrWord() const;
  // Raises code with the message quoting the current token's text, line
  // and column (after the expected text when given).
  [[noreturn]] void RaiseAtToken(int32_t code, std::string_view message,
                                 std::string_view expected = {}) const;
  [[noreturn]] void RaiseUnexpectedEnd(int32_t code) const;

  TRZLexer& lexer_;
  TToken token_;
  const TRZQuerySettings& query_;
  int32_t rows_affected_ = 0;
  bool in_memory_ = false;

 private:
  // Line and column of the last token read, kept past the end.
  int32_t last_line_ = 0;
  int32_t last_column_ = 0;
};

struct TRZSortSpecification {
  std::string table_name;
  // Column name, or a column number as written.
  std::string column;
  bool descending = false;
};

// A statement that compiles into an operator tree and exposes the root's
// result table.
class TRZSQLCursorCommand : public TRZSQLCommand {
 public:
  using TRZSQLCommand::TRZSQLCommand;

  // Builds the tree, read-locks its base tables, opens it, and answers
  // read-only unless a live result was requested and the root is a base
  // table without INTO. Raises 20225 when the locks cannot be taken.
  void Execute(bool open_cursor, bool request_live, bool& read_only,
               ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;
  TRZLocalCursor* GetResultCursor() override;
  TRZTable* GetResultTable() override;
  // Whether Reopen serves after Execute: the result is the base table read
  // in place, without INTO, and no subquery of its condition has to run.
  bool CanReopen() const;
  // Runs the statement again on the tree Execute built, with the
  // parameters' current values: no new parse, plan or table. False, having
  // run nothing, when the table's indexes changed since the plan was made
  // (TRZAOTable::IndexesKept): the statement wants Execute. Raises what
  // Execute raises for the read lock.
  bool Reopen();

  // True when no condition of the statement was left without an operator.
  virtual bool IsSimpleQuery() = 0;
  // Builds the operator tree; with allow_unplaced, conditions no operator
  // can take are left in place instead of raising.
  virtual std::unique_ptr<TRZAO> BuildAO(bool request_live, ExprRelationalOperator* outer_op,
                                         ExprCursor* outer_cursor, bool allow_unplaced) = 0;
  // Whether building the tree computes rows already: a set operation
  // computes its operands then.
  virtual bool ComputesWhileBuilt() const = 0;
  // Appends a base-table operator, open, for every table the FROM lists
  // name, those of derived tables and set operations' operands included.
  virtual void OpenFromTables(std::vector<std::unique_ptr<TRZAO>>& tables) const = 0;

  const std::string& IntoTable() const { return into_table_; }
  TRZAO* Root() const { return root_.get(); }

 protected:
  // ORDER BY when present (30186-30189).
  void ParseOrderBy();
  // Sorts the operator by the ORDER BY items (20243, 30195).
  void ApplyOrderBy(TRZAO& op, const std::vector<TRZSortSpecification>& items);
  // The column number an ORDER BY item gives, or -1 when it names a
  // column.
  static int32_t ColumnNumber(const TRZSortSpecification& item);
  void CopyIntoSettings(const TRZSQLCursorCommand& other);

  std::string into_database_;
  std::string into_table_;
  bool immediate_ = false;
  std::vector<TRZSortSpecification> order_by_items_;

 private:
  void ParseSortSpecification();
  // Where the INTO table goes: MEMORY when the statement or the query says
  // so, else the database the statement names, else the query's own.
  std::string IntoDatabase() const;

  std::unique_ptr<TRZAO> root_;
  // The tree Execute built is open (and so may run again).
  bool opened_ = false;
};

}  // namespace rz
