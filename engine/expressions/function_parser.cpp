/*
 * Parses calls of the built-in functions into nodes by recursive descent. The entry rules look at
 * the current token and return null without consuming it when it starts none of their functions,
 * so the caller can try another rule. Once a function's word is recognised the rule is committed:
 * it steps past the word, parses the arguments and raises a numbered error at the first token that
 * does not fit. A finished rule leaves the current token just after the call. Operands are stored
 * in the order the nodes read them.
 */
#include "engine/expressions/expression_parser.h"
#include "engine/expressions/function_nodes.h"

namespace rz {
namespace {

// One row of a lookup table: the reserved word and the operator its node gets.
struct WordOperator {
  int16_t word;
  ExprOperator op;
};

// The one-argument math functions; POWER has two.
constexpr WordOperator kMathFunctions[] = {
    {rw::kViz, ExprOperator::kViz},     {rw::kAcos, ExprOperator::kAcos},
    {rw::kAsin, ExprOperator::kAsin},   {rw::kAtan, ExprOperator::kAtan},
    {rw::kCeil, ExprOperator::kCeil},   {rw::kCos, ExprOperator::kCos},
    {rw::kExp, ExprOperator::kExp},     {rw::kFloor, ExprOperator::kFloor},
    {rw::kLog, ExprOperator::kLog},     {rw::kRand, ExprOperator::kRand},
    {rw::kRound, ExprOperator::kRound}, {rw::kSign, ExprOperator::kSign},
    {rw::kSin, ExprOperator::kSin},     {rw::kSqr, ExprOperator::kSqr},
    {rw::kSqrt, ExprOperator::kSqrt}};

// These share one form, a single text argument, and one set of error codes, so StringFunction
// handles them without a rule for each.
constexpr WordOperator kCaseAndTrimFunctions[] = {{rw::kUpper, ExprOperator::kUpper},
                                                  {rw::kLower, ExprOperator::kLower},
                                                  {rw::kTrim, ExprOperator::kTrim},
                                                  {rw::kLtrim, ExprOperator::kLTrim},
                                                  {rw::kRtrim, ExprOperator::kRTrim}};

// Gives kNone when no word matches, so no row may use kNone as its operator. The array's length is
// deduced, and a new row needs no other change here.
template <size_t N>
ExprOperator Lookup(const WordOperator (&table)[N], const TToken& token) {
  for (const WordOperator& entry : table) {
    if (IsReservedWordToken(token, entry.word)) return entry.op;
  }
  return ExprOperator::kNone;
}

}  // namespace

// Starts on the function's word and ends after the closing parenthesis. The argument's rule is
// passed as a member pointer, and the codes come from the caller so that each function keeps its
// own. The argument's code stands before the closing one in the parameter list.
ExpressionParser::Node ExpressionParser::SingleArgument(Rule argument, int32_t open_code,
                                                        int32_t argument_code,
                                                        std::string_view name, int32_t close_code) {
  Advance();
  Expect(open_code, "(");
  Node node = (this->*argument)();
  // A null node means no argument was found. What follows relies on the Fail calls not returning.
  if (!node) FailArgument(argument_code, name);
  Expect(close_code, ")");
  return node;
}

ExpressionParser::Node ExpressionParser::NumericFunction() {
  if (IsWord(rw::kPos) || IsWord(rw::kPosition)) return Position();
  if (IsWord(rw::kLength)) return Length();
  if (IsWord(rw::kLastautoinc)) return LastAutoinc();
  // ROWNUM takes no parentheses, so stepping past the word completes it.
  if (IsWord(rw::kRownum)) {
    Advance();
    return std::make_unique<TRZExprNodeSystem>(ExprOperator::kRowNum);
  }
  if (IsWord(rw::kPower)) return Power();
  const ExprOperator math = Lookup(kMathFunctions, token_);
  // The token is still unread when no function matches, and null passes it on to the caller's next
  // rule.
  return math == ExprOperator::kNone ? nullptr : MathFunction(math);
}

ExpressionParser::Node ExpressionParser::Position() {
  Advance();
  Expect(30078, "(");
  Node substring = StringExpression();
  if (!substring) FailArgument(30079, "POS");
  // Either separator gives the same node: POS('c', 'abc') and POSITION('c' IN 'abc') both give 3.
  if (!IsType(TokenType::tktComma) && !IsWord(rw::kIn)) FailExpected(30080, ",' or 'IN");
  Advance();
  Node text = StringExpression();
  if (!text) FailArgument(30081, "POS");
  Expect(30082, ")");
  // The text searched for is the first child and the text searched in the second, as written in
  // the call.
  return std::make_unique<TRZExprNodeStringFunction>(
      ExprOperator::kPos, Operands(std::move(substring), std::move(text)));
}

ExpressionParser::Node ExpressionParser::Length() {
  Node text = SingleArgument(&ExpressionParser::StringExpression, 30083, 30085, "LENGTH", 30084);
  return std::make_unique<TRZExprNodeStringFunction>(ExprOperator::kLength,
                                                     Operands(std::move(text)));
}

ExpressionParser::Node ExpressionParser::LastAutoinc() {
  Advance();
  Expect(30086, "(");
  // The name is copied before Advance, which replaces the current token.
  std::string table_name = token_.text;
  Advance();
  // The parser's option is the default. MEMORY can only switch it on; no word switches it off for
  // one table.
  bool in_memory = options_.in_memory;
  if (IsWord(rw::kMemory)) {
    in_memory = true;
    Advance();
  }
  Expect(30334, ",");
  std::string field_name = token_.text;
  Advance();
  Expect(30089, ")");
  // Only the names and the query are stored; parsing does not open the table, so an unknown field
  // is not noticed here.
  return std::make_unique<TRZExprNodeSystem>(ExprOperator::kLastAutoinc, std::move(table_name),
                                             std::move(field_name), in_memory, options_.query);
}

ExpressionParser::Node ExpressionParser::MathFunction(ExprOperator op) {
  // The operator's name goes into the message, so one rule serves the whole table of math
  // functions.
  Node argument = SingleArgument(&ExpressionParser::NumericExpression, 20261, 20262,
                                 OperatorDebugName(op), 20263);
  return std::make_unique<TRZExprNodeArithmetic>(op, Operands(std::move(argument)));
}

// The codes do not follow the order of parsing: 20266 is for the closing parenthesis, although it
// is checked last.
ExpressionParser::Node ExpressionParser::Power() {
  Advance();
  Expect(20264, "(");
  Node base = NumericExpression();
  if (!base) FailArgument(20265, "POWER");
  if (!IsType(TokenType::tktComma)) {
    // The list is empty because it carries only texts for %s, and this message has none.
    Fail(20267, "comma (\",\") expected but not found at line %d, column %d", {});
  }
  Advance();
  Node exponent = NumericExpression();
  if (!exponent) FailArgument(20268, "POWER");
  Expect(20266, ")");
  return std::make_unique<TRZExprNodeArithmetic>(ExprOperator::kPower,
                                                 Operands(std::move(base), std::move(exponent)));
}

ExpressionParser::Node ExpressionParser::StringFunction() {
  // SUBSTRING and TOSTRING take more than one argument, so they go to their own rules before the
  // table is searched.
  if (IsWord(rw::kSubstring)) return Substring();
  if (IsWord(rw::kTostring)) return ToString();
  const ExprOperator op = Lookup(kCaseAndTrimFunctions, token_);
  // Returning before Advance keeps the token for other rules.
  if (op == ExprOperator::kNone) return nullptr;
  Advance();
  Expect(30090, "(");
  Node argument = StringExpression();
  if (!argument) {
    Fail(30092, "String argument expected for function '%s', but '%s' found at line %d, column %d",
         {OperatorToString(op), token_.text});
  }
  Expect(30091, ")");
  return std::make_unique<TRZExprNodeStringFunction>(op, Operands(std::move(argument)));
}

ExpressionParser::Node ExpressionParser::Substring() {
  const std::string name = OperatorToString(ExprOperator::kSubstring);
  Advance();
  Expect(30098, "(");
  Node text = StringExpression();
  if (!text) FailArgument(30099, name);
  if (!IsType(TokenType::tktComma) && !IsWord(rw::kFrom)) FailExpected(30100, ",' or 'from");
  Advance();
  Node start = NumericExpression();
  if (!start) FailArgument(30101, name);
  TRZExprNode::Children children = Operands(std::move(text), std::move(start));
  // The two separators are tested independently, so FROM may be followed by a comma:
  // SUBSTRING(name FROM 2, 1) parses like FROM 2 FOR 1.
  if (IsType(TokenType::tktComma) || IsWord(rw::kFor)) {
    Advance();
    Node length = NumericExpression();
    // A missing length raises the same code as a missing start.
    if (!length) FailArgument(30101, name);
    children.push_back(std::move(length));
    Expect(30104, ")");
  } else if (IsType(TokenType::tktRightParenthesis)) {
    // The parenthesis was just tested, so it is only stepped over. The node keeps two children,
    // which means all the rest of the text.
    Advance();
  } else {
    FailExpected(30103, ")' or ',' or 'FOR");
  }
  return std::make_unique<TRZExprNodeStringFunction>(ExprOperator::kSubstring, std::move(children));
}

ExpressionParser::Node ExpressionParser::ToString() {
  Advance();
  Expect(30093, "(");
  // A value of any type is accepted here, so TOSTRING(qty FROM 'YYYY') parses with a numeric
  // column.
  Node value = ValueExpression();
  if (!value) FailArgument(30094, OperatorToString(ExprOperator::kToString));
  if (!IsType(TokenType::tktComma) && !IsWord(rw::kFrom)) FailExpected(30095, ",' or 'FROM");
  Advance();
  // PictureArgument also consumes the closing parenthesis, so none is expected after it.
  std::string picture = PictureArgument(30096, 30097);
  return std::make_unique<TRZExprNodeDateFunction>(ExprOperator::kToString, std::move(picture),
                                                   Operands(std::move(value)));
}

// The picture has to be a quoted constant because the node compiles it when it is constructed,
// before there is any row to evaluate.
std::string ExpressionParser::PictureArgument(int32_t picture_code, int32_t close_code) {
  if (!IsType(TokenType::tktQuotedString)) {
    Fail(picture_code, "Const DateFormat string expected, but '%s' found at line %d, column %d",
         {token_.text});
  }
  std::string picture = token_.text;
  Advance();
  Expect(close_code, ")");
  return picture;
}

ExpressionParser::Node ExpressionParser::DateExpression() {
  ExprOperator op = ExprOperator::kNone;
  // Three spellings give one operator, so the node cannot tell NOW from SYSDATE.
  if (IsWord(rw::kSysdate) || IsWord(rw::kNow) || IsWord(rw::kCurrentTimestamp)) {
    op = ExprOperator::kSysDate;
  } else if (IsWord(rw::kCurrentTime)) {
    op = ExprOperator::kCurrentTime;
  } else if (IsWord(rw::kCurrentDate)) {
    op = ExprOperator::kCurrentDate;
  } else if (IsWord(rw::kTodate)) {
    // ToDate steps past its own word, so it returns here rather than reaching the Advance below.
    return ToDate();
  } else if (IsType(TokenType::tktParameter) && token_.value->IsDateTime()) {
    // A parameter is taken only when its value is a date-time. Any other falls through to null and
    // stays available to other rules.
    return ParameterValue();
  } else {
    return nullptr;
  }
  Advance();
  return std::make_unique<TRZExprNodeDateFunction>(op, "");
}

ExpressionParser::Node ExpressionParser::ToDate() {
  Advance();
  Expect(30105, "(");
  Node text = StringExpression();
  if (!text) FailArgument(30107, "ToDate");
  // Only a comma separates the arguments here, whereas TOSTRING also accepts FROM.
  Expect(30108, ",");
  std::string picture = PictureArgument(30109, 30106);
  return std::make_unique<TRZExprNodeDateFunction>(ExprOperator::kToDate, std::move(picture),
                                                   Operands(std::move(text)));
}

ExpressionParser::Node ExpressionParser::MimeToBin() {
  if (!IsWord(rw::kMimetobin)) return nullptr;
  Advance();
  Expect(30479, "(");
  // A column or an expression is refused; the argument must be a literal.
  if (!IsType(TokenType::tktQuotedString)) {
    Fail(30480, "String argument expected for function '%s', but '%s' found at line %d, column %d",
         {"MimeToBin()", token_.text});
  }
  TRZVariant text;
  text.SetAsString(token_.text);
  // The literal becomes a constant node while its token is still current, and the decoding waits
  // until the blob node is evaluated.
  Node argument = MakeConstNode(text);
  Advance();
  Expect(30481, ")");
  return std::make_unique<TRZExprNodeBlob>(Operands(std::move(argument)));
}

}  // namespace rz
