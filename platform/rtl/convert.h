#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Number <-> text conversions. They never depend on a process-wide locale:
// the decimal separator is always ".".
namespace plat {

// Leading blanks, a sign, decimal digits, or hex after "$" or "0x".
// Raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& out);
bool TryStrToInt64(std::string_view text, int64_t& out);
int32_t StrToIntDef(std::string_view text, int32_t fallback);

// Blanks at both ends, a sign, digits with at most one ".", an optional
// exponent. Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view text);
bool TryStrToFloat(std::string_view text, double& out);

std::string IntToStr(int64_t value);
// The shortest text with 15 significant digits ("1.5", "1E20").
std::string FloatToStr(double value);

}  // namespace plat
