/*
 * Chooses the statement class for a data definition command from its first reserved word and, for
 * CREATE, DROP and ALTER, from the token after it. That token is only peeked at, so the
 * constructor of the chosen class still steps onto it and does the parsing itself.
 */
#include "engine/sql/ddl/sql_ddl.h"

#include "engine/sql/ddl/sql_ddl_alter.h"
#include "engine/sql/ddl/sql_ddl_index.h"
#include "engine/sql/ddl/sql_ddl_table.h"

namespace rz {

std::unique_ptr<TRZSQLCommand> ParseDDLCommand(int16_t word, TRZLexer& lexer,
                                               const TRZQuerySettings& query) {
  TToken next;
  const bool has_next = lexer.PeekNextToken(next);
  const auto next_is = [&](int16_t next_word) {
    return has_next && IsReservedWordToken(next, next_word);
  };
  if (word == rw::Index("CREATE")) {
    if (next_is(rw::Index("TABLE"))) return std::make_unique<TRZDDLCreateTable>(lexer, query);
    // UNIQUE alone is enough to choose the index statement; INDEX after it is not looked for here.
    if (next_is(rw::Index("UNIQUE")) || next_is(rw::Index("INDEX"))) {
      return std::make_unique<TRZDDLCreateIndex>(lexer, query);
    }
  } else if (word == rw::Index("DROP")) {
    if (next_is(rw::Index("TABLE"))) return std::make_unique<TRZDDLDropTable>(lexer, query);
    if (next_is(rw::Index("INDEX"))) return std::make_unique<TRZDDLDropIndex>(lexer, query);
  } else if (word == rw::Index("TRUNCATE")) {
    return std::make_unique<TRZDDLTruncateTable>(lexer, query);
  } else if (word == rw::Index("ALTER")) {
    if (next_is(rw::Index("TABLE"))) return std::make_unique<TRZDDLAlterTable>(lexer, query);
  } else if (word == rw::Index("RENAME")) {
    // TABLE is optional after RENAME, so the next token decides nothing here.
    return std::make_unique<TRZDDLRenameTable>(lexer, query);
  }
  return nullptr;
}

}  // namespace rz
