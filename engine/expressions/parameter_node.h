#pragma once

// A parameter marker bound as a parameter: a constant for everything that
// reads the tree (index selection, comparisons, the tree text), whose value
// a kept statement takes again from the parameter before each run.

#include <memory>

#include "engine/expressions/expr_node.h"

namespace rz {

class TRZExprNodeParameter : public TRZExprNodeConst {
 public:
  // The source (the query's parameter) is borrowed and must outlive the
  // node; the node starts with a copy of its value.
  explicit TRZExprNodeParameter(const TRZVariant& source);

  // Copies the source's current value. A value the statement's preparation
  // converted (a wide text against a narrow column) is converted the same
  // way again, so the node keeps the type its comparisons were set up for.
  void Refresh();

 private:
  const TRZVariant& source_;
};

// Refreshes every parameter node of the tree.
void RefreshParameters(TRZExprNode* root);
// Whether the tree runs a subquery, whose statements parse their own
// parameters when they run.
bool HasSubquery(const TRZExprNode* root);

}  // namespace rz
