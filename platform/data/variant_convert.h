#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/date_time.h"
#include "platform/rtl/variant.h"

// Making and reading plat::Variant values the way fields and parameters
// convert them. Readers give "" / 0 / false for Null and Empty; a text that
// does not spell the asked type raises EConvertError.
namespace plat {

Variant VarNull();
Variant VarFromString(std::string text);
Variant VarFromWide(std::u16string text);
// varInteger when the value fits 32 bits, varInt64 otherwise.
Variant VarFromInt(int64_t value);
Variant VarFromFloat(double value);
Variant VarFromCurrency(double value);
Variant VarFromDateTime(TDateTime value);
Variant VarFromBoolean(bool value);

bool VarIsNull(const Variant& value);  // Null or Empty
bool VarIsString(const Variant& value);
bool VarIsNumeric(const Variant& value);

// Numbers by FloatToStr/IntToStr, dates by DateTimeToStr, booleans as
// "True"/"False", wide text converted to code page 874.
std::string VarToStr(const Variant& value);
double VarToFloat(const Variant& value);
// Real values are rounded half to even.
int64_t VarToInt64(const Variant& value);
// Text "True"/"False" (any case) or a number (non-zero is true).
bool VarToBool(const Variant& value);
TDateTime VarToDateTime(const Variant& value);

}  // namespace plat
