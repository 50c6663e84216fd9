#pragma once

#include <cstdint>

#include "engine/expressions/expr_operator.h"

namespace rz {

// 'Unknown operator' with the operator's name, raised by a node class for a
// code it does not compute; each class has its own native code.
[[noreturn]] void RaiseUnknownOperator(int32_t code, ExprOperator op);

}  // namespace rz
