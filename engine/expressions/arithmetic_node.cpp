/*
 * Evaluates the arithmetic operators and numeric functions of an expression tree. GetValue reads
 * the child nodes, puts the result into the node's own value_ and returns a reference to it, so
 * the next call overwrites the last result. Operators work on variants through ApplyChecked and
 * NegateChecked, while most functions work on doubles. GetDataType reports the result type without
 * evaluating, so a new function has to be added to both.
 */
#include <cmath>
#include <limits>
#include <utility>

#include "engine/expressions/checked_arithmetic.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/node_errors.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace rz {
namespace {

bool IsDoubleFunction(ExprOperator op) {
  switch (op) {
    case ExprOperator::kAcos:
    case ExprOperator::kAsin:
    case ExprOperator::kAtan:
    case ExprOperator::kCos:
    case ExprOperator::kExp:
    case ExprOperator::kLog:
    case ExprOperator::kSin:
    case ExprOperator::kSqrt:
    case ExprOperator::kPower:
      return true;
    default:
      return false;
  }
}

bool IsIntegerFunction(ExprOperator op) {
  return op == ExprOperator::kCeil || op == ExprOperator::kFloor || op == ExprOperator::kRand ||
         op == ExprOperator::kRound || op == ExprOperator::kSign;
}

// An operator without its own case is taken as kSqrt, so the caller must check IsDoubleFunction
// first and handle kPower itself.
double DoubleFunction(ExprOperator op, double x) {
  switch (op) {
    case ExprOperator::kAcos:
      return std::acos(x);
    case ExprOperator::kAsin:
      return std::asin(x);
    case ExprOperator::kAtan:
      return std::atan(x);
    case ExprOperator::kCos:
      return std::cos(x);
    case ExprOperator::kExp:
      return std::exp(x);
    case ExprOperator::kLog:
      return std::log(x);
    case ExprOperator::kSin:
      return std::sin(x);
    default:
      return std::sqrt(x);
  }
}

int32_t ToInteger(double value) {
  // Written as a negated range test so that NaN, for which every comparison is false, throws too.
  // The cast below is undefined outside the range: 2147483647 passes, 2147483648 throws.
  if (!(value >= std::numeric_limits<int32_t>::min() &&
        value <= std::numeric_limits<int32_t>::max())) {
    throw plat::EIntOverflow();
  }
  return static_cast<int32_t>(value);
}

// Halves go to the even neighbour.
double RoundHalfEven(double x) {
  const double rounded = std::round(x);
  // For 2.5 this gives 2 * round(1.25) = 2 and for 3.5 it gives 2 * round(1.75) = 4, where
  // std::round alone would give 3 and 4.
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return rounded;
}

}  // namespace

TRZVariant& TRZExprNodeArithmetic::GetValue() {
  const ExprOperator op = Operator();
  switch (op) {
    case ExprOperator::kPlus:
    case ExprOperator::kMultiply:
    case ExprOperator::kDivide:
      value_.Assign(Child(0).GetValue(), true);
      // Works from left to right over any number of children, so 8, 4, 2 under kDivide is (8 / 4)
      // / 2 = 1.
      for (size_t i = 1; i < GetChildren().size(); ++i) {
        ApplyChecked(value_, Child(i).GetValue(), op);
      }
      return value_;
    // Negates a single operand; further children are not read.
    case ExprOperator::kMinus:
      value_.Assign(Child(0).GetValue(), true);
      NegateChecked(value_);
      return value_;
    case ExprOperator::kViz:
      value_.Assign(Child(0).GetValue(), true);
      if (!value_.IsNull() && value_.GetAsExtended() < 0) NegateChecked(value_);
      return value_;
    case ExprOperator::kSqr: {
      value_.Assign(Child(0).GetValue(), true);
      // A separate variant, because ApplyChecked changes value_ while it reads the other operand.
      TRZVariant factor;
      factor.Assign(value_, true);
      ApplyChecked(value_, factor, ExprOperator::kMultiply);
      return value_;
    }
    case ExprOperator::kPower:
      value_.SetAsDouble(
          std::pow(Child(0).GetValue().GetAsDouble(), Child(1).GetValue().GetAsDouble()));
      return value_;
    case ExprOperator::kCeil:
      value_.SetAsInteger(ToInteger(std::ceil(Child(0).GetValue().GetAsDouble())));
      return value_;
    case ExprOperator::kFloor:
      value_.SetAsInteger(ToInteger(std::floor(Child(0).GetValue().GetAsDouble())));
      return value_;
    case ExprOperator::kRound:
      value_.SetAsInteger(ToInteger(RoundHalfEven(Child(0).GetValue().GetAsDouble())));
      return value_;
    case ExprOperator::kSign: {
      const double x = Child(0).GetValue().GetAsDouble();
      value_.SetAsInteger(x < 0 ? -1 : x > 0 ? 1 : 0);
      return value_;
    }
    case ExprOperator::kRand: {
      const int32_t range = Child(0).GetValue().GetAsInteger();
      if (range <= 0) {
        throw plat::Exception(plat::Format("RAND needs a range above 0, not %d", range));
      }
      // Seeded on first use and kept in the node, so later calls continue one sequence.
      if (!random_) random_.emplace(std::random_device{}());
      // Both bounds are included, hence range - 1: a range of 6 gives 0 to 5.
      value_.SetAsInteger(std::uniform_int_distribution<int32_t>(0, range - 1)(*random_));
      return value_;
    }
    default:
      // Keeps unknown operators away from DoubleFunction, which would answer them with a square
      // root.
      if (!IsDoubleFunction(op)) RaiseUnknownOperator(30121, op);
      value_.SetAsDouble(DoubleFunction(op, Child(0).GetValue().GetAsDouble()));
      return value_;
  }
}

AdvancedFieldType TRZExprNodeArithmetic::GetDataType() {
  if (IsDoubleFunction(Operator())) return AdvancedFieldType::kFloat;
  if (IsIntegerFunction(Operator())) return AdvancedFieldType::kInteger;
  return TRZExprNode::GetDataType();
}

}  // namespace rz
