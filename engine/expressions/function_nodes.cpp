/*
 * Builds the text of these nodes in the printed expression tree and raises the error they share
 * for an operator code they do not compute. Cast and subquery nodes give only a label, while a
 * CASE writes its whole text, walking its children in stored order.
 */
#include "engine/expressions/function_nodes.h"

#include "engine/base/rz_exception.h"
#include "engine/expressions/node_errors.h"

namespace rz {

void RaiseUnknownOperator(int32_t code, ExprOperator op) {
  throw ERZException::CreateFmt(code, "Unknown operator: '%s'", OperatorToString(op));
}

std::string TRZExprNodeCast::TreeLabel() const { return "CAST " + AdvancedFieldTypeName(target_); }

int32_t TRZExprNodeCase::WhenCount() const {
  // The input and the ELSE are taken off before halving: 6 children with both leave 4, so 2 WHENs.
  const size_t pairs = GetChildren().size() - FirstWhen() - (has_else_ ? 1 : 0);
  return static_cast<int32_t>(pairs / 2);
}

void TRZExprNodeCase::AppendTreeText(std::string& out) const {
  out += "(CASE";
  if (has_input_) {
    out += ' ';
    Child(0).AppendTreeText(out);
  }
  for (int32_t i = 0; i < WhenCount(); ++i) {
    out += " (WHEN ";
    When(i).AppendTreeText(out);
    out += ' ';
    Result(i).AppendTreeText(out);
    out += ')';
  }
  if (has_else_) {
    out += " (ELSE ";
    GetChildren().back()->AppendTreeText(out);
    out += ')';
  }
  out += ')';
}

std::string TRZExprNodeSubquery::TreeLabel() const {
  return "SUBQUERY " + std::to_string(place_.command_index) + ":" +
         std::to_string(place_.token_index);
}

}  // namespace rz
