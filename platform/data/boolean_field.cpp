/*
 * Converts between a stored 16-bit integer and a pair of display texts. SetDisplayValues splits
 * the pair once, and the text getter and setter then work from the two cached parts.
 */
#include "platform/data/boolean_field.h"

#include "platform/data/database_error.h"
#include "platform/data/variant_convert.h"
#include "platform/text/collation.h"

namespace plat {

TBooleanField::TBooleanField(TComponent* owner) : TField(owner, TFieldType::ftBoolean) {
  SetDisplayValues("True;False");
}

void TBooleanField::SetDisplayValues(const std::string& values) {
  display_values_ = values;
  size_t split = values.find(';');
  true_text_ = values.substr(0, split);
  // Only the first semicolon splits. Without one the false text is empty, so a stored false then
  // reads as "", just like Null.
  false_text_ = split == std::string::npos ? "" : values.substr(split + 1);
}

std::string TBooleanField::AsString() {
  int16_t value = 0;
  if (!GetValue(value)) return "";
  return value != 0 ? true_text_ : false_text_;
}

void TBooleanField::SetAsString(const std::string& value) {
  if (value.empty()) return Clear();
  // An empty part is skipped and matches nothing. If both parts are equal, the true text wins.
  if (!true_text_.empty() && SameText(value, true_text_, true)) return SetAsBoolean(true);
  if (!false_text_.empty() && SameText(value, false_text_, true)) {
    return SetAsBoolean(false);
  }
  DatabaseErrorFmt("'%s' is not a valid boolean value for field '%s'", {value, DisplayName()});
}

bool TBooleanField::AsBoolean() {
  int16_t value = 0;
  return GetValue(value) && value != 0;
}

void TBooleanField::SetAsBoolean(bool value) { SetValue(static_cast<int16_t>(value ? 1 : 0)); }

Variant TBooleanField::AsVariant() { return IsNull() ? VarNull() : VarFromBoolean(AsBoolean()); }

}  // namespace plat
