/*
 * Computes the exact integer result in 128 bits before the value operation runs, and raises if the
 * operands' common type cannot hold it. ApplyChecked runs this check first, so an overflow leaves
 * the target value unchanged.
 */
#include "engine/expressions/checked_arithmetic.h"

#include <limits>

#include "engine/values/value_cast.h"
#include "platform/rtl/exception.h"

namespace rz {
namespace {

using Wide = __int128;

bool IsUnsigned(BaseFieldType type) {
  return type == BaseFieldType::kByte || type == BaseFieldType::kWord ||
         type == BaseFieldType::kCardinal;
}

bool FitsIntegerType(Wide value, BaseFieldType type) {
  const int bits = 8 * GetDataTypeSize(type, 0);
  // One byte unsigned gives 0 to 255; two bytes signed give -32768 to 32767.
  if (IsUnsigned(type)) return value >= 0 && value < (Wide{1} << bits);
  const Wide limit = Wide{1} << (bits - 1);
  return value >= -limit && value < limit;
}

}  // namespace

void CheckIntegerResult(const TRZVariant& left, const TRZVariant& right, ExprOperator op) {
  if (left.IsNull() || right.IsNull()) return;
  const BaseFieldType type = GetOperationResultType(left.DataType(), right.DataType(), false);
  if (!IsIntegerBaseType(type)) return;
  // Sums and products of two 64-bit operands always fit in 128 bits, so the exact value cannot
  // itself overflow.
  const Wide l = left.GetAsLargeint();
  const Wide r = right.GetAsLargeint();
  Wide exact = 0;
  switch (op) {
    case ExprOperator::kPlus:
      exact = l + r;
      break;
    case ExprOperator::kMultiply:
      exact = l * r;
      break;
    default:
      if (r == 0) return;
      // Division can overflow too: the lowest 64-bit value divided by -1 is one above the highest.
      exact = l / r;
      break;
  }
  if (!FitsIntegerType(exact, type)) throw plat::EIntOverflow();
}

void ApplyChecked(TRZVariant& value, const TRZVariant& right, ExprOperator op) {
  CheckIntegerResult(value, right, op);
  if (op == ExprOperator::kPlus) value.Add(right);
  if (op == ExprOperator::kMultiply) value.Multiply(right);
  if (op == ExprOperator::kDivide) value.Divide(right);
}

void NegateChecked(TRZVariant& value) {
  if (!value.IsNull() && IsUnsigned(value.DataType()) && value.GetAsLargeint() != 0) {
    throw plat::EIntOverflow();
  }
  value.Negate();
}

}  // namespace rz
