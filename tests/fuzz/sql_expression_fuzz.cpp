// The SQL lexer and the expression parser: the input is lexed as a script,
// then each command is read as a run of search conditions or of value
// expressions (by the command's position), and the whole text once more as
// a table filter.

#include <cstdint>
#include <string_view>

#include "engine/base/rz_exception.h"
#include "engine/expressions/expression.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/sql_input.h"

namespace {

void ParseCommand(rz::TRZLexer& lexer, bool conditions) {
  rz::TToken token;
  while (lexer.GetCurrentToken(token)) {
    const int32_t start = lexer.GetTokenIndex();
    rz::TRZExpression expression;
    if (conditions) {
      expression.ParseCondition(nullptr, lexer);
    } else {
      expression.ParseValueExpression(nullptr, lexer);
    }
    // No expression starts here: the statement around it reports that.
    if (expression.Root() == nullptr) return;
    rz::fuzz::Require(lexer.GetTokenIndex() > start, "a parse that succeeds consumes tokens");
    if (lexer.GetCurrentToken(token) && token.type == rz::TokenType::tktComma) {
      lexer.GetNextToken(token);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    rz::fuzz::LexedScript script(text);
    rz::TRZLexer& lexer = script.Lexer();
    while (lexer.NextCommand()) {
      try {
        ParseCommand(lexer, lexer.CurrentCommandIndex() % 2 == 0);
      } catch (const rz::ERZException&) {
      }
    }
  } catch (const rz::ERZException&) {
  }
  try {
    rz::TRZExpression filter;
    filter.ParseFilter(nullptr, text, true, true);
  } catch (const rz::ERZException&) {
  }
  return 0;
}
