#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/db_types.h"
#include "platform/data/variant_convert.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/variant.h"

namespace plat {

class TField;

// One named parameter of an SQL text: a type and a plat::Variant value.
// Setting a value through an As... setter gives the parameter that type
// (unless the setter says otherwise) and marks it Bound, i.e. set by code.
// The empty text binds NULL (of type ftString). Reading a NULL parameter
// gives "", 0 and false.
class TParam {
 public:
  TParam() = default;
  TParam(const std::string& name, TFieldType type, TParamType param_type)
      : name_(name), data_type_(type), param_type_(param_type) {}

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TFieldType DataType() const { return data_type_; }
  void SetDataType(TFieldType type) { data_type_ = type; }
  TParamType ParamType() const { return param_type_; }
  void SetParamType(TParamType type) { param_type_ = type; }
  bool Bound() const { return bound_; }
  void SetBound(bool bound) { bound_ = bound; }

  bool IsNull() const;
  // The value becomes NULL; the type stays.
  void Clear();
  const Variant& Value() const { return value_; }
  // Takes the value; the type follows the variant's kind unless already set.
  void SetValue(const Variant& value);

  std::string AsString() const;
  void SetAsString(const std::string& value);
  int32_t AsInteger() const;
  void SetAsInteger(int32_t value);
  void SetAsSmallInt(int32_t value);
  void SetAsWord(int32_t value);
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  double AsCurrency() const { return AsFloat(); }
  void SetAsCurrency(double value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  TDateTime AsDate() const { return AsDateTime(); }
  void SetAsDate(TDateTime value);
  TDateTime AsTime() const { return AsDateTime(); }
  void SetAsTime(TDateTime value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  std::string AsMemo() const { return AsString(); }
  void SetAsMemo(const std::string& value);
  std::string AsBlob() const { return AsString(); }
  void SetAsBlob(const std::string& bytes);

  // Name, type and value of the field (the value only when `field` can be
  // read); the parameter is then bound.
  void AssignField(TField* field);
  // The field's type with `value`.
  void AssignFieldValue(TField* field, const Variant& value);
  // Name, type, parameter type, value and bound state of `source`.
  void Assign(const TParam& source);

 private:
  void Set(TFieldType type, Variant value);

  std::string name_;
  TFieldType data_type_ = TFieldType::ftUnknown;
  TParamType param_type_ = TParamType::ptUnknown;
  Variant value_ = VarNull();
  bool bound_ = false;
};

// The named parameters of one SQL text, found without regard to case.
class TParams {
 public:
  int32_t Count() const { return static_cast<int32_t>(params_.size()); }
  TParam& operator[](int32_t index) { return *params_.at(index); }
  const TParam& operator[](int32_t index) const { return *params_.at(index); }
  TParam& CreateParam(TFieldType type, const std::string& name, TParamType param_type);
  TParam* FindParam(const std::string& name);
  // Raises EDatabaseError "Parameter '%s' not found".
  TParam& ParamByName(const std::string& name);
  void Clear() { params_.clear(); }
  // Copies every parameter of `source`.
  void Assign(const TParams& source);
  // Gives each parameter the value of the parameter of `source` with the
  // same name, where there is one.
  void AssignValues(const TParams& source);

  // The SQL text with each parameter (":" and a name) replaced by "?"; with
  // do_create, a parameter is created (ptInput, ftUnknown) for every name
  // not yet present, in order of first appearance. A name is the run of
  // characters after the colon up to a blank, an operator, punctuation or a
  // quote; :"a name" is a quoted name. Colons inside '...' or "..." and a
  // doubled "::" (which stands for one colon) are not parameters.
  std::string ParseSQL(const std::string& sql, bool do_create);

 private:
  std::vector<std::unique_ptr<TParam>> params_;
};

}  // namespace plat
