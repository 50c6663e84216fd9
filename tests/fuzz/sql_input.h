#pragma once

// The SQL targets' input: the text lexed as a script, with parameters that
// resolve markers as a query's would (one of each kind of value a counter
// query passes).

#include <string_view>

#include "engine/expressions/sql_lexer.h"
#include "engine/expressions/sql_params.h"

namespace rz::fuzz {

// Fills params with one parameter of each kind of value a counter query
// passes.
inline void AddCounterParams(TRZSQLParams& params) {
  TRZSQLParam& code = params.Add();
  code.SetName("CODE");
  code.SetAsString("B0001");
  TRZSQLParam& count = params.Add();
  count.SetName("N");
  count.SetAsInteger(3);
  params.Add().SetName("NOTHING");  // NULL
}

class LexedScript {
 public:
  // Raises the lexer's errors.
  explicit LexedScript(std::string_view text) : params_(CounterParams()), lexer_(text, &params_) {}
  TRZLexer& Lexer() { return lexer_; }

 private:
  static TRZSQLParams CounterParams() {
    TRZSQLParams params;
    AddCounterParams(params);
    return params;
  }

  TRZSQLParams params_;
  TRZLexer lexer_;
};

}  // namespace rz::fuzz
