/*
 * Holds the behaviour that column types share: typed accessors that refuse unless a concrete class
 * overrides them, and the path by which native values reach the record buffer. GetData and SetData
 * hand the work to the dataset, which a field must therefore belong to before its value is
 * touched. While a new value is being validated, GetData answers from that value instead of the
 * stored one. The factory at the end picks the concrete class for a column type.
 */
#include "platform/data/field.h"

#include <cstring>

#include "platform/data/binary_fields.h"
#include "platform/data/boolean_field.h"
#include "platform/data/database_error.h"
#include "platform/data/dataset.h"
#include "platform/data/date_time_fields.h"
#include "platform/data/numeric_fields.h"
#include "platform/data/string_fields.h"
#include "platform/data/variant_convert.h"

namespace plat {

TField::TField(TComponent* owner, TFieldType data_type)
    : TComponent(owner), data_type_(data_type) {}

// The dataset's list only borrows its fields, so a dying field takes itself out; otherwise the
// list would keep a dangling pointer.
TField::~TField() {
  if (dataset_ != nullptr) dataset_->Fields().Remove(this);
}

void TField::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  // Both datasets are checked before either list changes, so a refusal leaves the field where it
  // was.
  if (dataset_ != nullptr) dataset_->CheckInactive();
  if (dataset != nullptr) dataset->CheckInactive();
  if (dataset_ != nullptr) dataset_->Fields().Remove(this);
  if (dataset != nullptr) dataset->Fields().Add(this);
}

std::string TField::DisplayName() const {
  return display_label_.empty() ? field_name_ : display_label_;
}

int32_t TField::DisplayWidth() const {
  // Zero stands for "not set", so a width of 0 or less falls back to the type's default.
  if (display_width_ > 0) return display_width_;
  switch (data_type_) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedChar:
      return size_;
    case TFieldType::ftBoolean:
      return 5;
    case TFieldType::ftDateTime:
      return 18;
    default:
      return 10;
  }
}

// A null buffer asks for null-ness only. Inside OnValidate the answer is about the value being
// validated.
bool TField::IsNull() { return !GetData(nullptr); }

bool TField::CanModify() const {
  return !read_only_ && field_kind_ == TFieldKind::fkData && dataset_ != nullptr &&
         dataset_->CanModify();
}

std::string TField::AsString() { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
int32_t TField::AsInteger() { AccessError("Integer"); }
void TField::SetAsInteger(int32_t) { AccessError("Integer"); }
int64_t TField::AsLargeInt() { return AsInteger(); }
void TField::SetAsLargeInt(int64_t value) {
  // The range is checked before the narrowing cast: 2147483647 passes, while 2147483648 raises
  // instead of wrapping to a negative number.
  if (value < INT32_MIN || value > INT32_MAX) AccessError("Largeint");
  SetAsInteger(static_cast<int32_t>(value));
}
double TField::AsFloat() { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
TDateTime TField::AsDateTime() { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
bool TField::AsBoolean() { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }

void TField::SetAsVariant(const Variant& value) {
  // Null is handled first because it carries no value to convert. Currency, date and floating
  // kinds keep their value in real, so they must be taken before the numeric branch, which reads
  // integer.
  if (VarIsNull(value)) {
    Clear();
  } else if (value.type == varBoolean) {
    SetAsBoolean(value.integer != 0);
  } else if (value.type == varDate) {
    SetAsDateTime(value.real);
  } else if (value.type == varCurrency) {
    SetAsCurrency(value.real);
  } else if (value.type == varSingle || value.type == varDouble) {
    SetAsFloat(value.real);
  } else if (VarIsNumeric(value)) {
    SetAsLargeInt(value.integer);
  } else {
    SetAsString(VarToStr(value));
  }
}

TDataSet& TField::CheckedDataSet() const {
  if (dataset_ == nullptr) DatabaseErrorFmt("Field '%s' has no dataset", {DisplayName()});
  return *dataset_;
}

bool TField::GetData(void* buffer) {
  CheckedDataSet();
  // During OnValidate the candidate buffer stands in for the record, and a null candidate reads as
  // Null.
  if (validating_) {
    if (validating_value_ == nullptr) return false;
    if (buffer != nullptr) std::memcpy(buffer, validating_value_, DataSize());
    return true;
  }
  return dataset_->GetFieldData(this, buffer);
}

void TField::SetData(const void* buffer) {
  TDataSetState state = CheckedDataSet().State();
  // Only data fields in dsEdit or dsInsert are refused here. In other states, and for calculated
  // fields, the write goes on to the dataset even when the field is read-only.
  if (read_only_ && field_kind_ == TFieldKind::fkData &&
      (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert)) {
    DatabaseErrorFmt("Field '%s' cannot be modified", {DisplayName()});
  }
  dataset_->SetFieldData(this, buffer);
}

// An exception from the handler travels on to the caller, which is how a value is refused. The
// flag is cleared on that path too, or later reads would still come from the caller's buffer.
void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  validating_ = true;
  validating_value_ = buffer;
  try {
    OnValidate(this);
  } catch (...) {
    validating_ = false;
    throw;
  }
  validating_ = false;
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

// The display flag is ignored here, so DisplayText and Text agree unless a type overrides this.
std::string TField::GetText(bool) { return AsString(); }

void TField::AccessError(const char* type_name) const {
  DatabaseErrorFmt("Cannot access field '%s' as type %s", {DisplayName(), type_name});
}

}  // namespace plat

namespace plat {

// Types that share a class pass their own type along, so DataType still tells them apart. A type
// with no case raises: ftCursor gives "Field type 22 is not supported".
std::unique_ptr<TField> CreateFieldOfType(TFieldType type) {
  using F = TFieldType;
  switch (type) {
    case F::ftString:
    case F::ftFixedChar:
    case F::ftGuid:
      return std::make_unique<TStringField>(nullptr, type);
    case F::ftWideString:
      return std::make_unique<TWideStringField>(nullptr);
    case F::ftSmallint:
      return std::make_unique<TSmallintField>(nullptr);
    case F::ftInteger:
      return std::make_unique<TIntegerField>(nullptr);
    case F::ftWord:
      return std::make_unique<TWordField>(nullptr);
    case F::ftAutoInc:
      return std::make_unique<TAutoIncField>(nullptr);
    case F::ftLargeint:
      return std::make_unique<TLargeintField>(nullptr);
    case F::ftFloat:
      return std::make_unique<TFloatField>(nullptr);
    case F::ftCurrency:
      return std::make_unique<TCurrencyField>(nullptr);
    case F::ftBCD:
      return std::make_unique<TBCDField>(nullptr);
    case F::ftBoolean:
      return std::make_unique<TBooleanField>(nullptr);
    case F::ftDate:
      return std::make_unique<TDateField>(nullptr);
    case F::ftTime:
      return std::make_unique<TTimeField>(nullptr);
    case F::ftDateTime:
    case F::ftTimeStamp:
      return std::make_unique<TDateTimeField>(nullptr, type);
    case F::ftBytes:
      return std::make_unique<TBytesField>(nullptr);
    case F::ftVarBytes:
      return std::make_unique<TVarBytesField>(nullptr);
    case F::ftBlob:
    case F::ftTypedBinary:
    case F::ftParadoxOle:
    case F::ftDBaseOle:
      return std::make_unique<TBlobField>(nullptr, type);
    case F::ftMemo:
    case F::ftFmtMemo:
      return std::make_unique<TMemoField>(nullptr, type);
    case F::ftGraphic:
      return std::make_unique<TGraphicField>(nullptr);
    default:
      DatabaseErrorFmt("Field type %d is not supported", {static_cast<int32_t>(type)});
  }
}

}  // namespace plat
