/*
 * Parses numbers strictly and writes them back as text. The Try functions do the work and report
 * failure by returning false with the output untouched; the StrTo functions wrap them and either
 * raise EConvertError or return a fallback. 32-bit parsing goes through the 64-bit parser and then
 * checks the range. Writing a double is left to Format.
 */
#include "platform/rtl/convert.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace plat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool TryStrToInt64(std::string_view text, int64_t& out) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  uint64_t magnitude = 0;
  // The digits are gathered unsigned, and the negative side reaches one further: 2^63 against 2^63
  // - 1.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int digit;
    if (std::isdigit(c)) {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(c)) {
      digit = std::toupper(c) - 'A' + 10;
    } else {
      // A blank after the digits ends up here too, so "12 " is refused although leading blanks are
      // skipped.
      return false;
    }
    // Tests before multiplying, so the magnitude cannot wrap. For 9223372036854775807 the last
    // step compares 922337203685477580 with (limit - 7) / 10, which is equal and passes; a final 8
    // gives a quotient one smaller and is refused.
    if (magnitude > (limit - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  // Negating while still unsigned lets a magnitude of 2^63 become INT64_MIN without signed
  // overflow.
  out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool TryStrToInt(std::string_view text, int32_t& out) {
  int64_t wide;
  if (!TryStrToInt64(text, wide) || wide < std::numeric_limits<int32_t>::min() ||
      wide > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  out = static_cast<int32_t>(wide);
  return true;
}

int64_t StrToInt64(std::string_view text) {
  int64_t out;
  if (!TryStrToInt64(text, out)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  }
  return out;
}

int32_t StrToInt(std::string_view text) {
  int32_t out;
  if (!TryStrToInt(text, out)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  }
  return out;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
  int32_t out;
  return TryStrToInt(text, out) ? out : fallback;
}

bool TryStrToFloat(std::string_view text, double& out) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  std::string_view s = text.substr(begin, end - begin);
  // Checked by hand so that hex and "inf"/"nan" forms never apply.
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // Digits on either side of the point are enough, so "7." and "-.25" pass while "." does not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != s.size()) return false;
  // std::from_chars accepts a leading "-" but not a "+". The digit check above ensures that s is
  // not empty here.
  if (s[0] == '+') s.remove_prefix(1);
  double value;
  auto [stop, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A value beyond the range of a double is refused rather than clamped.
  if (error != std::errc() || stop != s.data() + s.size()) return false;
  out = value;
  return true;
}

double StrToFloat(std::string_view text) {
  double out;
  if (!TryStrToFloat(text, out)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  }
  return out;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

// Without a precision "%g" keeps 15 significant digits, which turns 0.1 + 0.2 into "0.3".
std::string FloatToStr(double value) { return Format("%g", {value}); }

}  // namespace plat
