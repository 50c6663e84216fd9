/*
 * Turns operator codes into text through two switches, the second built on the first. The first
 * holds the names quoted in messages and answers "unknown" for other codes; the second names those
 * other codes and passes the rest on to the first. Thus kIn is "unknown" from OperatorToString but
 * "IN" from OperatorDebugName, and each enumerator has its own case in exactly one of them.
 */
#include "engine/expressions/expr_operator.h"

namespace rz {

std::string OperatorToString(ExprOperator op) {
  switch (op) {
    case ExprOperator::kEqual:
      return "=";
    case ExprOperator::kNotEqual:
      return "<>";
    case ExprOperator::kGreater:
      return ">";
    case ExprOperator::kLess:
      return "<";
    case ExprOperator::kGreaterOrEqual:
      return ">=";
    case ExprOperator::kLessOrEqual:
      return "<=";
    case ExprOperator::kNot:
      return "NOT";
    case ExprOperator::kAnd:
      return "AND";
    case ExprOperator::kOr:
      return "OR";
    case ExprOperator::kLike:
      return "LIKE";
    case ExprOperator::kNotLike:
      return "NOT LIKE";
    case ExprOperator::kIsNull:
      return "IS NULL";
    case ExprOperator::kIsNotNull:
      return "IS NOT NULL";
    case ExprOperator::kPlus:
      return "+";
    case ExprOperator::kMinus:
      return "-";
    case ExprOperator::kMultiply:
      return "*";
    case ExprOperator::kDivide:
      return "/";
    case ExprOperator::kConcat:
      return "||";
    case ExprOperator::kUpper:
      return "UPPER";
    case ExprOperator::kLower:
      return "LOWER";
    case ExprOperator::kTrim:
      return "TRIM";
    case ExprOperator::kLTrim:
      return "LTRIM";
    case ExprOperator::kRTrim:
      return "RTRIM";
    case ExprOperator::kSum:
      return "SUM";
    case ExprOperator::kAvg:
      return "AVG";
    case ExprOperator::kMin:
      return "MIN";
    case ExprOperator::kMax:
      return "MAX";
    case ExprOperator::kCount:
      return "COUNT";
    // kCountAll has its own code and text, so a count of rows can be told from COUNT over an
    // argument.
    case ExprOperator::kCountAll:
      return "COUNT(*)";
    // Because of this default, compilers do not warn about an enumerator without a case; a new
    // code yields "unknown" until it is added to one of the switches.
    default:
      return "unknown";
  }
}

std::string OperatorDebugName(ExprOperator op) {
  switch (op) {
    // Without this case kNone would fall through to OperatorToString and show up as "unknown" in
    // the tree text of constants and field references.
    case ExprOperator::kNone:
      return "";
    case ExprOperator::kIn:
      return "IN";
    case ExprOperator::kNotIn:
      return "NOT IN";
    case ExprOperator::kExists:
      return "EXISTS";
    case ExprOperator::kBetween:
      return "BETWEEN";
    case ExprOperator::kNotBetween:
      return "NOT BETWEEN";
    case ExprOperator::kLength:
      return "LENGTH";
    case ExprOperator::kPos:
      return "POS";
    case ExprOperator::kSubstring:
      return "SUBSTRING";
    case ExprOperator::kSysDate:
      return "SYSDATE";
    case ExprOperator::kCurrentDate:
      return "CURRENT_DATE";
    case ExprOperator::kCurrentTime:
      return "CURRENT_TIME";
    // Written without an underscore, unlike CURRENT_DATE; a changed spelling changes the tree text
    // that tests and diagnostics use.
    case ExprOperator::kToDate:
      return "TODATE";
    case ExprOperator::kToString:
      return "TOSTRING";
    case ExprOperator::kCast:
      return "CAST";
    case ExprOperator::kLastAutoinc:
      return "LASTAUTOINC";
    case ExprOperator::kMimeToBin:
      return "MIMETOBIN";
    case ExprOperator::kRowNum:
      return "ROWNUM";
    case ExprOperator::kViz:
      return "VIZ";
    case ExprOperator::kAcos:
      return "ACOS";
    case ExprOperator::kAsin:
      return "ASIN";
    case ExprOperator::kAtan:
      return "ATAN";
    case ExprOperator::kCeil:
      return "CEIL";
    case ExprOperator::kCos:
      return "COS";
    case ExprOperator::kExp:
      return "EXP";
    case ExprOperator::kFloor:
      return "FLOOR";
    case ExprOperator::kLog:
      return "LOG";
    case ExprOperator::kPower:
      return "POWER";
    case ExprOperator::kRand:
      return "RAND";
    case ExprOperator::kRound:
      return "ROUND";
    case ExprOperator::kSign:
      return "SIGN";
    case ExprOperator::kSin:
      return "SIN";
    case ExprOperator::kSqr:
      return "SQR";
    case ExprOperator::kSqrt:
      return "SQRT";
    // kEqual, for example, arrives here and comes back as "=". A name added to both switches would
    // be taken from this one.
    default:
      return OperatorToString(op);
  }
}

}  // namespace rz
