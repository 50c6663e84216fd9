#pragma once

#include <cstdint>
#include <string>

namespace rz {

// The operator code every expression node carries; 0 for constants, field
// references, subqueries and CASE.
enum class ExprOperator : uint8_t {
  kNone = 0,
  kEqual = 1,
  kNotEqual = 2,
  kGreater = 3,
  kLess = 4,
  kGreaterOrEqual = 5,
  kLessOrEqual = 6,
  kNot = 7,
  kAnd = 8,
  kOr = 9,
  kIn = 10,
  kNotIn = 11,
  kExists = 12,
  kBetween = 13,
  kNotBetween = 14,
  kLike = 15,
  kNotLike = 16,
  kIsNull = 17,
  kIsNotNull = 18,
  kPlus = 21,
  kMinus = 22,
  kMultiply = 23,
  kDivide = 24,
  kConcat = 25,
  kUpper = 26,
  kLower = 27,
  kTrim = 28,
  kLTrim = 29,
  kRTrim = 30,
  kLength = 31,
  kPos = 32,
  kSubstring = 33,
  kSum = 34,
  kAvg = 35,
  kMin = 36,
  kMax = 37,
  kCount = 38,
  kCountAll = 39,
  kSysDate = 40,
  kCurrentDate = 41,
  kCurrentTime = 42,
  kToDate = 43,
  kToString = 44,
  kCast = 45,
  kLastAutoinc = 46,
  kMimeToBin = 47,
  kRowNum = 48,
  kViz = 49,
  kAcos = 50,
  kAsin = 51,
  kAtan = 52,
  kCeil = 53,
  kCos = 54,
  kExp = 55,
  kFloor = 56,
  kLog = 57,
  kPower = 58,
  kRand = 59,
  kRound = 60,
  kSign = 61,
  kSin = 62,
  kSqr = 63,
  kSqrt = 64,
};

// The name messages quote for an operator; "unknown" for codes without one.
std::string OperatorToString(ExprOperator op);

// A name for every code, for the tree text of tests and diagnostics:
// OperatorToString where it names the code, otherwise the SQL word.
std::string OperatorDebugName(ExprOperator op);

inline bool IsComparisonOperator(ExprOperator op) {
  return op >= ExprOperator::kEqual && op <= ExprOperator::kLessOrEqual;
}

}  // namespace rz
