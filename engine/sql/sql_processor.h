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
  // The last statement stays alive until the next execution. Raises 30145
  // for a script without commands, 30153/30154 for an unknown statement,
  // 20260 for tokens after a complete statement.
  TRZLocalCursor* Execute();
  void ExecuteNoCursor() { Execute(); }
  int64_t RowsAffected() const { return rows_affected_; }
  bool ReadOnly() const { return read_only_; }
  // The last statement's result table, or null.
  TRZTable* ResultTable();

 private:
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
};

// The processor a query component runs.
class TRZLocalSQLProcessor : public TRZSQLProcessor {
 public:
  using TRZSQLProcessor::TRZSQLProcessor;
};

}  // namespace rz
