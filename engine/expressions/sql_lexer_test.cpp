/*
 * Checks the lexer by feeding it short SQL texts and comparing tokens, positions, errors and
 * navigation with expected results. Tokens flattens a whole text into one string, so a table row
 * shows the types, the order and the command breaks together. The other tests walk a TRZLexer
 * themselves: NextCommand first, then GetCurrentToken for the first token and GetNextToken for the
 * rest. Lexical errors are caught around the constructor, since all lexing happens there.
 */
#include "engine/expressions/sql_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/test_helpers.h"

namespace rz {
namespace {

// Every command's tokens as "text" for words and "<type>text" for the rest,
// commands separated by " | ".
std::string Tokens(std::string_view sql, const TRZSQLParams* params = nullptr) {
  TRZLexer lexer(sql, params);
  std::string out;
  // Commands holding no token are not created by the lexer, so each turn of this loop adds
  // something to the output and the separator is right.
  while (lexer.NextCommand()) {
    if (!out.empty()) out += " | ";
    TToken token;
    bool first = true;
    // The first token is read in place, because GetNextToken moves before it reads and would skip
    // it.
    for (bool more = lexer.GetCurrentToken(token); more; more = lexer.GetNextToken(token)) {
      if (!first) out += ' ';
      first = false;
      switch (token.type) {
        case TokenType::tktString:
          out += token.text;
          break;
        case TokenType::tktReservedWord:
          // The index is printed along with the text because the text alone cannot show whether a
          // backquoted word lost its keyword meaning: `select` prints 282, a plain SELECT 179.
          out += "R" + std::to_string(token.reserved_word_index) + ":" + token.text;
          break;
        case TokenType::tktQuotedString:
          out += "Q[" + token.text + "]";
          break;
        case TokenType::tktBracketedString:
          out += "B[" + token.text + "]";
          break;
        case TokenType::tktInt:
          out += "I" + token.text;
          break;
        case TokenType::tktFloat:
          out += "F" + token.text;
          break;
        case TokenType::tktParameter:
          out += "P:" + token.text;
          break;
        default:
          // Commas, parentheses and dots print bare, just like words, so the table does not tell
          // their types apart.
          out += token.text;
          break;
      }
    }
  }
  return out;
}

TEST(SqlLexerTest, TokenTable) {
  const struct {
    const char* sql;
    const char* tokens;
  } kCases[] = {
      {"SELECT a FROM t; ; SELECT b FROM t;",
       "R179:SELECT a R90:FROM t | R179:SELECT b R90:FROM t"},
      {";;", ""},
      {"  -- only a comment", ""},
      {"a<>b a<=b a>=b a||b", "a <> b a <= b a >= b a || b"},
      {"a!=b", "a ! = b"},
      {"1E+5 2.5e-3 1+5", "F1E+5 F2.5e-3 I1 + I5"},
      {"t.5 t.x", "t F.5 t . x"},
      {"t. x", "t .   x"},
      {"'It''s' [a name] `select` \"dq\"", "Q[It's] B[a name] R282:select Q[dq]"},
      {"absolute Absolute", "R0:absolute R0:Absolute"},
      {"x=:p and y like:p", "x = P:p R6:and y R123:like P:p"},
      {"ab/* c */cd --x\n e", "abcd e"},
      {"substring(v_bill from 1 for 5)", "R191:substring ( v_bill R90:from I1 R87:for I5 )"},
      {"t.* , a-b", "t . * , a - b"},
      {"`a\\`b` `x``y`", "a b` x`y"},
  };
  TRZSQLParams params;
  // The one parameter is named in upper case while the table writes :p, so those rows also need a
  // lookup that ignores case.
  params.Add().SetName("P");
  for (const auto& c : kCases) {
    EXPECT_EQ(Tokens(c.sql, &params), c.tokens) << c.sql;
  }
}

TEST(SqlLexerTest, LineAndColumnOfEveryToken) {
  // The text mixes the cases that move positions: the tab takes one column, so b is at 2:2; the
  // comment's line break puts c at 3:6; "\r" takes no column; and the break inside the quotes puts
  // d at 5:4.
  TRZLexer lexer("select a,\n\tb /* x\ny */ c\r\n  'q\nr' d", nullptr);
  ASSERT_TRUE(lexer.NextCommand());
  std::vector<std::pair<int, int>> positions;
  TToken token;
  for (bool more = lexer.GetCurrentToken(token); more; more = lexer.GetNextToken(token)) {
    positions.emplace_back(token.line, token.column);
  }
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 8}, {1, 9}, {2, 2},
                                                     {3, 6}, {4, 3}, {5, 4}};
  EXPECT_EQ(positions, expected);
}

TEST(SqlLexerTest, LexicalErrors) {
  const struct {
    const char* sql;
    int32_t code;
    const char* message;
  } kCases[] = {
      {"select 12abc", 30062, "Invalid numeric symbol 'a' at line 1, column 10"},
      {"select 1.2.3", 30062, "Invalid numeric symbol '1.2.3' at line 1, column 8"},
      {"select 2e", 30062, "Invalid numeric symbol '2e' at line 1, column 8"},
      {"select\n 1e999", 30062, "Invalid numeric symbol '1e999' at line 2, column 2"},
      {"select 99999999999999999999", 30062,
       "Invalid numeric symbol '99999999999999999999' at line 1, column 8"},
      {"SELECT (a FROM t", 30059, "Missing symbol ')' at line 1, column 8"},
      {"SELECT a) FROM t", 30060, "Unexpected symbol ')' found at line 1, column 9"},
      {"select 'abc", 30061, "Unterminated string at line 1, column 8"},
      {"select [abc", 30061, "Unterminated string at line 1, column 8"},
      {"a = :missing", 30358, "Value for parameter 'missing' not found"},
      {"a = ? and b = ? and c = ?", 30358, "Value for parameter 'Param3' not found"},
  };
  TRZSQLParams params;
  // Two unnamed values: enough for the first two "?" of the last row, so the third is the one
  // reported, and no name for :missing to match.
  params.Add().SetAsInteger(1);
  params.Add().SetAsInteger(2);
  for (const auto& c : kCases) {
    // The lexer is built inside the lambda because the constructor itself throws; no token needs
    // to be read.
    const ERZException error = CaughtERZ([&] { TRZLexer lexer(c.sql, &params); });
    EXPECT_EQ(error.NativeError(), c.code) << c.sql;
    // The message is searched for, not compared whole, so text around it does not matter.
    EXPECT_NE(error.Message().find(c.message), std::string::npos) << error.Message();
  }
  // An unterminated block comment runs silently to the end; a ")" before a
  // "(" balances, since depth is tested only at the command's end.
  EXPECT_EQ(Tokens("a /* never closed"), "a");
  EXPECT_EQ(Tokens("a ) b ( c"), "a ) b ( c");
  // Without a parameter list every marker is refused.
  EXPECT_EQ(NativeErrorOf([] { TRZLexer lexer("a = ?", nullptr); }), 30358);
}

TEST(SqlLexerTest, ParametersAreCopiedByNameCaseInsensitivelyAndByPosition) {
  TRZSQLParams params;
  TRZSQLParam& cust = params.Add();
  cust.SetName("CUST");
  cust.SetAsString("M001");
  params.Add().SetAsInteger(7);
  TRZLexer lexer("a = :Cust and b = ? and c = ?", &params);
  // Changed after lexing but before any token is read: M001 below shows that the value was taken
  // in the constructor.
  cust.SetAsString("changed");
  ASSERT_TRUE(lexer.NextCommand());
  std::vector<TToken> found;
  TToken token;
  for (bool more = lexer.GetCurrentToken(token); more; more = lexer.GetNextToken(token)) {
    if (token.type == TokenType::tktParameter) found.push_back(token);
  }
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].text, "Cust");
  // :Cust finds CUST, yet the token keeps the spelling of the SQL text.
  EXPECT_EQ(found[0].value->GetAsString(), "M001");
  // The first "?" takes the first list entry, whatever its name; values
  // were copied while lexing.
  EXPECT_EQ(found[1].text, "Param1");
  EXPECT_EQ(found[1].value->GetAsString(), "M001");
  EXPECT_EQ(found[2].text, "Param2");
  // The named marker uses up no position, so the second "?" takes entry 1 and not an entry further
  // on.
  EXPECT_EQ(found[2].value->GetAsInteger(), 7);
}

TEST(SqlLexerTest, TokenNavigation) {
  TRZLexer lexer("a b", nullptr);
  TToken token;
  EXPECT_FALSE(lexer.GetCurrentToken(token));  // no command chosen yet
  ASSERT_TRUE(lexer.NextCommand());
  // Peeking leaves the index at 0, so the GetNextToken that follows returns the same b.
  EXPECT_TRUE(lexer.PeekNextToken(token));
  EXPECT_EQ(token.text, "b");
  EXPECT_TRUE(lexer.GetNextToken(token));
  EXPECT_FALSE(lexer.GetNextToken(token));
  // Past the end only the type changes: the last token's text stays.
  EXPECT_EQ(token.type, TokenType::tktNone);
  EXPECT_EQ(token.text, "b");
  // The failed GetNextToken moved as well: from 1 to 2, one past the last token.
  EXPECT_EQ(lexer.GetTokenIndex(), 2);
  // Going back by index recovers from having run past the end.
  EXPECT_TRUE(lexer.GoToToken(0, token));
  EXPECT_EQ(token.text, "a");
  EXPECT_FALSE(lexer.NextCommand());

  TRZLexer built("", nullptr);
  // An empty text gives no command at all, so the one built by hand below is the first.
  EXPECT_EQ(built.CommandCount(), 0);
  built.AddCommand();
  // The token still holds the a read above; adding it twice gives a command with indexes 0 and 1,
  // which makes 2 the first index refused.
  built.AddToken(token);
  built.AddToken(token);
  EXPECT_TRUE(built.SetTokenIndex(0));
  EXPECT_FALSE(built.SetTokenIndex(2));
}

}  // namespace
}  // namespace rz
