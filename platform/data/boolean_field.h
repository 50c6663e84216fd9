#pragma once

#include <string>

#include "platform/data/field.h"

namespace plat {

// True or false; native form a 16-bit integer (0 false, else true). Its
// text is the first or the second part of DisplayValues ("True;False" by
// default); setting the text accepts either part without regard to case, an
// empty text clears, and anything else raises EDatabaseError "'%s' is not a
// valid boolean value for field '%s'".
class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* owner);

  int32_t DataSize() const override { return 2; }
  const std::string& DisplayValues() const { return display_values_; }
  void SetDisplayValues(const std::string& values);

  std::string AsString() override;
  void SetAsString(const std::string& value) override;
  bool AsBoolean() override;
  void SetAsBoolean(bool value) override;
  Variant AsVariant() override;

 private:
  std::string display_values_;
  std::string true_text_;
  std::string false_text_;
};

}  // namespace plat
