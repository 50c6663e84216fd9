/*
 * Resolves a column name to a place to read from, then reads it on each evaluation. IsBoundTo
 * decides whether the name belongs to the inner or the outer query and records that in
 * outer_reference_, which the later binding calls and SetRecordBuffer obey. Binding leaves either
 * an operator and column number or a cursor, record pointer and offset. GetValue prefers the
 * record when there is one and falls back to the operator.
 */
#include "engine/expressions/field_node.h"

#include "engine/base/rz_exception.h"
#include "platform/text/collation.h"

namespace rz {

TRZExprNodeField::TRZExprNodeField(std::string table_name, std::string field_name)
    : TRZExprNode(ExprOperator::kNone, true, false),
      table_name_(std::move(table_name)),
      field_name_(std::move(field_name)) {}

void TRZExprNodeField::SetNames(std::string table_name, std::string field_name) {
  table_name_ = std::move(table_name);
  field_name_ = std::move(field_name);
}

TRZVariant& TRZExprNodeField::GetValue() {
  value_.Clear(base_type_);
  if (record_ == nullptr) {
    if (operator_binding_ == nullptr || field_no_ == -1) {
      throw ERZException(30196, "Dataset and AO not assigned");
    }
    value_.Assign(operator_binding_->GetFieldValue(field_no_), false);
    return value_;
  }
  // The record starts with one NULL bit per field number, lowest bit first: field 10 is bit 2 of
  // byte 1. The value was cleared above, so it is returned as NULL.
  if ((record_[field_no_ / 8] >> (field_no_ % 8)) & 1) return value_;
  if (base_type_ == BaseFieldType::kMemo) {
    value_.Clear(BaseFieldType::kString);
    cursor_->ReadMemo(record_, field_no_, value_);
  } else {
    // The value refers to the record's own bytes, so it holds only as long as the buffer keeps
    // this row.
    value_.SetDataBuffer(record_ + offset_, memory_size_, false, base_type_);
  }
  return value_;
}

bool TRZExprNodeField::BindToColumn(ExprRelationalOperator* op) {
  int32_t column = -1;
  // Exactly one match is required: an ambiguous name counts as not found, and a failed attempt
  // leaves the earlier binding as it was.
  if (op == nullptr || op->FindFields(table_name_, field_name_, true, column) != 1) return false;
  operator_binding_ = op;
  field_no_ = column;
  offset_ = 0;
  advanced_type_ = op->GetFieldType(column);
  base_type_ = AdvancedToBaseFieldType(advanced_type_);
  data_size_ = op->GetFieldSize(column);
  memory_size_ = data_size_;
  extra_ = op->GetFieldExtra(column);
  return true;
}

void TRZExprNodeField::BindToAO(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                                ExprCursor* outer_cursor) {
  cursor_ = nullptr;
  record_ = nullptr;
  if (BindToColumn(op) || BindToColumn(outer_op)) return;
  // The flag comes from an earlier IsBoundTo that found the name outside; the outer cursor is
  // passed as the main one too, so a null one raises 30202.
  if (outer_reference_) {
    BindToCursor(outer_cursor, outer_op, outer_cursor);
    return;
  }
  if (operator_binding_ == nullptr) {
    throw ERZException::CreateFmt(30197, "Field '%s' not found", table_name_ + "." + field_name_);
  }
}

bool TRZExprNodeField::BindToField(ExprCursor* cursor) {
  const TRZFieldDef* def = cursor == nullptr ? nullptr : cursor->FindFieldDef(field_name_);
  if (def == nullptr) return false;
  cursor_ = cursor;
  field_no_ = def->FieldNo();
  offset_ = def->MemoryOffset();
  memory_size_ = def->MemorySize();
  advanced_type_ = def->AdvancedType();
  base_type_ = def->BaseType();
  data_size_ = def->Size();
  // Passing the node's own flag makes the buffer match, so the node can be read at once from the
  // cursor's current row.
  SetRecordBuffer(cursor->CurrentRecordBuffer(), outer_reference_);
  return true;
}

void TRZExprNodeField::BindToCursor(ExprCursor* cursor, ExprRelationalOperator* op,
                                    ExprCursor* outer_cursor) {
  if (cursor == nullptr) throw ERZException(30202, "Value is Null");
  // A null operator or outer cursor leaves that side's binding alone, which matters for an outer
  // reference; any other node is unbound completely below.
  if (op != nullptr) operator_binding_ = nullptr;
  if (outer_cursor != nullptr) cursor_ = nullptr;
  if (outer_reference_) {
    if (!BindToField(outer_cursor)) BindToColumn(op);
    return;
  }
  cursor_ = nullptr;
  operator_binding_ = nullptr;
  record_ = nullptr;
  if (!BindToField(cursor) && !BindToField(outer_cursor)) {
    throw ERZException::CreateFmt(30115, "Field '%s' not found", field_name_);
  }
}

void TRZExprNodeField::SetRecordBuffer(const uint8_t* buffer, bool outer) {
  // One tree can mix fields of the inner and the outer row, so a buffer reaches just the nodes on
  // its own side.
  if (outer == outer_reference_) record_ = buffer;
}

AdvancedFieldType TRZExprNodeField::GetDataType() {
  if (advanced_type_ == AdvancedFieldType::kNone) {
    throw ERZException(30284, "Cannot determine expression type");
  }
  return advanced_type_;
}

bool TRZExprNodeField::IsBoundTo(ExprRelationalOperator* op, ExprRelationalOperator* outer_op,
                                 ExprCursor* cursor) {
  // The inner operator is asked first, so an inner column hides an outer one of the same name. The
  // column number is discarded, since binding happens later.
  outer_reference_ = false;
  int32_t column = -1;
  if (op != nullptr && op->FindFields(table_name_, field_name_, false, column) == 1) return true;
  if (outer_op != nullptr && outer_op->FindFields(table_name_, field_name_, false, column) == 1) {
    outer_reference_ = true;
    return true;
  }
  if (cursor != nullptr && cursor->FindFieldDef(field_name_) != nullptr) {
    outer_reference_ = true;
    return true;
  }
  return false;
}

void TRZExprNodeField::ResolveSelectListItems(const std::vector<TRZSelectListItem>& items,
                                              const std::vector<ExprRelationalOperator*>& from) {
  for (ExprRelationalOperator* op : from) {
    int32_t column = -1;
    if (op->FindFields(table_name_, field_name_, false, column) > 0) return;
  }
  // Taken before the loop, so the alias sought stays the one written even after an item has
  // renamed the node.
  const std::string field = plat::UpperCase(field_name_);
  const std::string table = plat::UpperCase(table_name_);
  for (const TRZSelectListItem& item : items) {
    if (item.is_expression || plat::UpperCase(item.alias) != field) continue;
    if (!table_name_.empty() && plat::UpperCase(item.table_name) != table) continue;
    field_name_ = item.column_name;
    table_name_ = item.table_name;
  }
}

std::string TRZExprNodeField::TreeLabel() const {
  return table_name_.empty() ? field_name_ : table_name_ + "." + field_name_;
}

}  // namespace rz
