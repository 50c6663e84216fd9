#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/rtl/checked_format.h"

namespace plat {

// One typed argument of Format. Only the four kinds a format may take exist,
// so a mismatch between a specifier and its argument is found when formatting,
// never by reading the wrong bytes.
class FormatArg {
 public:
  FormatArg(int32_t v) : value_(v) {}
  FormatArg(uint32_t v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(int64_t v) : value_(v) {}
  FormatArg(double v) : value_(v) {}
  FormatArg(const char* v) : value_(std::string(v)) {}
  FormatArg(std::string_view v) : value_(std::string(v)) {}
  FormatArg(const std::string& v) : value_(v) {}

  const std::variant<int32_t, int64_t, std::string, double>& Value() const { return value_; }

 private:
  std::variant<int32_t, int64_t, std::string, double> value_;
};

// Formats like the run-time library's Format: "%" [index ":"] ["-"] [width]
// ["." precision] type, with types d u x s f e g n and "%%"; width and
// precision may be "*". The decimal separator is always ".". A specifier that
// does not fit its argument, or a missing argument, raises EConvertError.
std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

// Format with a format text known when compiling, checked then against the
// arguments' types (checked_format.h).
template <typename... Args>
std::string Format(CheckedFormat<std::type_identity_t<Args>...> format, const Args&... args) {
  return Format(format.Text(), {FormatArg(args)...});
}

}  // namespace plat
