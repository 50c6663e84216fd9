/*
 * Expands a format string with typed arguments. Format makes a Formatter for each call; its Run
 * copies plain text and hands each "%" to Specifier, which parses a Directive, converts the next
 * argument and pads the result. The position in the arguments is shared state: "*" widths and
 * precisions and the value itself take from it in order, and an index prefix moves it. A format
 * that does not fit its arguments ends in Invalid, which raises EConvertError.
 */
#include "platform/rtl/format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/rtl/exception.h"

namespace plat {
namespace {

// One parsed specifier. A missing width or precision differs from 0, since the conversions have
// defaults of their own.
struct Directive {
  bool left_align = false;
  std::optional<int> width;
  std::optional<int> precision;
  char type = 0;
};

[[noreturn]] void Invalid(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

class Formatter {
 public:
  Formatter(std::string_view format, std::initializer_list<FormatArg> args)
      : format_(format), args_(args) {}

  std::string Run() {
    std::string out;
    size_t i = 0;
    while (i < format_.size()) {
      char c = format_[i++];
      if (c != '%') {
        out += c;
        continue;
      }
      // A "%" at the very end of the format does not match here and goes on to Specifier, which
      // refuses it.
      if (i < format_.size() && format_[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      i = Specifier(i, out);
    }
    return out;
  }

 private:
  // Parses one specifier starting after its "%" and appends its text.
  size_t Specifier(size_t i, std::string& out) {
    Directive directive;
    // The first number may be an argument index or a width; only a ":" after it tells which.
    // "%1:s" selects argument 1, while "%5d" sets a width of 5.
    std::optional<int> number = Number(i);
    if (i < format_.size() && format_[i] == ':') {
      if (!number) Invalid(format_);
      // Moves the position for good: after "%1:s" a plain specifier takes argument 2. An index
      // past the end is caught by NextArg.
      next_arg_ = static_cast<size_t>(*number);
      ++i;
      number = Number(i);
    }
    if (!number && i < format_.size() && format_[i] == '-') {
      directive.left_align = true;
      ++i;
      number = Number(i);
    }
    // A "*" can supply a negative width, which Pad treats as no padding.
    directive.width = number;
    if (i < format_.size() && format_[i] == '.') {
      ++i;
      directive.precision = Number(i);
      // A point must be followed by a number or "*", so "%.s" is refused.
      if (!directive.precision) Invalid(format_);
    }
    if (i >= format_.size()) Invalid(format_);
    // The case of the type letter is ignored, so "%X" and "%x" give the same upper-case digits.
    directive.type = static_cast<char>(std::tolower(static_cast<unsigned char>(format_[i++])));
    // The value is taken after any "*", so "%*d" with 5 and 7 uses 5 as the width and gives four
    // blanks and "7".
    out += Pad(Convert(directive, NextArg()), directive);
    return i;
  }

  // Reads a decimal number or "*" (taken from the arguments) at i.
  std::optional<int> Number(size_t& i) {
    if (i < format_.size() && format_[i] == '*') {
      ++i;
      const FormatArg& arg = NextArg();
      if (auto* v = std::get_if<int32_t>(&arg.Value())) return *v;
      Invalid(format_);
    }
    if (i >= format_.size() || !std::isdigit(static_cast<unsigned char>(format_[i]))) {
      return std::nullopt;
    }
    int64_t n = 0;
    while (i < format_.size() && std::isdigit(static_cast<unsigned char>(format_[i]))) {
      n = n * 10 + (format_[i++] - '0');
      // Checked at each digit, so a long run of digits stops well before n could overflow; 100000
      // itself still passes.
      if (n > 100000) Invalid(format_);
    }
    return static_cast<int>(n);
  }

  const FormatArg& NextArg() {
    if (next_arg_ >= args_.size()) Invalid(format_);
    return args_.begin()[next_arg_++];
  }

  std::string Convert(const Directive& directive, const FormatArg& arg) {
    const auto& v = arg.Value();
    switch (directive.type) {
      case 'd':
      case 'u':
      case 'x':
        // The argument's own size is passed on because value is widened to 64 bits: -1 as "%x"
        // gives 8 F digits for an int32_t and 16 for an int64_t.
        if (std::holds_alternative<int32_t>(v)) return Integer(directive, std::get<int32_t>(v), 32);
        if (std::holds_alternative<int64_t>(v)) return Integer(directive, std::get<int64_t>(v), 64);
        break;
      case 's':
        if (auto* s = std::get_if<std::string>(&v)) {
          // For text the precision is a maximum length: "%.3s" cuts "shelf" to "she".
          if (directive.precision && *directive.precision < static_cast<int>(s->size())) {
            return s->substr(0, *directive.precision);
          }
          return *s;
        }
        break;
      case 'f':
      case 'e':
      case 'g':
      case 'n':
        if (auto* d = std::get_if<double>(&v)) return Float(directive, *d);
        break;
    }
    // Reached by an unknown letter and by an argument of the wrong type; an integer is not turned
    // into a double for "%f", nor the reverse.
    Invalid(format_);
  }

  static std::string Integer(const Directive& directive, int64_t value, int bits) {
    std::string digits;
    bool negative = false;
    if (directive.type == 'x') {
      uint64_t u = static_cast<uint64_t>(value);
      // Drops the sign bits that widening a negative int32_t added.
      if (bits == 32) u &= 0xFFFFFFFFu;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(u));
      digits = buf;
    } else if (directive.type == 'u' && value < 0) {
      uint64_t u = static_cast<uint64_t>(value);
      if (bits == 32) u &= 0xFFFFFFFFu;
      digits = std::to_string(u);
    } else {
      negative = value < 0;
      // Negated as unsigned so that INT64_MIN, whose magnitude does not fit int64_t, comes out
      // right.
      uint64_t magnitude =
          negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
      digits = std::to_string(magnitude);
    }
    // Pads the digits before the sign is added, so -5 with "%.3d" gives "-005".
    if (directive.precision && static_cast<int>(digits.size()) < *directive.precision) {
      digits.insert(0, *directive.precision - digits.size(), '0');
    }
    return negative ? "-" + digits : digits;
  }

  static std::string Float(const Directive& directive, double value) {
    // Handled before the numeric forms, whose digit grouping and exponent parsing expect real
    // digits. Width padding still applies to these words.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    switch (directive.type) {
      case 'f':
        return Fixed(value, std::min(directive.precision.value_or(2), 18));
      case 'n':
        return GroupThousands(Fixed(value, std::min(directive.precision.value_or(2), 18)));
      case 'e':
        return Scientific(value, std::clamp(directive.precision.value_or(15), 1, 18));
      default:
        return General(value, std::clamp(directive.precision.value_or(15), 1, 18));
    }
  }

  // "d.dddE+ddd": precision counts all significant digits, the exponent has
  // a sign and at least three digits.
  static std::string Scientific(double value, int precision) {
    // One significant digit stands before the point, so precision - 1 go after it: 1.5 with
    // precision 3 gives "1.50e+00" and then "1.50E+000".
    std::string s = ToChars(value, std::chars_format::scientific, precision - 1);
    size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    int exponent = std::stoi(s.substr(e + 1));
    char exp_buf[16];
    std::snprintf(exp_buf, sizeof exp_buf, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return mantissa + exp_buf;
  }

  // The shortest form with the given significant digits; scientific form
  // ("1E20", "1E-10") only when the fixed form would not show them.
  static std::string General(double value, int precision) {
    // Also writes negative zero without a sign.
    if (value == 0) return "0";
    std::string s = ToChars(value, std::chars_format::scientific, precision - 1);
    size_t e = s.find('e');
    // Taken from the rounded text, so a carry is included: 9.96 at two digits is "1.0e+01", with
    // exponent 1 and not 0.
    int exponent = std::stoi(s.substr(e + 1));
    std::string mantissa = s.substr(0, e);
    // At 15 digits 1e20 has exponent 20 and takes this way: "1.00000000000000" is trimmed to "1"
    // and gives "1E20".
    if (exponent < -5 || exponent >= precision) {
      if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
      }
      return mantissa + "E" + std::to_string(exponent);
    }
    // Chooses the decimals so that the significant digits add up to precision: 1234.5 has exponent
    // 3, so 15 digits leave 11 decimals.
    std::string f = Fixed(value, std::max(precision - 1 - exponent, 0));
    // Zeros may go only after a point; without this test "100" would shrink to "1".
    if (f.find('.') != std::string::npos) {
      while (f.back() == '0') f.pop_back();
      if (f.back() == '.') f.pop_back();
    }
    return f;
  }

  // Locale-independent: the decimal separator is always ".".
  static std::string ToChars(double value, std::chars_format form, int precision) {
    // Large enough for the longest fixed form: a sign, 309 digits, the point and 18 decimals.
    char buf[400];
    auto result = std::to_chars(buf, buf + sizeof buf, value, form, precision);
    return std::string(buf, result.ptr);
  }

  static std::string Fixed(double value, int decimals) {
    return ToChars(value, std::chars_format::fixed, decimals);
  }

  static std::string GroupThousands(const std::string& fixed) {
    size_t start = fixed[0] == '-' ? 1 : 0;
    size_t dot = fixed.find('.');
    size_t int_end = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    for (size_t i = start; i < int_end; ++i) {
      out += fixed[i];
      // Counts the integer digits still to come, so 1234567.89 gets a comma with 6 and with 3
      // left: "1,234,567.89". The last digit has 0 left and gets none.
      size_t left = int_end - i - 1;
      if (left > 0 && left % 3 == 0) out += ',';
    }
    return out + fixed.substr(int_end);
  }

  static std::string Pad(std::string text, const Directive& directive) {
    // The width is a minimum; longer text is never cut.
    if (!directive.width || static_cast<int>(text.size()) >= *directive.width) return text;
    std::string fill(*directive.width - text.size(), ' ');
    return directive.left_align ? text + fill : fill + text;
  }

  std::string_view format_;
  // Does not own the arguments: their array lives until the caller's full expression ends, so a
  // Formatter must not outlast the Format call.
  std::initializer_list<FormatArg> args_;
  size_t next_arg_ = 0;
};

}  // namespace

std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  return Formatter(format, args).Run();
}

}  // namespace plat
