/*
 * Parses value expressions by recursive descent into expression nodes: sums, products,
 * concatenations, literals, field references, aggregates, CASE and CAST. ValueExpression lists the
 * numeric reading ahead of the text one, and NumericExpression gives way with a null node when it
 * meets a text literal or "||". A null node means that the construct does not match, while Fail,
 * FailExpected, FailArgument and Expect report an error in a construct already recognised. Several
 * methods have moved past tokens by the time they return null, so an alternative has to start
 * again from the earlier position, as NumericPrimary does with Mark and Back.
 */
#include <limits>

#include "engine/base/rz_exception.h"
#include "engine/expressions/expression_parser.h"
#include "engine/expressions/field_node.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/parameter_node.h"
#include "platform/rtl/convert.h"

namespace rz {
namespace {

std::unique_ptr<TRZExprNodeArithmetic> MakeArithmetic(ExprOperator op,
                                                      TRZExprNode::Children children) {
  return std::make_unique<TRZExprNodeArithmetic>(op, std::move(children));
}

// Only a constant shows its type at this stage; a field or a subquery passes whatever it holds.
// The cast drops const just to reach Constant(), whose value is only read.
bool IsNonNumericConstant(const TRZExprNode& node) {
  const auto* constant = dynamic_cast<const TRZExprNodeConst*>(&node);
  return constant != nullptr && !const_cast<TRZExprNodeConst*>(constant)->Constant().IsNumeric();
}

// Operator symbols are words to the lexer; they never name a column.
bool IsOperatorSymbol(const TToken& token) {
  // The first character decides, so "<>" and "||" are caught as well. A bracketed name is another
  // token type and may begin with one of these characters.
  return token.type == TokenType::tktString && !token.text.empty() &&
         std::string_view("=<>+-*/|!").find(token.text[0]) != std::string_view::npos;
}

ExprOperator AggregateOperatorOf(const TToken& token) {
  if (IsReservedWordToken(token, rw::kSum)) return ExprOperator::kSum;
  if (IsReservedWordToken(token, rw::kAvg)) return ExprOperator::kAvg;
  if (IsReservedWordToken(token, rw::kMin)) return ExprOperator::kMin;
  if (IsReservedWordToken(token, rw::kMax)) return ExprOperator::kMax;
  if (IsReservedWordToken(token, rw::kCount)) return ExprOperator::kCount;
  return ExprOperator::kNone;
}

bool IsCastTarget(AdvancedFieldType type) {
  // The ranges rest on the numeric values of AdvancedFieldType, so renumbering that enumeration
  // changes which types CAST accepts.
  const auto code = static_cast<int>(type);
  return (code >= 1 && code <= 28) || (code >= 33 && code <= 35);
}

}  // namespace

ExpressionParser::Node ExpressionParser::ValueExpression() {
  // The order carries meaning: 'a' + 'b' is refused as a number, because NumericPrimary turns text
  // literals away, and is then read by StringExpression as a concatenation.
  return FirstOf({&ExpressionParser::NumericExpression, &ExpressionParser::StringExpression,
                  &ExpressionParser::DateExpression, &ExpressionParser::BooleanLiteral,
                  &ExpressionParser::NullLiteral, &ExpressionParser::MimeToBin});
}

// One "+" node holds every term of a sum; a "-" negates its term. A term
// may still take a sign of its own (0 - -2).
ExpressionParser::Node ExpressionParser::NumericExpression() {
  // For a - b + c the result is one kPlus node with the children a, kMinus(b) and c. In 0 - -2 the
  // second sign belongs to Factor, so the last child is kMinus(kMinus(2)) and the sum is 2.
  Node first = Term();
  if (!first) return nullptr;
  if (!IsSymbol("+") && !IsSymbol("-")) return IsSymbol("||") ? nullptr : std::move(first);
  TRZExprNode::Children terms = Operands(std::move(first));
  while (IsSymbol("+") || IsSymbol("-")) {
    const bool subtracted = IsSymbol("-");
    Advance();
    Node term = Term();
    if (!term) return nullptr;
    if (subtracted) term = MakeArithmetic(ExprOperator::kMinus, Operands(std::move(term)));
    terms.push_back(std::move(term));
  }
  // In a + b || c the sum is complete when "||" turns up. Giving it up lets StringExpression read
  // the whole text as one concatenation of three terms.
  if (IsSymbol("||")) return nullptr;
  return MakeArithmetic(ExprOperator::kPlus, std::move(terms));
}

ExpressionParser::Node ExpressionParser::Term() {
  Node left = Factor();
  // Each turn wraps what has been read so far, which makes the operators left-associative: 8 / 4 /
  // 2 becomes (8 / 4) / 2, which is 1, not 8 / (4 / 2).
  while (left && (IsSymbol("*") || IsSymbol("/"))) {
    const ExprOperator op = IsSymbol("*") ? ExprOperator::kMultiply : ExprOperator::kDivide;
    Advance();
    Node right = Factor();
    if (!right) return nullptr;
    left = MakeArithmetic(op, Operands(std::move(left), std::move(right)));
  }
  return left;
}

ExpressionParser::Node ExpressionParser::Factor() {
  // One sign is taken here, and a plus leaves no node behind. As Term calls this for its right
  // side too, 2 * -3 needs no parentheses.
  const bool negative = IsSymbol("-");
  if (negative || IsSymbol("+")) Advance();
  Node primary = NumericPrimary();
  if (!primary || !negative) return primary;
  return MakeArithmetic(ExprOperator::kMinus, Operands(std::move(primary)));
}

ExpressionParser::Node ExpressionParser::NumericPrimary() {
  // A text literal can only become a text constant: refuse it before
  // building (and copying) the constant.
  const bool text_literal = IsType(TokenType::tktQuotedString) ||
                            (IsType(TokenType::tktParameter) && !token_.value->IsNumeric() &&
                             (token_.value->IsString() || token_.value->IsBlob()));
  if (text_literal) return nullptr;
  const int32_t mark = Mark();
  Node primary = ValuePrimary();
  // A text constant can still come out of parentheses, as in ('a'), so the built node is checked
  // too. Going back to the mark lets NumericFunction start at the same token as ValuePrimary did.
  if (primary && !IsNonNumericConstant(*primary)) return primary;
  Back(mark);
  return NumericFunction();
}

ExpressionParser::Node ExpressionParser::ValuePrimary() {
  // CountAll has to stand before Aggregate, which would take the COUNT of COUNT(*) and raise 30102
  // on finding no argument at the "*". ScalarSubquery likewise gets its chance before
  // ParenthesisedValue.
  return FirstOf({&ExpressionParser::Literal, &ExpressionParser::FieldReference,
                  &ExpressionParser::CountAll, &ExpressionParser::Aggregate,
                  &ExpressionParser::ScalarSubquery, &ExpressionParser::Case,
                  &ExpressionParser::ParenthesisedValue, &ExpressionParser::Cast});
}

ExpressionParser::Node ExpressionParser::Literal() {
  TRZVariant value;
  if (IsType(TokenType::tktInt)) {
    const int64_t number = plat::StrToInt64(token_.text);
    // The comparison is strict: 2147483646 is stored as a 32-bit integer, while 2147483647 and
    // above are stored as 64-bit ones.
    if (number < std::numeric_limits<int32_t>::max()) {
      value.SetAsInteger(static_cast<int32_t>(number));
    } else {
      value.SetAsLargeint(number);
    }
  } else if (IsType(TokenType::tktFloat)) {
    value.SetAsDouble(plat::StrToFloat(token_.text));
  } else if (IsType(TokenType::tktQuotedString)) {
    value.Clear(BaseFieldType::kString);
    value.SetAsString(token_.text);
  } else if (IsType(TokenType::tktParameter) &&
             (token_.value->IsNumeric() || token_.value->IsString() || token_.value->IsBlob())) {
    // ParameterValue steps past the token itself, so this returns at once; going on to the shared
    // Advance below would skip the token after the parameter.
    return ParameterValue();
  } else {
    return nullptr;
  }
  Advance();
  return MakeConstNode(value);
}

// A token that carries a parameter object becomes a parameter node; one that carries only a value
// becomes a constant. The caller must have checked that the token is a parameter, since the value
// is dereferenced without a test.
ExpressionParser::Node ExpressionParser::ParameterValue() {
  Node node = token_.parameter != nullptr
                  ? std::make_unique<TRZExprNodeParameter>(*token_.parameter)
                  : Node(MakeConstNode(*token_.value));
  Advance();
  return node;
}

ExpressionParser::Node ExpressionParser::FieldReference() {
  const bool is_name =
      (IsType(TokenType::tktString) && !IsOperatorSymbol(token_)) ||
      IsType(TokenType::tktBracketedString) ||
      (IsType(TokenType::tktReservedWord) && token_.reserved_word_index == kReservedWordCount);
  if (!is_name) return nullptr;
  std::string table_name;
  std::string field_name = token_.text;
  Advance();
  if (IsType(TokenType::tktDot)) {
    if (!Advance()) return nullptr;
    // The first name turns out to be the table's once a dot follows: in Books.Title, field_name
    // moves to table_name and is then replaced by Title.
    table_name = std::move(field_name);
    field_name = token_.text;
    Advance();
  }
  // A name followed by "(" is a call, not a column, so it is left to the function parsers.
  if (IsType(TokenType::tktLeftParenthesis)) return nullptr;
  return std::make_unique<TRZExprNodeField>(std::move(table_name), std::move(field_name));
}

ExpressionParser::Node ExpressionParser::CountAll() {
  // Nothing is raised until the "*" has been seen, because COUNT(x) starts the same way and
  // belongs to Aggregate. After the "*", a missing ")" is an error.
  if (!IsWord(rw::kCount) || !Advance() || !IsType(TokenType::tktLeftParenthesis) || !Advance() ||
      !IsSymbol("*")) {
    return nullptr;
  }
  Advance();
  Expect(30073, ")");
  return std::make_unique<TRZExprNodeAggregated>(ExprOperator::kCountAll, false);
}

// DISTINCT may stand before or inside the parenthesis; either way the
// aggregate takes each distinct value once.
ExpressionParser::Node ExpressionParser::Aggregate() {
  const ExprOperator op = AggregateOperatorOf(token_);
  if (op == ExprOperator::kNone) return nullptr;
  // From here the word is taken as an aggregate, so a missing parenthesis or argument raises an
  // error instead of returning null.
  Advance();
  bool distinct = IsWord(rw::kDistinct);
  if (distinct) Advance();
  Expect(30074, "(");
  if (IsWord(rw::kDistinct)) {
    distinct = true;
    Advance();
  }
  Node argument = ValueExpression();
  if (!argument) FailArgument(30102, OperatorToString(op));
  Expect(30075, ")");
  return std::make_unique<TRZExprNodeAggregated>(op, distinct, Operands(std::move(argument)));
}

// The children are the input (simple form only), then a WHEN and a THEN node for each branch, then
// the ELSE result if there is one. CASE x WHEN 1 THEN 'a' ELSE 'b' END gives x, 1, 'a', 'b'. The
// node needs both flags to tell the first and last children from the pairs.
ExpressionParser::Node ExpressionParser::Case() {
  if (!IsWord(rw::kCase)) return nullptr;
  Advance();
  const bool simple = !IsWord(rw::kWhen);
  constexpr std::string_view kWhenExpected =
      "When Expression for CASE function expected, but '%s' found at line %d, column %d";
  TRZExprNode::Children children;
  if (simple) {
    Node input = ValueExpression();
    if (!input)
      Fail(30467,
           "Input expression for CASE function expected, but '%s' found at line %d, column %d",
           {token_.text});
    children.push_back(std::move(input));
  }
  if (!IsWord(rw::kWhen)) FailExpected(simple ? 30468 : 30473, "WHEN");
  while (IsWord(rw::kWhen)) {
    Advance();
    Node when;
    if (simple) {
      when = ValueExpression();
      if (!when) Fail(30469, kWhenExpected, {token_.text});
    } else {
      // Catching an absent condition before Condition() runs lets the error carry the code and
      // wording of CASE.
      if (IsType(TokenType::tktNone) || IsWord(rw::kThen)) {
        Fail(30474,
             "Search Condition for CASE function expected, but '%s' found at line %d, column %d",
             {token_.text});
      }
      // The searched form takes a whole condition here, where the simple form takes a value to
      // match with the input.
      when = Condition();
    }
    if (!IsWord(rw::kThen)) FailExpected(simple ? 30470 : 30475, "THEN");
    Advance();
    Node result = ValueExpression();
    if (!result) Fail(simple ? 30469 : 30476, kWhenExpected, {token_.text});
    children.push_back(std::move(when));
    children.push_back(std::move(result));
  }
  bool has_else = false;
  if (IsWord(rw::kElse)) {
    Advance();
    Node otherwise = ValueExpression();
    if (!otherwise) {
      Fail(simple ? 30471 : 30477,
           "'Else Result Expression' for CASE function expected, but '%s' found at line %d, column "
           "%d",
           {token_.text});
    }
    children.push_back(std::move(otherwise));
    has_else = true;
  }
  if (!IsWord(rw::kEnd)) FailExpected(simple ? 30472 : 30478, "END");
  Advance();
  return std::make_unique<TRZExprNodeCase>(std::move(children), simple, has_else);
}

ExpressionParser::Node ExpressionParser::ParenthesisedValue() {
  if (!IsType(TokenType::tktLeftParenthesis)) return nullptr;
  Advance();
  Node value = ValueExpression();
  // A parenthesis that does not open a value may open something else, so this is no error. Once a
  // value has been read, the ")" is required.
  if (!value) return nullptr;
  Expect(30071, ")");
  return value;
}

ExpressionParser::Node ExpressionParser::Cast() {
  if (!IsWord(rw::kCast)) return nullptr;
  Advance();
  Expect(30076, "(");
  Node operand = ValueExpression();
  if (!operand) return nullptr;
  if (IsType(TokenType::tktComma) || IsWord(rw::kAs)) Advance();
  std::string name = token_.text;
  // Type names are matched in upper case. Only ASCII letters are changed, so the result does not
  // depend on the locale.
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const AdvancedFieldType target = AdvancedFieldTypeByName(name);
  if (!IsCastTarget(target)) {
    Fail(30077, "Cannot convert an expression to specified type: '%s'",
         {AdvancedFieldTypeName(target)});
  }
  Advance();
  // The operand is the first child and the size, if written, the second; without a size the node
  // gets one child.
  TRZExprNode::Children children = Operands(std::move(operand));
  if (IsType(TokenType::tktLeftParenthesis)) {
    Advance();
    // A size written as a number is a field size: one beyond 32 bits is
    // refused as written, before it reaches the result's field.
    int32_t written = 0;
    if (IsType(TokenType::tktInt) && !plat::TryStrToInt(token_.text, written)) {
      Fail(30465, "Integer expected, but '%s' found at line %d, column %d", {token_.text});
    }
    // The size may be any numeric expression, so only one that begins with an integer literal gets
    // the range check above: 3000000000 is refused there with 30465.
    Node size = NumericExpression();
    if (!size) FailArgument(30465, "CAST");
    Expect(30465, ")");
    children.push_back(std::move(size));
  }
  Expect(30076, ")");
  return std::make_unique<TRZExprNodeCast>(target, std::move(children));
}

ExpressionParser::Node ExpressionParser::StringExpression() {
  Node first = StringTerm();
  if (!first || (!IsSymbol("||") && !IsSymbol("+"))) return first;
  TRZExprNode::Children terms = Operands(std::move(first));
  while (IsSymbol("||") || IsSymbol("+")) {
    Advance();
    Node term = StringTerm();
    // After an operator a missing term is an error, not a mismatch as in NumericExpression, which
    // ValueExpression has listed first.
    if (!term)
      Fail(30068, "String expression expected, but '%s' found at line %d, column %d",
           {token_.text});
    terms.push_back(std::move(term));
  }
  return std::make_unique<TRZExprNodeStringFunction>(ExprOperator::kConcat, std::move(terms));
}

ExpressionParser::Node ExpressionParser::StringTerm() {
  return FirstOf({&ExpressionParser::ValuePrimary, &ExpressionParser::StringFunction,
                  &ExpressionParser::DateExpression});
}

ExpressionParser::Node ExpressionParser::BooleanLiteral() {
  TRZVariant value;
  if (IsWord(rw::kTrue) || IsWord(rw::kFalse)) {
    // TRUE is stored as -1 and FALSE as 0. A logical parameter that is NULL is not taken below but
    // left to NullLiteral.
    value.SetAsBoolean(IsWord(rw::kTrue) ? -1 : 0);
  } else if (IsType(TokenType::tktParameter) &&
             token_.value->DataType() == BaseFieldType::kLogical && !token_.value->IsNull()) {
    return ParameterValue();
  } else {
    return nullptr;
  }
  Advance();
  return MakeConstNode(value);
}

ExpressionParser::Node ExpressionParser::NullLiteral() {
  if (!IsWord(rw::kNull) && !(IsType(TokenType::tktParameter) && token_.value->IsNull())) {
    return nullptr;
  }
  Advance();
  // The keyword and a NULL parameter give the same node, a constant NULL typed as integer; no
  // parameter node is made, even if the token carries a parameter object.
  return MakeConstNode(TRZVariant(BaseFieldType::kInteger));
}

}  // namespace rz
