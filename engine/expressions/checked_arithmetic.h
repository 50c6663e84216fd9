#pragma once

#include "engine/expressions/expr_operator.h"
#include "engine/values/rz_variant.h"

// SQL arithmetic on engine values. The values themselves wrap integers at
// their type's width; a query must not, so these check first.
namespace rz {

// Raises plat::EIntOverflow when left op right ("+", "*" or "/"), computed
// exactly, lies outside the integer type the two operands meet in. NULLs,
// other result types and division by zero pass: the value operation
// answers them.
void CheckIntegerResult(const TRZVariant& left, const TRZVariant& right, ExprOperator op);

// value op= right, with the check above.
void ApplyChecked(TRZVariant& value, const TRZVariant& right, ExprOperator op);

// Negates in place; an integer whose negation its type cannot hold (the
// most negative signed value, any unsigned value but 0) raises
// plat::EIntOverflow.
void NegateChecked(TRZVariant& value);

}  // namespace rz
