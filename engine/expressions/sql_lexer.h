#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expressions/sql_params.h"
#include "engine/expressions/sql_token.h"

namespace rz {

// The tokens of one statement and the position the parsers have reached.
struct TSQLCommand {
  std::vector<TToken> tokens;
  int32_t current = 0;
};

// Turns a whole SQL text into commands of tokens in one pass: statements
// separated by ";", comments dropped, parameter markers resolved to copies
// of their values. Every parser reads the tokens through the current
// command and token indexes and never looks at the text again.
class TRZLexer {
 public:
  // Lexes the whole text; params is borrowed and may be null, in which case
  // any parameter marker is refused. Raises every lexical error here
  // (30059, 30060, 30061, 30062, 30358): no lexer exists half-lexed.
  TRZLexer(std::string_view text, const TRZSQLParams* params);

  int32_t CommandCount() const { return static_cast<int32_t>(commands_.size()); }
  int32_t CurrentCommandIndex() const { return current_command_; }
  // Moves to the next command; false once past the last one. Called once
  // before the first command is read.
  bool NextCommand();

  // The current token; past the end false, and only token.type is set
  // (tktNone), so the caller keeps the last token's text and position.
  bool GetCurrentToken(TToken& token) const;
  // The token after the current one without moving.
  bool PeekNextToken(TToken& token) const;
  // PeekNextToken, then one token further whether or not there was one.
  bool GetNextToken(TToken& token);
  int32_t GetTokenIndex() const;
  bool GoToToken(int32_t index, TToken& token);
  // True when the index lies on a token.
  bool SetTokenIndex(int32_t index);
  // Moves to another command (a subquery re-reads its tokens later).
  void SetCommandIndex(int32_t index) { current_command_ = index; }

  // Building a command by hand in a lexer made from an empty text: a new
  // empty command becomes current; a copy of the token is appended and
  // becomes the current token.
  void AddCommand();
  void AddToken(const TToken& token);

 private:
  TSQLCommand* Current();
  const TSQLCommand* Current() const;

  std::vector<TSQLCommand> commands_;
  int32_t current_command_ = -1;
};

}  // namespace rz
