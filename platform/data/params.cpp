/*
 * Holds the parameters of an SQL text and rewrites that text for binding. ParseSQL turns named
 * parameters into "?" and can create the matching TParam objects, which callers then look up by
 * name and fill. The typed setters go through Set, which replaces type and value together and
 * marks the parameter bound, while the getters convert the stored variant on demand. When a text
 * is parsed again into a new list, AssignValues carries the earlier settings over by name.
 */
#include "platform/data/params.h"

#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/data/variant_convert.h"
#include "platform/text/collation.h"

namespace plat {
namespace {

// Unsigned kinds map to a type that can hold their full range: a byte fits ftSmallint, but a
// varLongWord can exceed 32 signed bits and needs ftLargeint. A kind that is neither listed nor a
// string stays ftUnknown.
TFieldType TypeOfVariant(const Variant& value) {
  switch (value.type) {
    case varSmallint:
    case varShortInt:
    case varByte:
      return TFieldType::ftSmallint;
    case varWord:
      return TFieldType::ftWord;
    case varInteger:
      return TFieldType::ftInteger;
    case varLongWord:
    case varInt64:
      return TFieldType::ftLargeint;
    case varSingle:
    case varDouble:
      return TFieldType::ftFloat;
    case varCurrency:
      return TFieldType::ftCurrency;
    case varDate:
      return TFieldType::ftDateTime;
    case varBoolean:
      return TFieldType::ftBoolean;
    case varOleStr:
      return TFieldType::ftWideString;
    default:
      return VarIsString(value) ? TFieldType::ftString : TFieldType::ftUnknown;
  }
}

}  // namespace

bool TParam::IsNull() const { return VarIsNull(value_); }

// The bound flag is left as it was, so clearing a parameter does not unbind it.
void TParam::Clear() { value_ = VarNull(); }

void TParam::SetValue(const Variant& value) {
  // A known type is kept even if the variant is of another kind, and the value is stored without
  // conversion to it. While the type is ftUnknown, each call tries again to derive it.
  if (data_type_ == TFieldType::ftUnknown) data_type_ = TypeOfVariant(value);
  value_ = value;
  bound_ = true;
}

void TParam::Set(TFieldType type, Variant value) {
  data_type_ = type;
  value_ = std::move(value);
  bound_ = true;
}

std::string TParam::AsString() const { return VarToStr(value_); }

void TParam::SetAsString(const std::string& value) {
  // Only this setter turns empty text into NULL; SetAsMemo and SetAsBlob pass an empty string on
  // as a string.
  Set(TFieldType::ftString, value.empty() ? VarNull() : VarFromString(value));
}

int32_t TParam::AsInteger() const {
  int64_t value = VarToInt64(value_);
  // Checked at 64 bits before narrowing, so 3000000000 raises an error that names the parameter.
  if (value < INT32_MIN || value > INT32_MAX) {
    DatabaseErrorFmt("Parameter '%s' is out of the integer range", {name_});
  }
  return static_cast<int32_t>(value);
}

void TParam::SetAsInteger(int32_t value) { Set(TFieldType::ftInteger, VarFromInt(value)); }
void TParam::SetAsSmallInt(int32_t value) { Set(TFieldType::ftSmallint, VarFromInt(value)); }
void TParam::SetAsWord(int32_t value) { Set(TFieldType::ftWord, VarFromInt(value)); }
int64_t TParam::AsLargeInt() const { return VarToInt64(value_); }
void TParam::SetAsLargeInt(int64_t value) { Set(TFieldType::ftLargeint, VarFromInt(value)); }
double TParam::AsFloat() const { return VarToFloat(value_); }
void TParam::SetAsFloat(double value) { Set(TFieldType::ftFloat, VarFromFloat(value)); }
void TParam::SetAsCurrency(double value) { Set(TFieldType::ftCurrency, VarFromCurrency(value)); }
TDateTime TParam::AsDateTime() const { return VarToDateTime(value_); }
void TParam::SetAsDateTime(TDateTime value) { Set(TFieldType::ftDateTime, VarFromDateTime(value)); }
// Dates, times and date-times share one variant form and differ just in the type recorded here.
// The value is passed on whole, with no part stripped.
void TParam::SetAsDate(TDateTime value) { Set(TFieldType::ftDate, VarFromDateTime(value)); }
void TParam::SetAsTime(TDateTime value) { Set(TFieldType::ftTime, VarFromDateTime(value)); }
bool TParam::AsBoolean() const { return VarToBool(value_); }
void TParam::SetAsBoolean(bool value) { Set(TFieldType::ftBoolean, VarFromBoolean(value)); }
void TParam::SetAsMemo(const std::string& value) { Set(TFieldType::ftMemo, VarFromString(value)); }
void TParam::SetAsBlob(const std::string& bytes) { Set(TFieldType::ftBlob, VarFromString(bytes)); }

void TParam::AssignField(TField* field) {
  // The parameter takes the field's name, so a later lookup in TParams must use that name and not
  // the old one.
  name_ = field->FieldName();
  AssignFieldValue(field, field->AsVariant());
}

void TParam::AssignFieldValue(TField* field, const Variant& value) {
  Set(field->DataType(), value);
}

void TParam::Assign(const TParam& source) { *this = source; }

TParam& TParams::CreateParam(TFieldType type, const std::string& name, TParamType param_type) {
  // Names are not checked for duplicates here; FindParam returns the first match. The returned
  // reference stays valid while the list grows, until the parameter is removed by Clear or Assign.
  params_.push_back(std::make_unique<TParam>(name, type, param_type));
  return *params_.back();
}

TParam* TParams::FindParam(const std::string& name) {
  for (const auto& param : params_) {
    if (SameText(param->Name(), name, true)) return param.get();
  }
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) {
  TParam* param = FindParam(name);
  if (param == nullptr) DatabaseErrorFmt("Parameter '%s' not found", {name});
  return *param;
}

void TParams::Assign(const TParams& source) {
  // Clearing first would empty the source when a list is assigned to itself.
  if (&source == this) return;
  Clear();
  for (const auto& param : source.params_) params_.push_back(std::make_unique<TParam>(*param));
}

void TParams::AssignValues(const TParams& source) {
  for (const auto& from : source.params_) {
    TParam* to = FindParam(from->Name());
    // Copies the whole parameter, including type, bound state and the source's spelling of the
    // name. Parameters without a counterpart in the source keep what they had.
    if (to != nullptr) to->Assign(*from);
  }
}

std::string TParams::ParseSQL(const std::string& sql, bool do_create) {
  constexpr std::string_view kNameEnd = " \t\r\n,;()*/+-=<>|!&%^[]{}:'\"";
  auto add = [&](const std::string& name) {
    // A repeated name creates one parameter, yet each occurrence still becomes a "?":
    // "(:p1+:p2)*:p1" yields three marks and two parameters. Parameters already in the list are
    // kept.
    if (do_create && FindParam(name) == nullptr) {
      CreateParam(TFieldType::ftUnknown, name, TParamType::ptInput);
    }
  };
  std::string out;
  char quote = 0;
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (quote != 0) {
      // A doubled quote inside a literal closes it and reopens it at once, so 'it''s :x' is copied
      // unchanged.
      if (c == quote) quote = 0;
      out += c;
      ++i;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      ++i;
    } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      // Both colons are consumed together; otherwise the second one in "a::b" would start a
      // parameter named b.
      out += ':';
      i += 2;
    } else if (c == ':' && i + 1 < sql.size() && kNameEnd.find(sql[i + 1]) == std::string::npos) {
      // The character that ends the name is not consumed, so the next round copies or interprets
      // it. A name may also run to the end of the text.
      size_t end = sql.find_first_of(kNameEnd, i + 1);
      if (end == std::string::npos) end = sql.size();
      add(sql.substr(i + 1, end - i - 1));
      out += '?';
      i = end;
    } else if (c == ':' && i + 2 < sql.size() && sql[i + 1] == '"' &&
               sql.find('"', i + 2) != std::string::npos) {
      size_t end = sql.find('"', i + 2);
      add(sql.substr(i + 2, end - i - 2));
      out += '?';
      // Skips the closing quote, which would otherwise open a literal and hide later parameters.
      i = end + 1;
    } else {
      // A colon that starts no name lands here too, such as one before a blank, at the end of the
      // text, or before a quote that is never closed.
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace plat
