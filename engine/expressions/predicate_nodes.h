#pragma once

#include "engine/expressions/expr_node.h"

namespace rz {

// How a comparison meets a subquery's rows.
enum class Quantifier : uint8_t { kNone = 0, kAll = 1, kAny = 2 };

// One of the six comparisons, plain or against a subquery (ALL, ANY, SOME).
// Null-aware (SQL): a NULL operand makes "<>" true and the rest false.
// Otherwise NULL sorts first and equals NULL. The result is never NULL.
class TRZExprNodeComparison : public TRZExprNode {
 public:
  TRZExprNodeComparison(ExprOperator op, bool case_insensitive, bool partial, bool null_aware,
                        Quantifier quantifier, std::unique_ptr<TRZExprNode> left,
                        std::unique_ptr<TRZExprNode> right);

  bool NullAware() const { return null_aware_; }
  Quantifier GetQuantifier() const { return quantifier_; }

  // A wide text constant compared with a narrow text or GUID field becomes
  // narrow text once, not per row.
  void Prepare() override;
  TRZVariant& GetValue() override;
  AdvancedFieldType GetDataType() override { return AdvancedFieldType::kLogical; }
  bool IsJoinCondition(ExprRelationalOperator* left, ExprRelationalOperator* right) override;

 protected:
  std::string TreeLabel() const override;

 private:
  bool null_aware_;
  Quantifier quantifier_;
};

// NOT, AND (any number of operands), OR, IN, NOT IN, EXISTS, BETWEEN, NOT
// BETWEEN, LIKE, NOT LIKE, IS NULL, IS NOT NULL. AND, OR and NOT are
// three-valued.
class TRZExprNodeBoolean : public TRZExprNode {
 public:
  TRZExprNodeBoolean(ExprOperator op, bool case_insensitive, Children children = {})
      : TRZExprNode(op, case_insensitive, false, std::move(children)) {}

  TRZVariant& GetValue() override;
  AdvancedFieldType GetDataType() override { return AdvancedFieldType::kLogical; }
};

}  // namespace rz
