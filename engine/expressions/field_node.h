#pragma once

#include <string>

#include "engine/expressions/expr_node.h"

namespace rz {

// A column reference. It binds either to a relational operator's column
// (value read from the operator) or to a cursor's field (value read from a
// record buffer, in place for every type but MEMO). Binding is done once;
// evaluation only reads.
class TRZExprNodeField : public TRZExprNode {
 public:
  TRZExprNodeField(std::string table_name, std::string field_name);

  const std::string& TableName() const { return table_name_; }
  const std::string& FieldName() const { return field_name_; }
  void SetNames(std::string table_name, std::string field_name);
  int32_t FieldNo() const { return field_no_; }
  bool IsOuterReference() const { return outer_reference_; }
  // The cursor the node is bound to; null when bound otherwise.
  ExprCursor* Cursor() const { return cursor_; }
  // The operator whose column FieldNo the node reads; null when it reads a
  // cursor's field.
  ExprRelationalOperator* BoundOperator() const { return cursor_ ? nullptr : operator_binding_; }

  // NULL when the record's NULL bit is set; raises 30196 when bound to
  // nothing.
  TRZVariant& GetValue() override;
  // Raises 30197 when neither operator has the column and the node is not
  // bound otherwise.
  void BindToAO(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                ExprCursor* outer_cursor) override;
  // Raises 30202 without a cursor and 30115 when neither cursor has the
  // field (unless the node is an outer reference).
  void BindToCursor(ExprCursor* cursor, ExprRelationalOperator* op,
                    ExprCursor* outer_cursor) override;
  void SetRecordBuffer(const uint8_t* buffer, bool outer) override;
  // Raises 30284 while unbound.
  AdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override { return data_size_; }
  // The bytes of the value in a record.
  int32_t MemorySize() const { return memory_size_; }
  BaseFieldType BaseType() const { return base_type_; }
  int32_t GetFieldExtra() const override { return extra_; }
  // Sets the outer-reference flag when the field is found only outside.
  bool IsBoundTo(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                 ExprCursor* cursor) override;
  // A plain column item whose alias is this name (and whose qualifier is
  // this one, when the node has one) renames the node to its column, the
  // last such item winning, unless from has a column of this name.
  void ResolveSelectListItems(const std::vector<TRZSelectListItem>& items,
                              const std::vector<ExprRelationalOperator*>& from) override;

 protected:
  std::string TreeLabel() const override;

 private:
  bool BindToColumn(ExprRelationalOperator* op);
  bool BindToField(ExprCursor* cursor);

  ExprCursor* cursor_ = nullptr;
  ExprRelationalOperator* operator_binding_ = nullptr;
  const uint8_t* record_ = nullptr;
  std::string table_name_;
  std::string field_name_;
  int32_t field_no_ = -1;
  int32_t offset_ = 0;
  int32_t memory_size_ = 0;
  AdvancedFieldType advanced_type_ = AdvancedFieldType::kNone;
  BaseFieldType base_type_ = BaseFieldType::kNone;
  int32_t data_size_ = 0;
  int32_t extra_ = 0;
  bool outer_reference_ = false;
};

}  // namespace rz
