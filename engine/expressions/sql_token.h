#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/expressions/sql_reserved_words.h"
#include "engine/values/rz_variant.h"

namespace rz {

enum class TokenType : uint8_t {
  tktNone = 0,
  tktString = 1,
  tktQuotedString = 2,
  tktBracketedString = 3,
  tktInt = 4,
  tktFloat = 5,
  tktReservedWord = 6,
  tktParameter = 7,
  tktLeftParenthesis = 8,
  tktRightParenthesis = 9,
  tktComma = 10,
  tktDot = 11,
};

// "tktNone" ... "tktDot".
std::string_view TokenTypeName(TokenType type);

// One lexed token, copied by value. A parameter token shares its own copy
// of the parameter's value among its copies and names the parameter it was
// taken from (borrowed from the lexer's parameter list); every other token
// has neither.
struct TToken {
  TokenType type = TokenType::tktNone;
  int16_t reserved_word_index = kReservedWordCount;
  std::string text;
  std::shared_ptr<TRZVariant> value;
  const TRZVariant* parameter = nullptr;
  int32_t line = 0;
  int32_t column = 0;
};

// True for a reserved-word token with that index; index kReservedWordCount
// accepts any reserved word.
inline bool IsReservedWordToken(const TToken& token, int16_t index) {
  return token.type == TokenType::tktReservedWord &&
         (index == kReservedWordCount || token.reserved_word_index == index);
}

}  // namespace rz
