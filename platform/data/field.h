#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/data/component.h"
#include "platform/data/db_types.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/variant.h"

namespace plat {

class TDataSet;

// One column of a dataset as the program sees it. A field reads and writes
// its value in the record buffer that the dataset's state selects, through
// TDataSet::GetFieldData/SetFieldData in the native buffer form of its type
// (see DataSize), and converts between that form and the As... accessors.
//
// A Null value (also every field of an empty dataset) reads as "", 0, false
// and Null without error. An accessor that a type cannot serve raises
// EDatabaseError "Cannot access field '%s' as type %s"; a text that does not
// spell the type raises EConvertError.
//
// Data fields have FieldNo from 1 in the dataset's field definitions;
// calculated fields have FieldNo below 0 and an Offset into the record's
// calculated area, which holds one not-null byte followed by the native
// value. Persistent fields are owned by their component owner (the window);
// fields a dataset makes from its definitions are owned by the dataset.
class TField : public TComponent {
 public:
  using TFieldNotifyEvent = std::function<void(TField* sender)>;

  TField(TComponent* owner, TFieldType data_type);
  ~TField() override;

  TDataSet* DataSet() const { return dataset_; }
  // Moves the field to `dataset`'s field list (nullptr: to none); the dataset
  // must be inactive.
  void SetDataSet(TDataSet* dataset);

  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(const std::string& name) { field_name_ = name; }
  int32_t FieldNo() const { return field_no_; }
  void SetFieldNo(int32_t field_no) { field_no_ = field_no; }
  TFieldKind FieldKind() const { return field_kind_; }
  void SetFieldKind(TFieldKind kind) { field_kind_ = kind; }
  bool Calculated() const { return field_kind_ == TFieldKind::fkCalculated; }
  TFieldType DataType() const { return data_type_; }
  // Declared length of text and byte types; 0 elsewhere.
  int32_t Size() const { return size_; }
  virtual void SetSize(int32_t size) { size_ = size; }
  int32_t Offset() const { return offset_; }
  void SetOffset(int32_t offset) { offset_ = offset; }
  // Bytes of the native value in a record buffer; 0 for BLOB types.
  virtual int32_t DataSize() const = 0;

  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // DisplayLabel when set, otherwise FieldName.
  std::string DisplayName() const;
  std::string DisplayLabel() const { return DisplayName(); }
  void SetDisplayLabel(const std::string& label) { display_label_ = label; }
  // The width set, otherwise the type's default in characters.
  int32_t DisplayWidth() const;
  void SetDisplayWidth(int32_t width) { display_width_ = width; }
  const std::string& EditMask() const { return edit_mask_; }
  void SetEditMask(const std::string& mask) { edit_mask_ = mask; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment) { alignment_ = alignment; }

  // Called with the new value readable through the field, before it is
  // stored; an exception there refuses the value.
  TFieldNotifyEvent OnValidate;
  // Called after the value changed.
  TFieldNotifyEvent OnChange;

  bool IsNull();
  void Clear() { SetData(nullptr); }
  bool CanModify() const;

  // The text shown (by DisplayFormat) and the text edited (by EditFormat).
  std::string DisplayText() { return GetText(true); }
  std::string Text() { return GetText(false); }
  void SetText(const std::string& text) { SetAsString(text); }

  virtual std::string AsString();
  virtual void SetAsString(const std::string& value);
  virtual int32_t AsInteger();
  virtual void SetAsInteger(int32_t value);
  virtual int64_t AsLargeInt();
  virtual void SetAsLargeInt(int64_t value);
  virtual double AsFloat();
  virtual void SetAsFloat(double value);
  virtual double AsCurrency() { return AsFloat(); }
  virtual void SetAsCurrency(double value) { SetAsFloat(value); }
  virtual TDateTime AsDateTime();
  virtual void SetAsDateTime(TDateTime value);
  virtual bool AsBoolean();
  virtual void SetAsBoolean(bool value);
  virtual Variant AsVariant() = 0;
  // Null clears; otherwise by the variant's kind.
  virtual void SetAsVariant(const Variant& value);

  // The native value into `buffer` (DataSize bytes; may be nullptr to ask
  // for null-ness only); false when Null.
  bool GetData(void* buffer);
  // Stores the native value from `buffer`; nullptr stores Null. Read-only
  // data fields refuse while the dataset edits or inserts.
  void SetData(const void* buffer);
  // Runs OnValidate with `buffer` as the field's value (used by datasets
  // inside SetFieldData).
  void Validate(const void* buffer);
  // Runs OnChange (used by the dataset's field-change event).
  void Change();

 protected:
  virtual std::string GetText(bool display);
  [[noreturn]] void AccessError(const char* type_name) const;
  // The dataset; raises EDatabaseError "Field '%s' has no dataset" without.
  TDataSet& CheckedDataSet() const;
  // Reads a fixed-size native value; false when Null.
  template <class T>
  bool GetValue(T& value) {
    return GetData(&value);
  }
  template <class T>
  void SetValue(const T& value) {
    SetData(&value);
  }
  bool Validating() const { return validating_; }

 private:
  friend class TDataSet;
  friend class TFields;
  TDataSet* dataset_ = nullptr;
  std::string field_name_;
  int32_t field_no_ = 0;
  TFieldKind field_kind_ = TFieldKind::fkData;
  TFieldType data_type_;
  int32_t size_ = 0;
  int32_t offset_ = 0;
  bool required_ = false;
  bool read_only_ = false;
  bool visible_ = true;
  std::string display_label_;
  int32_t display_width_ = 0;
  std::string edit_mask_;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool validating_ = false;
  const void* validating_value_ = nullptr;
};

// A new field of the class that serves `type`, without owner (the caller
// owns it). Raises EDatabaseError "Field type %d is not supported" for types
// without one.
std::unique_ptr<TField> CreateFieldOfType(TFieldType type);

}  // namespace plat
