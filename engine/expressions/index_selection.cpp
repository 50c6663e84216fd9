#include <algorithm>
#include <cmath>

#include "engine/base/rz_exception.h"
#include "engine/expressions/field_node.h"
#include "engine/expressions/predicate_nodes.h"
#include "engine/expressions/scan_search_condition.h"
#include "engine/values/value_bytes.h"
#include "platform/text/collation.h"
#include "platform/text/collation_prefix.h"

namespace rz {
namespace {

using Code = TRZScanConditionCode;

// A MEMO or BLOB column's key is where its value is kept, not the value,
// so no condition on it is found through an index; nor on a column the
// index does not order as the condition compares.
bool NamesColumn(TRZExprNodeField& field, int32_t key_column, const TRZIndexDef& index_def) {
  return key_column < index_def.GetColumnCount() && !IsBlobAdvancedType(field.GetDataType()) &&
         plat::UpperCase(field.FieldName()) ==
             plat::UpperCase(index_def.GetColumn(key_column).field_name) &&
         index_def.OrdersAsCompared(key_column, field.BaseType(), field.MemorySize());
}

// Another session's temporary index is not there for this one.
bool UsableBy(const TRZIndexDef& index_def, int32_t session_id) {
  return !index_def.Temporary() || index_def.CreatorSessionId() == session_id;
}

// The code of "column op value" in the order of an index whose first
// column is ascending or descending.
Code ConditionCode(ExprOperator op, bool descending) {
  switch (op) {
    case ExprOperator::kEqual:
      return Code::kEqual;
    case ExprOperator::kLess:
      return descending ? Code::kGreater : Code::kLess;
    case ExprOperator::kGreater:
      return descending ? Code::kLess : Code::kGreater;
    case ExprOperator::kLessOrEqual:
      return descending ? Code::kGreaterOrEqual : Code::kLessOrEqual;
    default:
      return descending ? Code::kLessOrEqual : Code::kGreaterOrEqual;
  }
}

// The operator with its operands exchanged.
ExprOperator Mirrored(ExprOperator op) {
  switch (op) {
    case ExprOperator::kGreater:
      return ExprOperator::kLess;
    case ExprOperator::kLess:
      return ExprOperator::kGreater;
    case ExprOperator::kGreaterOrEqual:
      return ExprOperator::kLessOrEqual;
    case ExprOperator::kLessOrEqual:
      return ExprOperator::kGreaterOrEqual;
    default:
      return op;
  }
}

std::unique_ptr<TRZScanSearchCondition> NewDerivedCondition(const ExprCursor& cursor,
                                                            const TRZIndexDef& index_def,
                                                            Code code) {
  auto condition = std::make_unique<TRZScanSearchCondition>();
  condition->SetCode(code);
  condition->AllocateKeyBuffer(cursor.RecordBufferSize());
  condition->SetIndexId(index_def.ObjectId());
  condition->SetDerived(true);
  return condition;
}

TRZExprNodeField* TableColumn(TRZExprNode& node) {
  auto* field = dynamic_cast<TRZExprNodeField*>(&node);
  return field != nullptr && !field->IsOuterReference() ? field : nullptr;
}

// A constant or an outer reference: fixed for the whole scan.
bool GivesKeyValue(TRZExprNode& node) {
  auto* field = dynamic_cast<TRZExprNodeField*>(&node);
  return dynamic_cast<TRZExprNodeConst*>(&node) != nullptr ||
         (field != nullptr && field->IsOuterReference());
}

// A bound on the index's first column that covers no conjunct: the
// conjunct it came from is still tested on every row the range gives.
void AddKeyBound(TRZScanSearchConditionArray& conditions, const TRZExprNodeField& field,
                 const TRZIndexDef& index_def, ExprOperator op, const TRZVariant& key) {
  auto condition = NewDerivedCondition(*field.Cursor(), index_def,
                                       ConditionCode(op, index_def.GetColumn(0).descending));
  field.Cursor()->SetFieldValue(condition->KeyBuffer(), field.FieldNo(), key);
  condition->SetKeyFieldCount(1);
  conditions.Add(std::move(condition));
}

TRZVariant TextKey(const std::string& text) {
  TRZVariant key;
  key.SetAsString(text);
  return key;
}

// The value as single-byte text; none for NULL, wide text and other types.
std::optional<std::string> NarrowText(const TRZVariant& value) {
  if (value.IsNull() || !value.IsString() || value.IsWideString()) return std::nullopt;
  return value.GetAsString();
}

// The keys that enclose, in the order of the index's first column, every
// text of the column that begins with the prefix, its characters compared
// with or without regard to case; none where that column is not the
// field's text or the keys cannot bound those texts (see BoundsOfPrefix).
std::optional<plat::PrefixBounds> PrefixKeyRange(TRZExprNodeField& field, const std::string& prefix,
                                                 const TRZIndexDef& index_def, bool ignore_case) {
  if (!NamesColumn(field, 0, index_def)) return std::nullopt;
  const AdvancedFieldType type = field.GetDataType();
  if (type != AdvancedFieldType::kString && type != AdvancedFieldType::kChar) return std::nullopt;
  const int32_t max_length = index_def.GetColumn(0).max_length;
  if (static_cast<int32_t>(prefix.size()) > field.GetDataSize() ||
      (max_length > 0 && static_cast<int32_t>(prefix.size()) > max_length)) {
    return std::nullopt;
  }
  return plat::BoundsOfPrefix(prefix, ignore_case, index_def.GetColumn(0).case_insensitive);
}

// A whole number that the column's type holds as it is, so that the key
// orders exactly as the value.
bool WholeNumberKeyFits(const TRZVariant& value, BaseFieldType column_type) {
  if (value.IsNull() || !IsIntegerBaseType(value.DataType())) return false;
  const std::optional<int64_t> number = LoadWholeNumber(value.DataType(), value.Data());
  return number && WholeNumberFits(*number, column_type);
}

// "column op value" over a whole-number column where the value is a number
// the column's type does not hold as it is: the same rows as "column op'
// key" with a key of the type, so that the key is never cut to the type.
// A fraction bounds by its whole neighbour (> 5.5 is >= 6, < 5.5 is <= 5),
// a number beyond the type by the type's own limit; a condition no number
// of the type meets becomes "> the largest", which no key meets either.
struct FittedKey {
  ExprOperator op;
  int64_t key;
};
std::optional<FittedKey> FitWholeNumberKey(ExprOperator op, const TRZVariant& value,
                                           BaseFieldType column_type) {
  const auto limits = WholeNumberLimits(column_type);
  if (!limits || value.IsNull() || !IsNumericBaseType(value.DataType()) ||
      WholeNumberKeyFits(value, column_type)) {
    return std::nullopt;
  }
  // Every whole number of the type fits in the 64 bits of a long double's
  // digits, so these bounds are exact.
  const long double number = value.GetAsExtended();
  long double low = limits->first;
  long double high = limits->second;
  switch (op) {
    case ExprOperator::kEqual:
      low = std::ceil(number);
      high = std::floor(number);
      break;
    case ExprOperator::kGreater:
      low = std::floor(number) + 1;
      break;
    case ExprOperator::kGreaterOrEqual:
      low = std::ceil(number);
      break;
    case ExprOperator::kLess:
      high = std::ceil(number) - 1;
      break;
    default:  // <=
      high = std::floor(number);
      break;
  }
  low = std::max<long double>(low, limits->first);
  high = std::min<long double>(high, limits->second);
  if (std::isnan(number) || low > high) return FittedKey{ExprOperator::kGreater, limits->second};
  if (op == ExprOperator::kEqual) return FittedKey{op, static_cast<int64_t>(low)};
  if (op == ExprOperator::kGreater || op == ExprOperator::kGreaterOrEqual) {
    return FittedKey{ExprOperator::kGreaterOrEqual, static_cast<int64_t>(low)};
  }
  return FittedKey{ExprOperator::kLessOrEqual, static_cast<int64_t>(high)};
}

void AddPrefixRange(TRZScanSearchConditionArray& conditions, const TRZExprNodeField& field,
                    const TRZIndexDef& index_def, const plat::PrefixBounds& range) {
  AddKeyBound(conditions, field, index_def, ExprOperator::kGreaterOrEqual, TextKey(range.low));
  AddKeyBound(conditions, field, index_def, ExprOperator::kLess, TextKey(range.high));
}

// A whole-number constant equal to one.
bool IsConstantOne(TRZExprNode& node) {
  auto* constant = dynamic_cast<TRZExprNodeConst*>(&node);
  if (constant == nullptr) return false;
  const TRZVariant& value = constant->GetValue();
  return !value.IsNull() && IsIntegerBaseType(value.DataType()) && value.GetAsInteger() == 1;
}

// The column of SUBSTRING(column FROM 1 [FOR n]), n fixed for the scan:
// the first characters of the column. Null for any other node.
TRZExprNodeField* SubstringColumn(TRZExprNode& node) {
  if (node.Operator() != ExprOperator::kSubstring || node.GetChildren().size() < 2 ||
      !IsConstantOne(node.Child(1))) {
    return nullptr;
  }
  if (node.GetChildren().size() > 2) {
    if (!GivesKeyValue(node.Child(2))) return nullptr;
    const TRZVariant& length = node.Child(2).GetValue();
    if (length.IsNull() || !IsIntegerBaseType(length.DataType())) return nullptr;
  }
  return TableColumn(node.Child(0));
}

}  // namespace

bool TRZExprNode::CanUseIndex(int32_t, TRZScanConditionCode, int32_t, const TRZIndexDef&) {
  return false;
}

void TRZExprNode::AddScanConditions(TRZScanSearchConditionArray&, const TRZIndexDef&,
                                    TRZExpression*) {}

void TRZExprNode::ExtendScanCondition(TRZScanSearchCondition&, const TRZIndexDef&, TRZExpression*) {
}

void TRZExprNode::AddKeyValue(const TRZVariant& value, const ExprCursor& cursor,
                              TRZScanSearchCondition& condition, TRZExpression* expression,
                              int32_t field_no) {
  cursor.SetFieldValue(condition.KeyBuffer(), field_no, value);
  condition.SetKeyFieldCount(condition.KeyFieldCount() + 1);
  condition.AddCovered(expression, this);
}

TRZExprNodeField* TRZExprNodeComparison::KeyField() const {
  if (TRZExprNodeField* field = TableColumn(Child(1))) return field;
  return TableColumn(Child(0));
}

TRZExprNode* TRZExprNodeComparison::KeyValue() const {
  if (GivesKeyValue(Child(1))) return &Child(1);
  return GivesKeyValue(Child(0)) ? &Child(0) : nullptr;
}

TRZExprNodeField* TRZExprNodeComparison::PrefixedField() const {
  if (GivesKeyValue(Child(1))) return SubstringColumn(Child(0));
  return GivesKeyValue(Child(0)) ? SubstringColumn(Child(1)) : nullptr;
}

std::optional<plat::PrefixBounds> TRZExprNodeComparison::SubstringKeyRange(
    const TRZIndexDef& index_def) const {
  TRZExprNodeField* field = PrefixedField();
  if (field == nullptr || Operator() != ExprOperator::kEqual || quantifier_ != Quantifier::kNone ||
      Partial()) {
    return std::nullopt;
  }
  // BoundsOfPrefix takes only characters that each make one collation
  // element of their own; a leading part equal to such a text has the same
  // elements, so the column's text begins in the order as one beginning
  // with that text would, whatever the part's length.
  const std::optional<std::string> prefix = NarrowText(KeyValue()->GetValue());
  if (!prefix) return std::nullopt;
  return PrefixKeyRange(*field, *prefix, index_def, CaseInsensitive());
}

bool TRZExprNodeComparison::CanUseIndex(int32_t key_column, TRZScanConditionCode code,
                                        int32_t session_id, const TRZIndexDef& index_def) {
  if (PrefixedField() != nullptr) {
    return key_column == 0 && UsableBy(index_def, session_id) && SubstringKeyRange(index_def);
  }
  TRZExprNodeField* field = KeyField();
  TRZExprNode* value = KeyValue();
  if (field == nullptr || value == nullptr || quantifier_ != Quantifier::kNone) return false;
  if (Partial() || Operator() == ExprOperator::kNotEqual) return false;
  if (!NamesColumn(*field, key_column, index_def)) return false;
  if (key_column == 0 && !UsableBy(index_def, session_id)) return false;
  if (key_column > 0 && (Operator() != ExprOperator::kEqual || code != Code::kEqual)) return false;
  // A later column's key is the value itself.
  if (key_column > 0 && FitWholeNumberKey(Operator(), value->GetValue(),
                                          AdvancedToBaseFieldType(field->GetDataType()))) {
    return false;
  }
  if (IsStringOrGuidAdvancedType(field->GetDataType())) {
    if (index_def.GetColumn(key_column).case_insensitive != CaseInsensitive()) {
      return key_column == 0 && OtherCaseKeyRange(index_def).has_value();
    }
    if (field->GetDataSize() < value->GetDataSize()) return false;
  }
  // An index finds NULL equal to NULL; an SQL comparison with NULL holds
  // for no row.
  return !(null_aware_ && value->GetValue().IsNull());
}

void TRZExprNodeComparison::AddScanConditions(TRZScanSearchConditionArray& conditions,
                                              const TRZIndexDef& index_def,
                                              TRZExpression* expression) {
  if (TRZExprNodeField* prefixed = PrefixedField()) {
    if (prefixed->Cursor() == nullptr) throw ERZException(20054, "Pointer is nil");
    if (index_def.GetColumnCount() == 0) throw ERZException(20057, "Invalid index for search");
    const std::optional<plat::PrefixBounds> range = SubstringKeyRange(index_def);
    if (!range) throw ERZException(20055, "Pointer is nil");
    AddPrefixRange(conditions, *prefixed, index_def, *range);
    return;
  }
  TRZExprNodeField* field = KeyField();
  TRZExprNode* value = KeyValue();
  if (field == nullptr || value == nullptr) throw ERZException(20055, "Pointer is nil");
  if (field->Cursor() == nullptr) throw ERZException(20054, "Pointer is nil");
  if (index_def.GetColumnCount() == 0) throw ERZException(20057, "Invalid index for search");
  if (IsStringOrGuidAdvancedType(field->GetDataType()) &&
      index_def.GetColumn(0).case_insensitive != CaseInsensitive()) {
    const std::optional<plat::PrefixBounds> range = OtherCaseKeyRange(index_def);
    if (!range) throw ERZException(20057, "Invalid index for search");
    AddPrefixRange(conditions, *field, index_def, *range);
    return;
  }
  ExprOperator op = field == &Child(1) ? Mirrored(Operator()) : Operator();
  const TRZVariant& given = value->GetValue();
  TRZVariant fitted_key;
  const std::optional<FittedKey> fitted =
      FitWholeNumberKey(op, given, AdvancedToBaseFieldType(field->GetDataType()));
  if (fitted) {
    op = fitted->op;
    fitted_key.SetAsLargeint(fitted->key);
  }
  auto condition = NewDerivedCondition(*field->Cursor(), index_def,
                                       ConditionCode(op, index_def.GetColumn(0).descending));
  condition->SetNullKeysExcluded(null_aware_);
  AddKeyValue(fitted ? fitted_key : given, *field->Cursor(), *condition, expression,
              field->FieldNo());
  conditions.Add(std::move(condition));
}

std::optional<plat::PrefixBounds> TRZExprNodeComparison::OtherCaseKeyRange(
    const TRZIndexDef& index_def) const {
  TRZExprNodeField* field = KeyField();
  TRZExprNode* value = KeyValue();
  if (field == nullptr || value == nullptr || Operator() != ExprOperator::kEqual) {
    return std::nullopt;
  }
  const std::optional<std::string> text = NarrowText(value->GetValue());
  if (!text) return std::nullopt;
  // The texts equal to it are among those it begins.
  return PrefixKeyRange(*field, *text, index_def, CaseInsensitive());
}

void TRZExprNodeComparison::ExtendScanCondition(TRZScanSearchCondition& condition,
                                                const TRZIndexDef&, TRZExpression* expression) {
  TRZExprNodeField* field = KeyField();
  AddKeyValue(KeyValue()->GetValue(), *field->Cursor(), condition, expression, field->FieldNo());
}

TRZExprNodeField* TRZExprNodeBoolean::NullTestedField() const {
  if (Operator() != ExprOperator::kIsNull && Operator() != ExprOperator::kIsNotNull) {
    return nullptr;
  }
  return TableColumn(Child(0));
}

std::optional<plat::PrefixBounds> TRZExprNodeBoolean::LikeKeyRange(
    const TRZIndexDef& index_def) const {
  if (Operator() != ExprOperator::kLike || !GivesKeyValue(Child(1))) return std::nullopt;
  TRZExprNodeField* field = TableColumn(Child(0));
  const std::optional<std::string> pattern = NarrowText(Child(1).GetValue());
  if (field == nullptr || !pattern) return std::nullopt;
  return PrefixKeyRange(*field, pattern->substr(0, pattern->find_first_of("%_")), index_def,
                        CaseInsensitive());
}

TRZExprNodeField* TRZExprNodeBoolean::BetweenKeyField(const TRZIndexDef& index_def) const {
  if (Operator() != ExprOperator::kBetween || !GivesKeyValue(Child(1)) ||
      !GivesKeyValue(Child(2))) {
    return nullptr;
  }
  TRZExprNodeField* field = TableColumn(Child(0));
  if (field == nullptr || !NamesColumn(*field, 0, index_def)) return nullptr;
  // Text compares without case here and may not in the index; whole
  // numbers compare alike in both.
  const BaseFieldType type = AdvancedToBaseFieldType(field->GetDataType());
  if (!IsIntegerBaseType(type) || !WholeNumberKeyFits(Child(1).GetValue(), type) ||
      !WholeNumberKeyFits(Child(2).GetValue(), type)) {
    return nullptr;
  }
  return field;
}

bool TRZExprNodeBoolean::CanUseIndex(int32_t key_column, TRZScanConditionCode code,
                                     int32_t session_id, const TRZIndexDef& index_def) {
  if (Operator() == ExprOperator::kLike || Operator() == ExprOperator::kBetween) {
    return key_column == 0 && UsableBy(index_def, session_id) &&
           (LikeKeyRange(index_def) || BetweenKeyField(index_def) != nullptr);
  }
  TRZExprNodeField* field = NullTestedField();
  if (field == nullptr || !NamesColumn(*field, key_column, index_def)) return false;
  if (key_column == 0) return UsableBy(index_def, session_id);
  return Operator() == ExprOperator::kIsNull && code == Code::kEqual;
}

void TRZExprNodeBoolean::AddScanConditions(TRZScanSearchConditionArray& conditions,
                                           const TRZIndexDef& index_def,
                                           TRZExpression* expression) {
  if (Operator() == ExprOperator::kLike || Operator() == ExprOperator::kBetween) {
    AddKeyRange(conditions, index_def);
    return;
  }
  TRZExprNodeField* field = NullTestedField();
  if (field == nullptr || field->Cursor() == nullptr) throw ERZException(20254, "Pointer is nil");
  if (index_def.GetColumnCount() == 0) throw ERZException(20255, "Invalid index for search");
  // NULL sorts first in index order.
  Code code = Code::kEqual;
  if (Operator() == ExprOperator::kIsNotNull) {
    code = index_def.GetColumn(0).descending ? Code::kLess : Code::kGreater;
  }
  auto condition = NewDerivedCondition(*field->Cursor(), index_def, code);
  AddKeyValue(TRZVariant(), *field->Cursor(), *condition, expression, field->FieldNo());
  conditions.Add(std::move(condition));
}

void TRZExprNodeBoolean::AddKeyRange(TRZScanSearchConditionArray& conditions,
                                     const TRZIndexDef& index_def) {
  if (index_def.GetColumnCount() == 0) throw ERZException(20255, "Invalid index for search");
  TRZExprNodeField* field = TableColumn(Child(0));
  if (field == nullptr || field->Cursor() == nullptr) throw ERZException(20254, "Pointer is nil");
  if (const std::optional<plat::PrefixBounds> range = LikeKeyRange(index_def)) {
    AddPrefixRange(conditions, *field, index_def, *range);
  } else if (BetweenKeyField(index_def) != nullptr) {
    AddKeyBound(conditions, *field, index_def, ExprOperator::kGreaterOrEqual, Child(1).GetValue());
    AddKeyBound(conditions, *field, index_def, ExprOperator::kLessOrEqual, Child(2).GetValue());
  } else {
    throw ERZException(20254, "Pointer is nil");
  }
}

void TRZExprNodeBoolean::ExtendScanCondition(TRZScanSearchCondition& condition, const TRZIndexDef&,
                                             TRZExpression* expression) {
  TRZExprNodeField* field = NullTestedField();
  AddKeyValue(TRZVariant(), *field->Cursor(), condition, expression, field->FieldNo());
}

}  // namespace rz
