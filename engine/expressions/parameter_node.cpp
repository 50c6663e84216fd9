/*
 * Lets an expression tree run again with new parameter values: RefreshParameters walks the tree
 * and each parameter node reloads its constant from its source. It must run before evaluation,
 * because readers see the node's copy, not the source.
 */
#include "engine/expressions/parameter_node.h"

#include "engine/expressions/function_nodes.h"

namespace rz {

TRZExprNodeParameter::TRZExprNodeParameter(const TRZVariant& source) : source_(source) {
  Constant().Assign(source, true);
}

void TRZExprNodeParameter::Refresh() {
  // Taken before Assign, which replaces the type along with the value. A NULL is left unconverted.
  const BaseFieldType prepared = value_.DataType();
  value_.Assign(source_, true);
  if (!value_.IsNull() && value_.DataType() != prepared) value_.ConvertTo(prepared);
}

void RefreshParameters(TRZExprNode* root) {
  if (root == nullptr) return;
  if (auto* parameter = dynamic_cast<TRZExprNodeParameter*>(root)) parameter->Refresh();
  for (const auto& child : root->GetChildren()) RefreshParameters(child.get());
}

bool HasSubquery(const TRZExprNode* root) {
  if (root == nullptr) return false;
  if (dynamic_cast<const TRZExprNodeSubquery*>(root) != nullptr) return true;
  for (const auto& child : root->GetChildren()) {
    if (HasSubquery(child.get())) return true;
  }
  return false;
}

}  // namespace rz
