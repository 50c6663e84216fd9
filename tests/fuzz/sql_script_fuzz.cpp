// An SQL script as the processor parses it before running anything: lexed
// whole, then every command parsed into its statement. Nothing is run, so
// no database is needed; subqueries are only parsed too.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/base/rz_exception.h"
#include "engine/expressions/sql_reserved_words.h"
#include "engine/sql/sql_ddl.h"
#include "engine/sql/sql_modify.h"
#include "engine/sql/sql_select.h"
#include "engine/sql/sql_subquery.h"
#include "engine/sql/sql_transaction.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/sql_input.h"

namespace {

// The statement the command's first token starts, as the processor picks
// it; null for a command no statement starts with.
std::unique_ptr<rz::TRZSQLCommand> ParseStatement(rz::TRZLexer& lexer,
                                                  const rz::TRZQuerySettings& settings) {
  namespace rw = rz::rw;
  rz::TToken token;
  if (!lexer.GetCurrentToken(token)) return nullptr;
  const int16_t word = token.type == rz::TokenType::tktReservedWord ? token.reserved_word_index
                                                                    : rz::kReservedWordCount;
  if (word == rw::kSelect || token.type == rz::TokenType::tktLeftParenthesis) {
    return std::make_unique<rz::TRZSQLUnion>(lexer, settings);
  }
  if (word == rw::Index("INSERT")) return std::make_unique<rz::TRZSQLInsert>(lexer, settings);
  if (word == rw::Index("UPDATE")) return std::make_unique<rz::TRZSQLUpdate>(lexer, settings);
  if (word == rw::Index("DELETE")) return std::make_unique<rz::TRZSQLDelete>(lexer, settings);
  using Step = rz::TRZTransactionStep;
  for (const auto& [name, step] :
       {std::pair{rw::Index("START"), Step::kStart}, std::pair{rw::Index("COMMIT"), Step::kCommit},
        std::pair{rw::Index("ROLLBACK"), Step::kRollback}}) {
    if (word == name) return std::make_unique<rz::TRZSQLTransactionCommand>(lexer, settings, step);
  }
  return rz::ParseDDLCommand(word, lexer, settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    rz::fuzz::LexedScript script(text);
    rz::TRZLexer& lexer = script.Lexer();
    rz::TRZQuerySettings settings;
    settings.database_name = "MEMORY";
    rz::TRZSubqueryRunner subqueries(settings);
    subqueries.SetLexer(&lexer);
    settings.expr_context = &subqueries;
    // The statements hold the lexer's tokens: they go before it.
    std::vector<std::unique_ptr<rz::TRZSQLCommand>> statements;
    while (lexer.NextCommand()) statements.push_back(ParseStatement(lexer, settings));
  } catch (const rz::ERZException&) {
  }
  return 0;
}
