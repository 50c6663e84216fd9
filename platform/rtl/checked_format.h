#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace plat {

// What Format makes of an argument of a given type.
enum class FormatKind { kInteger, kFloat, kText };

template <typename T>
constexpr FormatKind FormatKindOf() {
  using Plain = std::remove_cvref_t<std::decay_t<T>>;
  if constexpr (std::floating_point<Plain>) {
    return FormatKind::kFloat;
  } else if constexpr (std::integral<Plain>) {
    return FormatKind::kInteger;
  } else {
    return FormatKind::kText;
  }
}

// Whether Format(format, args) formats arguments of the given kinds without
// raising: every specifier well-formed, every argument it takes present and
// of its kind ("*" takes an integer). The grammar is Format's.
constexpr bool FormatFits(std::string_view format, const FormatKind* kinds, size_t count) {
  size_t next = 0;
  auto take = [&](FormatKind kind) { return next < count && kinds[next++] == kind; };
  auto digits = [&](size_t& i) {
    const size_t start = i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    return i > start;
  };
  // A number or "*"; false for a "*" without an integer argument.
  auto number = [&](size_t& i, bool& found) {
    found = i < format.size() && format[i] == '*';
    if (found) {
      ++i;
      return take(FormatKind::kInteger);
    }
    found = digits(i);
    return true;
  };
  for (size_t i = 0; i < format.size();) {
    if (format[i++] != '%') continue;
    if (i < format.size() && format[i] == '%') {
      ++i;
      continue;
    }
    bool found = false;
    const size_t index_start = i;
    if (digits(i) && i < format.size() && format[i] == ':') {
      std::string_view index = format.substr(index_start, i - index_start);
      next = 0;
      for (char c : index) next = next * 10 + static_cast<size_t>(c - '0');
      ++i;
    } else {
      i = index_start;
    }
    if (!number(i, found)) return false;
    if (!found && i < format.size() && format[i] == '-') {
      ++i;
      if (!number(i, found)) return false;
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (!number(i, found) || !found) return false;
    }
    if (i >= format.size()) return false;
    switch (format[i++] | 0x20) {
      case 'd':
      case 'u':
      case 'x':
        if (!take(FormatKind::kInteger)) return false;
        break;
      case 's':
        if (!take(FormatKind::kText)) return false;
        break;
      case 'f':
      case 'e':
      case 'g':
      case 'n':
        if (!take(FormatKind::kFloat)) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

// A format text checked against the types of its arguments when the
// program is compiled: a format that Format would refuse for them does not
// compile.
template <typename... Args>
class CheckedFormat {
 public:
  template <size_t N>
  consteval CheckedFormat(const char (&text)[N]) : text_(text, N - 1) {
    constexpr FormatKind kKinds[] = {FormatKindOf<Args>()..., FormatKind::kText};
    if (!FormatFits(text_, kKinds, sizeof...(Args))) {
      // Not a constant expression: the compiler names the call.
      FormatDoesNotFitItsArguments();
    }
  }

  std::string_view Text() const { return text_; }

 private:
  static void FormatDoesNotFitItsArguments() {}

  std::string_view text_;
};

}  // namespace plat
