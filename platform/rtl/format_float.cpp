#include "platform/rtl/format_float.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/rtl/convert.h"

namespace plat {
namespace {

constexpr int kSignificantDigits = 15;

// One piece of a picture: a placeholder ('0', '#'), a decimal point ('.'),
// a thousands mark (','), or literal text ('L').
struct Token {
  char kind;
  std::string_view text;
};
using Section = std::vector<Token>;

// Splits the picture into its sections; ";" inside quotes is literal text.
std::vector<Section> Sections(std::string_view picture) {
  std::vector<Section> sections(1);
  size_t i = 0;
  while (i < picture.size()) {
    char c = picture[i];
    if (c == '\'' || c == '"') {
      size_t close = picture.find(c, i + 1);
      size_t end = close == std::string_view::npos ? picture.size() : close;
      sections.back().push_back({'L', picture.substr(i + 1, end - i - 1)});
      i = end == picture.size() ? end : end + 1;
      continue;
    }
    if (c == ';') {
      sections.emplace_back();
    } else {
      bool special = c == '0' || c == '#' || c == '.' || c == ',';
      sections.back().push_back({special ? c : 'L', picture.substr(i, 1)});
    }
    ++i;
  }
  return sections;
}

struct Layout {
  int int_places = 0;       // placeholders before the decimal point
  int min_int_digits = 0;   // from the first "0" up to the decimal point
  int frac_places = 0;      // placeholders after the decimal point
  int min_frac_digits = 0;  // up to the last "0" after the decimal point
  bool thousands = false;
};

Layout Analyse(const Section& section) {
  Layout layout;
  bool after_point = false;
  int first_zero = -1;
  for (const Token& token : section) {
    if (token.kind == '.') {
      after_point = true;
    } else if (token.kind == ',') {
      layout.thousands = true;
    } else if (token.kind == '0' || token.kind == '#') {
      if (after_point) {
        ++layout.frac_places;
        if (token.kind == '0') layout.min_frac_digits = layout.frac_places;
      } else {
        if (token.kind == '0' && first_zero < 0) first_zero = layout.int_places;
        ++layout.int_places;
      }
    }
  }
  if (first_zero >= 0) layout.min_int_digits = layout.int_places - first_zero;
  return layout;
}

// A magnitude rounded to a number of decimals: integer digits without
// leading zeros and exactly that many fraction digits.
struct Rounded {
  std::string int_digits;
  std::string frac_digits;

  bool IsZero() const {
    return int_digits.empty() && frac_digits.find_first_not_of('0') == std::string::npos;
  }
};

// Rounds on the decimal digits rather than the binary value, so that a
// typed amount such as 1.005 rounds the way it reads.
Rounded RoundMagnitude(double magnitude, int decimals) {
  if (magnitude == 0) return {"", std::string(decimals, '0')};
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                              kSignificantDigits - 1);
  std::string_view text(buf, result.ptr - buf);
  size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;  // digits before the point
  if (point < 0) {
    digits.insert(0, -point, '0');
    point = 0;
  }
  size_t keep = static_cast<size_t>(point + decimals);
  if (keep < digits.size()) {
    bool round_up = digits[keep] >= '5';
    digits.resize(keep);
    for (size_t i = keep; round_up && i > 0; --i) {
      round_up = digits[i - 1] == '9';
      digits[i - 1] = round_up ? '0' : static_cast<char>(digits[i - 1] + 1);
    }
    if (round_up) {
      digits.insert(0, 1, '1');
      ++point;
    }
  } else {
    digits.append(keep - digits.size(), '0');
  }
  std::string int_digits = digits.substr(0, point);
  int_digits.erase(0, int_digits.find_first_not_of('0'));
  return {int_digits, digits.substr(point)};
}

std::string Render(const Section& section, const Layout& layout, const Rounded& value) {
  std::string int_digits = value.int_digits;
  if (static_cast<int>(int_digits.size()) < layout.min_int_digits) {
    int_digits.insert(0, layout.min_int_digits - int_digits.size(), '0');
  }
  std::string frac_digits = value.frac_digits;
  while (static_cast<int>(frac_digits.size()) > layout.min_frac_digits &&
         frac_digits.back() == '0') {
    frac_digits.pop_back();
  }
  const int digit_count = static_cast<int>(int_digits.size());
  std::string out;
  // Appends the integer digits that stand at positions from the right down to `lowest`.
  int next_digit = 0;
  auto emit_int_digits_down_to = [&](int lowest) {
    for (; next_digit < digit_count && digit_count - 1 - next_digit >= lowest; ++next_digit) {
      out += int_digits[next_digit];
      int position = digit_count - 1 - next_digit;
      if (layout.thousands && position > 0 && position % 3 == 0) out += ',';
    }
  };
  bool after_point = false;
  int int_seen = 0;
  size_t frac_seen = 0;
  for (const Token& token : section) {
    switch (token.kind) {
      case '0':
      case '#':
        if (after_point) {
          if (frac_seen < frac_digits.size()) out += frac_digits[frac_seen++];
        } else {
          // The first placeholder also takes every digit left of the picture.
          emit_int_digits_down_to(layout.int_places - ++int_seen);
        }
        break;
      case '.':
        if (after_point) {
          out += token.text;
          break;
        }
        after_point = true;
        emit_int_digits_down_to(0);
        if (!frac_digits.empty()) out += '.';
        break;
      case ',':
        break;
      default:
        out += token.text;
    }
  }
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view picture, double value) {
  if (picture.empty()) return FloatToStr(value);
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  std::vector<Section> sections = Sections(picture);
  auto has_section = [&](size_t i) { return i < sections.size() && !sections[i].empty(); };
  bool negative = value < 0;
  size_t index = negative && has_section(1) ? 1 : 0;
  Layout layout = Analyse(sections[index]);
  Rounded rounded = RoundMagnitude(std::fabs(value), layout.frac_places);
  if (rounded.IsZero()) {
    negative = false;
    index = has_section(2) ? 2 : 0;
    layout = Analyse(sections[index]);
    rounded = RoundMagnitude(0, layout.frac_places);
  }
  std::string sign = negative && index == 0 ? "-" : "";
  return sign + Render(sections[index], layout, rounded);
}

}  // namespace plat
