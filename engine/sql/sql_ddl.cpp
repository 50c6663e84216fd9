#include "engine/sql/sql_ddl.h"

namespace rz {

std::unique_ptr<TRZSQLCommand> ParseDDLCommand(int16_t /*word*/, TRZLexer& /*lexer*/,
                                               const TRZQuerySettings& /*query*/) {
  return nullptr;
}

}  // namespace rz
