#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "engine/expressions/expr_node.h"
#include "engine/expressions/sql_lexer.h"
#include "platform/rtl/format.h"

namespace rz {

// The operands of a new node, in written order; second may be null.
inline TRZExprNode::Children Operands(std::unique_ptr<TRZExprNode> first,
                                      std::unique_ptr<TRZExprNode> second = nullptr) {
  TRZExprNode::Children children;
  children.push_back(std::move(first));
  if (second) children.push_back(std::move(second));
  return children;
}

// What the grammar needs to know about the expression it builds for.
struct ParseOptions {
  ExprQueryContext* query = nullptr;
  bool case_insensitive = false;
  bool partial_compare = false;
  bool null_aware = true;
  bool in_memory = false;
};

// The recursive-descent grammar of conditions and value expressions over
// the tokens of a lexer's current command. A rule returns null when its
// alternative does not apply, having put the lexer back where it started;
// a raised error ends the whole parse. token is the parser's look-at copy
// of the lexer's current token, kept by the caller across parses.
class ExpressionParser {
 public:
  using Node = std::unique_ptr<TRZExprNode>;

  ExpressionParser(TRZLexer& lexer, TToken& token, const ParseOptions& options)
      : lexer_(lexer), token_(token), options_(options) {}

  // Raises 30066 when the text does not start with a condition.
  Node Condition();
  Node ValueExpression();

 private:
  using Rule = Node (ExpressionParser::*)();

  // Token access.
  bool Advance() { return lexer_.GetNextToken(token_); }
  int32_t Mark() const { return lexer_.GetTokenIndex(); }
  void Back(int32_t mark) { lexer_.GoToToken(mark, token_); }
  bool IsSymbol(std::string_view symbol) const {
    return token_.type == TokenType::tktString && token_.text == symbol;
  }
  bool IsWord(int16_t index) const { return IsReservedWordToken(token_, index); }
  bool IsType(TokenType type) const { return token_.type == type; }
  // The first rule that applies; the lexer is put back after each failure.
  Node FirstOf(std::initializer_list<Rule> rules);

  // Errors: the message with the current token's line and column appended
  // as its last two arguments.
  [[noreturn]] void Fail(int32_t code, std::string_view format,
                         std::initializer_list<plat::FormatArg> args);
  [[noreturn]] void FailExpected(int32_t code, std::string_view expected);
  [[noreturn]] void FailArgument(int32_t code, std::string_view function);
  // Advances past the symbol (or the token type), else FailExpected.
  void Expect(int32_t code, std::string_view symbol);
  void ExpectType(int32_t code, TokenType type, std::string_view shown);

  // Conditions and predicates.
  Node AndTerm();
  Node NotTerm();
  Node TruthTest();
  Node Primary();
  Node ParenthesisedCondition();
  Node Predicate();
  Node OperandPredicate();
  Node Comparison(Node left);
  Node InPredicate(Node value, bool negated);
  Node Exists();
  Node Operand();
  Node ScalarSubquery() { return Subquery(true, true); }
  // Any number of "(", SELECT ..., and as many ")" as were opened.
  Node Subquery(bool single_column, bool single_row);

  // Value expressions.
  Node NumericExpression();
  Node Term();
  Node Factor();
  Node NumericPrimary();
  Node ValuePrimary();
  Node Literal();
  // The current parameter token's value as a node bound to its parameter,
  // so that a statement kept for another run reads the parameter's new
  // value; advances past the token.
  Node ParameterValue();
  Node FieldReference();
  Node CountAll();
  Node Aggregate();
  Node Case();
  Node ParenthesisedValue();
  Node Cast();
  Node StringExpression();
  Node StringTerm();
  Node BooleanLiteral();
  Node NullLiteral();

  // Functions.
  Node NumericFunction();
  Node Position();
  Node Length();
  Node LastAutoinc();
  Node MathFunction(ExprOperator op);
  Node Power();
  Node StringFunction();
  Node Substring();
  Node ToString();
  Node DateExpression();
  Node ToDate();
  Node MimeToBin();
  // A quoted date picture, then ")".
  std::string PictureArgument(int32_t picture_code, int32_t close_code);
  // "(" argument ")" for the one-argument functions.
  Node SingleArgument(Rule argument, int32_t open_code, int32_t argument_code,
                      std::string_view name, int32_t close_code);

  TRZLexer& lexer_;
  TToken& token_;
  const ParseOptions& options_;
  // Token index of the last error raised through Fail; compared when a
  // parenthesised condition falls back to a parenthesised value.
  int32_t error_index_ = -1;
};

}  // namespace rz
