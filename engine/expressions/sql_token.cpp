/*
 * Maps a token type to its printable name, using the enum value as a table index.
 */
#include "engine/expressions/sql_token.h"

#include <array>

namespace rz {

std::string_view TokenTypeName(TokenType type) {
  // Must keep the enum's order: tktInt is 4, the fifth name.
  static constexpr std::array<std::string_view, 12> kNames = {
      "tktNone",  "tktString",       "tktQuotedString", "tktBracketedString", "tktInt",
      "tktFloat", "tktReservedWord", "tktParameter",    "tktLeftParenthesis", "tktRightParenthesis",
      "tktComma", "tktDot"};
  auto index = static_cast<size_t>(type);
  return index < kNames.size() ? kNames[index] : "tktNone";
}

}  // namespace rz
