#pragma once

// Runs one SQL script for a query: lexes it whole, parses every command
// into a statement before any runs (a syntax error anywhere stops the
// script before it changes anything), then runs the statements in order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/expressions/sql_params.h"
#include "engine/sql/statements/sql_command.h"
#include "engine/sql/statements/sql_subquery.h"

namespace rz {

class TRZSQLProcessor {
 public:
  // The settings are borrowed and read at every execution.
  explicit TRZSQLProcessor(const TRZQuerySettings& query) : query_(query) {}
  virtual ~TRZSQLProcessor();
  TRZSQLProcessor(const TRZSQLProcessor&) = delete;
  TRZSQLProcessor& operator=(const TRZSQLProcessor&) = delete;

  void SetSQLText(std::string text) { sql_text_ = std::move(text); }
  TRZSQLParams& Params() { return params_; }
  void SetRequestLive(bool value) { request_live_ = value; }

  // Lexes the script and parses every command into its statement without
  // running any; raises what Execute raises before it runs anything.
  void Parse();
  // Parses, then runs the statements in order. Returns the last statement's
  // result cursor before its first record, or null.
  // The last statement stays alive until the next execution. A script of
  // one statement whose result is its base table read in place is not
  // parsed again while its text, settings and parameters' objects, names,
  // types and NULL or not stay and its table keeps its indexes: it runs
  // again on its kept tree with the parameters' new values. Raises 30145
  // for a script without commands, 30153/30154 for an unknown statement,
  // 20260 for tokens after a complete statement.
  TRZLocalCursor* Execute();
  void ExecuteNoCursor() { Execute(); }
  int64_t RowsAffected() const { return rows_affected_; }
  bool ReadOnly() const { return read_only_; }
  // The last statement's result table, or null.
  TRZTable* ResultTable();

 private:
  // Each parameter's object, name, type and whether it is NULL: what the
  // parse of a kept statement depends on.
  struct ParameterKind {
    const TRZSQLParam* param;
    std::string name;
    BaseFieldType type;
    bool null;
    bool operator==(const ParameterKind&) const = default;
  };
  std::vector<ParameterKind> ParameterKinds() const;
  // The kept statement that serves this execution, or null.
  TRZSQLCursorCommand* ReopenableStatement();
  void ParseCommands();
  std::unique_ptr<TRZSQLCommand> ParseCommand();
  void ClearCommands();

  const TRZQuerySettings& query_;
  // The query's settings with this processor's subquery runner; the
  // statements read these.
  TRZQuerySettings settings_;
  TRZSubqueryRunner subqueries_{settings_};
  bool read_only_ = false;
  bool request_live_ = false;
  int64_t rows_affected_ = 0;
  std::string sql_text_;
  TRZSQLParams params_;
  // Statements hold the lexer: they go first.
  std::unique_ptr<TRZLexer> lexer_;
  std::vector<std::unique_ptr<TRZSQLCommand>> statements_;
  // Of the last parse: its text, the parameters it read and the settings
  // it ran with.
  std::string parsed_text_;
  bool parsed_live_ = false;
  std::vector<ParameterKind> parsed_kinds_;
  TRZQuerySettings parsed_query_;
};

// The processor a query component runs.
class TRZLocalSQLProcessor : public TRZSQLProcessor {
 public:
  using TRZSQLProcessor::TRZSQLProcessor;
};

}  // namespace rz
