#pragma once

// Data definition statements (CREATE, ALTER, DROP, RENAME, TRUNCATE).

#include <cstdint>
#include <memory>

#include "engine/sql/statements/sql_command.h"

namespace rz {

// Parses the data definition statement that starts with reserved word
// `word` at the lexer's current token; null when no such statement starts
// with that word, so the caller reports the unknown statement.
std::unique_ptr<TRZSQLCommand> ParseDDLCommand(int16_t word, TRZLexer& lexer,
                                               const TRZQuerySettings& query);

}  // namespace rz
