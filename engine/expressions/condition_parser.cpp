/*
 * Parses search conditions by recursive descent, from OR through AND, NOT and truth tests down to
 * predicates and their operands, and builds the node tree on the way up. Predicate rules return
 * null when the text is not theirs, possibly after consuming tokens, and FirstOf rewinds before
 * trying the next rule. An exception instead ends the attempt, and only ParenthesisedCondition
 * catches one, in order to try a second reading. For that choice Fail leaves the position of the
 * error in error_index_.
 */
#include <optional>

#include "engine/base/rz_exception.h"
#include "engine/expressions/expression_parser.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/predicate_nodes.h"

namespace rz {
namespace {

constexpr std::string_view kTokenExpected =
    "Token '%s' expected, but '%s' found at line %d, column %d";

std::unique_ptr<TRZExprNodeBoolean> MakeBoolean(ExprOperator op, bool case_insensitive) {
  return std::make_unique<TRZExprNodeBoolean>(op, case_insensitive);
}

ExprOperator ComparisonOperatorOf(const TToken& token) {
  if (token.type != TokenType::tktString) return ExprOperator::kNone;
  // The order must follow the enum, since the index plus one is the operator: ">=" at index 4
  // becomes operator 5.
  static constexpr std::string_view kSymbols[] = {"=", "<>", ">", "<", ">=", "<="};
  for (int i = 0; i < 6; ++i) {
    if (token.text == kSymbols[i]) return static_cast<ExprOperator>(i + 1);
  }
  return ExprOperator::kNone;
}

// With the partial-compare option a text constant ending in "*" asks for a
// prefix comparison; the "*" is not part of the value.
bool StripPartialMarker(TRZExprNode& operand) {
  auto* constant = dynamic_cast<TRZExprNodeConst*>(&operand);
  if (constant == nullptr || constant->Constant().IsNull() || !constant->Constant().IsString()) {
    return false;
  }
  std::string text = constant->Constant().GetAsString();
  if (text.empty() || text.back() != '*') return false;
  // Changes the constant in place: 'ab*' becomes 'ab', and 'a**' keeps one star. Operands that are
  // not text constants are left alone.
  text.pop_back();
  constant->Constant().SetAsString(text);
  return true;
}

}  // namespace

ExpressionParser::Node ExpressionParser::FirstOf(std::initializer_list<Rule> rules) {
  const int32_t mark = Mark();
  for (Rule rule : rules) {
    if (Node node = (this->*rule)()) return node;
    // Rewinds after the last rule as well, so a null result leaves the parser where it started. An
    // exception passes through without a rewind.
    Back(mark);
  }
  return nullptr;
}

void ExpressionParser::Fail(int32_t code, std::string_view format,
                            std::initializer_list<plat::FormatArg> args) {
  // Recorded before the throw, because ParenthesisedCondition compares this index to decide which
  // error to report.
  error_index_ = Mark();
  std::vector<plat::FormatArg> all(args);
  // Line and column go last, so each format must end with them. FailExpected passes two arguments,
  // which makes four here.
  all.emplace_back(token_.line);
  all.emplace_back(token_.column);
  // CreateFmt takes an initializer list; at most three arguments come
  // before the position.
  switch (all.size()) {
    case 2:
      throw ERZException::CreateFmt(code, format, {all[0], all[1]});
    case 3:
      throw ERZException::CreateFmt(code, format, {all[0], all[1], all[2]});
    case 4:
      throw ERZException::CreateFmt(code, format, {all[0], all[1], all[2], all[3]});
    default:
      throw ERZException::CreateFmt(code, format, {all[0], all[1], all[2], all[3], all[4]});
  }
}

void ExpressionParser::FailExpected(int32_t code, std::string_view expected) {
  // Quotes the current token, so call it before advancing past the offending one.
  Fail(code, kTokenExpected, {expected, token_.text});
}

void ExpressionParser::FailArgument(int32_t code, std::string_view function) {
  Fail(code, "Argument expected for function '%s' at line %d, column %d", {function});
}

void ExpressionParser::Expect(int32_t code, std::string_view symbol) {
  // Parentheses and the comma have token types of their own; other symbols are compared by text.
  const bool found = symbol == "("   ? IsType(TokenType::tktLeftParenthesis)
                     : symbol == ")" ? IsType(TokenType::tktRightParenthesis)
                     : symbol == "," ? IsType(TokenType::tktComma)
                                     : IsSymbol(symbol);
  if (!found) FailExpected(code, symbol);
  Advance();
}

void ExpressionParser::ExpectType(int32_t code, TokenType type, std::string_view shown) {
  if (!IsType(type)) FailExpected(code, shown);
  Advance();
}

ExpressionParser::Node ExpressionParser::Condition() {
  // OR nests to the left: a OR b OR c becomes (a OR b) OR c, each node having two children.
  // AndTerm instead collects its whole chain in one node.
  Node left = AndTerm();
  while (IsWord(rw::kOr)) {
    Advance();
    auto node = MakeBoolean(ExprOperator::kOr, true);
    node->AddChild(std::move(left));
    node->AddChild(AndTerm());
    left = std::move(node);
  }
  return left;
}

ExpressionParser::Node ExpressionParser::AndTerm() {
  Node first = NotTerm();
  // A single term is returned bare, so an AND node always has at least two children.
  if (!IsWord(rw::kAnd)) return first;
  auto node = MakeBoolean(ExprOperator::kAnd, true);
  node->AddChild(std::move(first));
  while (IsWord(rw::kAnd)) {
    Advance();
    node->AddChild(NotTerm());
  }
  return node;
}

ExpressionParser::Node ExpressionParser::NotTerm() {
  if (!IsWord(rw::kNot)) return TruthTest();
  Advance();
  auto node = MakeBoolean(ExprOperator::kNot, true);
  // NOT applies to the whole truth test, including a trailing IS, and binds tighter than AND.
  node->AddChild(TruthTest());
  return node;
}

ExpressionParser::Node ExpressionParser::TruthTest() {
  Node primary = Primary();
  // Here a null from the predicate rules finally becomes an error, so this method and the ones
  // above it never return null.
  if (!primary)
    Fail(30066, "Boolean expression expected, but '%s' found at line %d, column %d", {token_.text});
  if (!IsWord(rw::kIs)) return primary;
  Advance();
  bool negated = false;
  if (IsWord(rw::kNot)) {
    negated = true;
    Advance();
  }
  ExprOperator op = ExprOperator::kNone;
  if (IsWord(rw::kTrue)) {
    op = negated ? ExprOperator::kNot : ExprOperator::kNone;
  } else if (IsWord(rw::kFalse)) {
    op = negated ? ExprOperator::kNone : ExprOperator::kNot;
  } else if (IsWord(rw::kUnknown)) {
    // UNKNOWN is the NULL truth value, so this becomes a NULL test on the result of the predicate.
    op = negated ? ExprOperator::kIsNotNull : ExprOperator::kIsNull;
  } else {
    FailExpected(30067, "TRUE, FALSE or UNKNOWN");
  }
  Advance();
  if (op == ExprOperator::kNone) return primary;
  auto node = MakeBoolean(op, true);
  node->AddChild(std::move(primary));
  return node;
}

ExpressionParser::Node ExpressionParser::Primary() {
  if (!IsType(TokenType::tktLeftParenthesis)) return Predicate();
  return ParenthesisedCondition();
}

// "(" condition ")" unless a comparison follows the ")"; otherwise, or when
// that does not parse, the parenthesis belongs to a value, as in
// (a + b) > 5. When both readings fail, the error found further into the
// text is the one reported.
ExpressionParser::Node ExpressionParser::ParenthesisedCondition() {
  const int32_t mark = Mark();
  std::optional<ERZException> condition_error;
  int32_t condition_error_index = -1;
  try {
    // Clears the index of any earlier failure; if it is still -1 in the handler, the error did not
    // come from Fail.
    error_index_ = -1;
    Advance();
    Node condition = Condition();
    if (!IsType(TokenType::tktRightParenthesis)) FailExpected(30063, ")");
    Advance();
    // (a = 1) AND b = 2 returns here. In (a + b) > 5 the inner text is no condition, so Condition
    // raises and the value reading below takes over.
    if (ComparisonOperatorOf(token_) == ExprOperator::kNone) return condition;
  } catch (const ERZException& error) {
    condition_error = error;
    // Errors raised by a subquery's own parser carry no index: they stand
    // where that parser stopped.
    condition_error_index = error_index_ >= 0 ? error_index_ : Mark();
  }
  Back(mark);
  error_index_ = -1;
  Node predicate;
  try {
    predicate = Predicate();
  } catch (const ERZException&) {
    // On equal positions the value reading's error wins. If the condition failed at token 7 and
    // the value at token 5, the first error is thrown instead.
    if (!condition_error || error_index_ >= condition_error_index) throw;
    throw *condition_error;
  }
  // The value reading may give up without an error; the saved one then says more than the general
  // message of TruthTest.
  if (!predicate && condition_error) throw *condition_error;
  return predicate;
}

// The alternatives that start with an operand share its parse; EXISTS and
// a lone boolean literal come after them, so that TRUE = x compares.
ExpressionParser::Node ExpressionParser::Predicate() {
  return FirstOf({&ExpressionParser::OperandPredicate, &ExpressionParser::Exists,
                  &ExpressionParser::BooleanLiteral});
}

ExpressionParser::Node ExpressionParser::OperandPredicate() {
  Node left = Operand();
  // The null returns from here on may leave tokens consumed; they rely on FirstOf to rewind.
  if (!left) return nullptr;
  if (ComparisonOperatorOf(token_) != ExprOperator::kNone) return Comparison(std::move(left));
  bool negated = false;
  if (IsWord(rw::kNot)) {
    negated = true;
    Advance();
  }
  if (IsWord(rw::kLike)) {
    Advance();
    Node pattern = Operand();
    if (!pattern)
      Fail(30072, "Pattern expected, but '%s' found at line %d, column %d", {token_.text});
    // LIKE is the one operator in this parser whose boolean node gets false for the case flag.
    auto node = MakeBoolean(negated ? ExprOperator::kNotLike : ExprOperator::kLike, false);
    node->AddChild(std::move(left));
    node->AddChild(std::move(pattern));
    return node;
  }
  if (IsWord(rw::kBetween)) {
    Advance();
    Node low = Operand();
    // This AND belongs to BETWEEN and must be consumed here. In a BETWEEN 1 AND 5 AND b = 2, only
    // the second AND is left for AndTerm.
    if (!low || !IsWord(rw::kAnd)) return nullptr;
    Advance();
    Node high = Operand();
    if (!high) return nullptr;
    auto node = MakeBoolean(negated ? ExprOperator::kNotBetween : ExprOperator::kBetween, true);
    node->AddChild(std::move(left));
    node->AddChild(std::move(low));
    node->AddChild(std::move(high));
    return node;
  }
  if (IsWord(rw::kIn)) return InPredicate(std::move(left), negated);
  // A NOT read above fits only LIKE, BETWEEN and IN, so x NOT IS NULL is rejected.
  if (negated || !IsWord(rw::kIs)) return nullptr;
  Advance();
  bool is_not = false;
  if (IsWord(rw::kNot)) {
    is_not = true;
    Advance();
  }
  // IS before another word is not handled here: TRUE IS UNKNOWN is rewound, read as a lone
  // literal, and its IS is left to TruthTest.
  if (!IsWord(rw::kNull)) return nullptr;
  Advance();
  auto node = MakeBoolean(is_not ? ExprOperator::kIsNotNull : ExprOperator::kIsNull, true);
  node->AddChild(std::move(left));
  return node;
}

ExpressionParser::Node ExpressionParser::Comparison(Node left) {
  const ExprOperator op = ComparisonOperatorOf(token_);
  Advance();
  Quantifier quantifier = Quantifier::kNone;
  if (IsWord(rw::kAll)) quantifier = Quantifier::kAll;
  if (IsWord(rw::kAny) || IsWord(rw::kSome)) quantifier = Quantifier::kAny;
  Node right;
  if (quantifier != Quantifier::kNone) {
    Advance();
    // A quantifier needs a subquery of one column but any number of rows; without one the
    // comparison does not parse.
    right = Subquery(true, false);
  } else {
    right = Operand();
  }
  if (!right) return nullptr;
  bool partial = false;
  if (options_.partial_compare) {
    // Both sides are stripped before the results are combined; a direct || would leave the star on
    // the right operand when both have one.
    const bool left_marked = StripPartialMarker(*left);
    const bool right_marked = StripPartialMarker(*right);
    partial = left_marked || right_marked;
  }
  return std::make_unique<TRZExprNodeComparison>(op, options_.case_insensitive, partial,
                                                 options_.null_aware, quantifier, std::move(left),
                                                 std::move(right));
}

// The items of a list are separated by "," and the list ends with ")".
ExpressionParser::Node ExpressionParser::InPredicate(Node value, bool negated) {
  Advance();
  if (!IsType(TokenType::tktLeftParenthesis)) return nullptr;
  auto node = MakeBoolean(negated ? ExprOperator::kNotIn : ExprOperator::kIn, true);
  node->AddChild(std::move(value));
  // Must come before the "(" is skipped, since Subquery counts the parentheses itself. If no
  // SELECT follows, it rewinds to the "(" for the list below.
  if (Node subquery = Subquery(true, false)) {
    node->AddChild(std::move(subquery));
    return node;
  }
  Advance();
  for (;;) {
    Node item = ValueExpression();
    if (!item)
      Fail(30070, "Value expression expected, but '%s' found at line %d, column %d", {token_.text});
    node->AddChild(std::move(item));
    if (IsType(TokenType::tktRightParenthesis)) break;
    // The odd quotes complete those of the message format, giving: Token ',' or ')' expected.
    if (!IsType(TokenType::tktComma)) FailExpected(30069, ",' or ')");
    Advance();
  }
  Advance();
  return node;
}

ExpressionParser::Node ExpressionParser::Exists() {
  if (!IsWord(rw::kExists)) return nullptr;
  Advance();
  // EXISTS only asks for rows, so neither columns nor rows are limited.
  Node subquery = Subquery(false, false);
  if (!subquery) return nullptr;
  auto node = MakeBoolean(ExprOperator::kExists, true);
  node->AddChild(std::move(subquery));
  return node;
}

ExpressionParser::Node ExpressionParser::Operand() {
  return FirstOf({&ExpressionParser::ScalarSubquery, &ExpressionParser::NullLiteral,
                  &ExpressionParser::ValueExpression});
}

ExpressionParser::Node ExpressionParser::Subquery(bool single_column, bool single_row) {
  if (options_.query == nullptr) return nullptr;
  const int32_t mark = Mark();
  int32_t opened = 0;
  // Extra parentheses are allowed and counted: ((SELECT ...)) opens two and must close two after
  // the query.
  while (IsType(TokenType::tktLeftParenthesis)) {
    ++opened;
    Advance();
  }
  if (!IsWord(rw::kSelect)) {
    Back(mark);
    return nullptr;
  }
  // Built before the query is skipped, because the node has to remember the position of the SELECT
  // token.
  auto node = std::make_unique<TRZExprNodeSubquery>(
      options_.query, ExprSubqueryPlace{&lexer_, lexer_.CurrentCommandIndex(), Mark()},
      single_column, single_row);
  options_.query->SkipQueryExpression(lexer_);
  // The skip moves the lexer without the parser's own copy of the token, which must be reloaded
  // before the closing parentheses are checked.
  lexer_.GetCurrentToken(token_);
  for (int32_t i = 0; i < opened; ++i) Expect(30071, ")");
  return node;
}

}  // namespace rz
