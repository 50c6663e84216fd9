#pragma once

// The parse errors' texts that several statements share, and the token
// types that may name a table or a column. Each statement raises them with
// its own code.

#include <initializer_list>

#include "engine/expressions/sql_lexer.h"

namespace rz {

inline constexpr char kTokenExpected[] =
    "Token '%s' expected, but '%s' found at line %d, column %d";
inline constexpr char kTableNameExpected[] =
    "Table name expected, but '%s' found at line %d, column %d";
inline constexpr char kFieldNameExpected[] =
    "Field name expected, but '%s' found at line %d, column %d";
inline constexpr char kUnexpectedToken[] = "Unexpected token '%s' found at line %d, column %d";
inline constexpr char kIntegerExpected[] = "Integer expected, but '%s' found at line %d, column %d";
inline constexpr char kPasswordExpected[] =
    "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column "
    "%d";
inline constexpr char kIndexExpected[] =
    "'INDEX' keyword expected, but '%s' found at line %d, column %d";

inline constexpr std::initializer_list<TokenType> kNameOrWord = {
    TokenType::tktString, TokenType::tktQuotedString, TokenType::tktBracketedString,
    TokenType::tktReservedWord};

}  // namespace rz
