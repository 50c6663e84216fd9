#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/expressions/expr_bindings.h"
#include "engine/expressions/expr_operator.h"
#include "engine/expressions/select_list_item.h"
#include "engine/schema/index_def.h"
#include "engine/schema/scan_condition_code.h"
#include "engine/values/rz_variant.h"

namespace rz {

class TRZExpression;
class TRZScanSearchCondition;
class TRZScanSearchConditionArray;

// A node of an expression tree. Each node computes into a value object it
// owns and hands that object to its parent, so evaluating a bound tree
// allocates nothing in the common nodes; the object is reused by every
// evaluation, and a parent that needs a value beyond the next evaluation of
// the child copies it. Children are owned and kept in written order.
class TRZExprNode {
 public:
  using Children = std::vector<std::unique_ptr<TRZExprNode>>;

  TRZExprNode(ExprOperator op, bool case_insensitive, bool partial, Children children = {});
  virtual ~TRZExprNode() = default;
  TRZExprNode(const TRZExprNode&) = delete;
  TRZExprNode& operator=(const TRZExprNode&) = delete;

  ExprOperator Operator() const { return operator_; }
  bool CaseInsensitive() const { return case_insensitive_; }
  bool Partial() const { return partial_; }
  Children& GetChildren() { return children_; }
  const Children& GetChildren() const { return children_; }
  TRZExprNode& Child(size_t index) const { return *children_[index]; }
  void AddChild(std::unique_ptr<TRZExprNode> child) { children_.push_back(std::move(child)); }

  virtual void Prepare();
  // The node's value, computed now; valid until the next evaluation.
  virtual TRZVariant& GetValue() = 0;
  virtual bool IsAggregated() const;
  virtual void ResetAggregate();
  virtual void Accumulate();
  virtual void BindToAO(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                        ExprCursor* outer_cursor);
  virtual void BindToCursor(ExprCursor* cursor, ExprRelationalOperator* op,
                            ExprCursor* outer_cursor);
  // Field references take the record only when outer equals their
  // outer-reference flag, so a scan hands inner and outer records apart.
  virtual void SetRecordBuffer(const uint8_t* buffer, bool outer);
  // The children's common type, left to right; raises 30283 without one.
  virtual AdvancedFieldType GetDataType();
  // For "+", "||" and CAST of a text type the children's sizes added; 0
  // otherwise.
  virtual int32_t GetDataSize();
  virtual int32_t GetFieldExtra() const { return 0; }
  // Whether every child can be evaluated with these bindings.
  virtual bool IsBoundTo(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                         ExprCursor* cursor);

  // An "=" of two columns, one of each operator; raises 10404 or 10405
  // when a column is found more than once.
  virtual bool IsJoinCondition(ExprRelationalOperator* left, ExprRelationalOperator* right);
  // Index selection; only comparisons, IS NULL and IS NOT NULL take part.
  // Whether the node can restrict index column key_column, the key's
  // condition code being code so far; the session may use its own
  // temporary indexes.
  virtual bool CanUseIndex(int32_t key_column, TRZScanConditionCode code, int32_t session_id,
                           const TRZIndexDef& index_def);
  // Appends a derived key condition on the index's first column.
  virtual void AddScanConditions(TRZScanSearchConditionArray& conditions,
                                 const TRZIndexDef& index_def, TRZExpression* expression);
  // Adds the node's value to the condition's key as its next column.
  virtual void ExtendScanCondition(TRZScanSearchCondition& condition, const TRZIndexDef& index_def,
                                   TRZExpression* expression);

  // Lets a column reference name a select-list alias of a column, where
  // no column of the operators read (from) has the name: a column comes
  // first.
  virtual void ResolveSelectListItems(const std::vector<TRZSelectListItem>& items,
                                      const std::vector<ExprRelationalOperator*>& from);

  // The canonical text of the subtree: a leaf's label, or "(" label and
  // the children's texts ")" separated by blanks.
  virtual void AppendTreeText(std::string& out) const;

 protected:
  // The head of the node's tree text: operator name and attributes.
  virtual std::string TreeLabel() const;
  // Writes the value into the key's field field_no through the cursor, adds
  // a key column and records this node as covered by the condition.
  void AddKeyValue(const TRZVariant& value, const ExprCursor& cursor,
                   TRZScanSearchCondition& condition, TRZExpression* expression, int32_t field_no);
  TRZVariant value_;

 private:
  Children children_;
  ExprOperator operator_;
  bool case_insensitive_;
  bool partial_;
};

// The canonical text of a tree; "" for none.
std::string TreeText(const TRZExprNode* node);

// A literal or parameter value fixed when the node is built.
class TRZExprNodeConst : public TRZExprNode {
 public:
  TRZExprNodeConst() : TRZExprNode(ExprOperator::kNone, true, false) {}
  // The value set by the builder.
  TRZVariant& Constant() { return value_; }
  TRZVariant& GetValue() override { return value_; }
  // The first type-table row of the value's storage type.
  AdvancedFieldType GetDataType() override;
  // Text: its bytes less the terminator; 0 otherwise.
  int32_t GetDataSize() override;
  bool IsBoundTo(ExprRelationalOperator*, ExprRelationalOperator*, ExprCursor*) override {
    return true;
  }

 protected:
  std::string TreeLabel() const override;
};

// Builds a constant node holding a copy of the value.
std::unique_ptr<TRZExprNodeConst> MakeConstNode(const TRZVariant& value);

}  // namespace rz
