// The compile-time check of a format against its arguments' types agrees
// with Format itself, which formats the same arguments at run time.

#include "platform/rtl/checked_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace plat {
namespace {

constexpr FormatKind kInt = FormatKind::kInteger;
constexpr FormatKind kText = FormatKind::kText;
constexpr FormatKind kFloat = FormatKind::kFloat;

// One value stands for each kind. The integer is an int32_t because a "*" width or precision
// accepts only that type, so an int64_t sample would make "%*d" fail. Text leaves the switch and
// returns below it, which also gives the function a result after the switch.
FormatArg SampleOf(FormatKind kind) {
  switch (kind) {
    case FormatKind::kInteger:
      return int32_t{7};
    case FormatKind::kFloat:
      return 1.5;
    case FormatKind::kText:
      break;
  }
  return "text";
}

// Format with one sample argument of each kind, as far as there are kinds.
bool FormatTakes(std::string_view format, const std::vector<FormatKind>& kinds) {
  std::vector<FormatArg> args;
  for (FormatKind kind : kinds) args.push_back(SampleOf(kind));
  try {
    // Format takes an initializer_list, whose length is fixed where the call is written, so each
    // argument count needs its own call. Three is the most that gets through: a fourth kind in a
    // case would be dropped here but still passed to FormatFits.
    switch (args.size()) {
      case 0:
        Format(format, {});
        break;
      case 1:
        Format(format, {args[0]});
        break;
      case 2:
        Format(format, {args[0], args[1]});
        break;
      default:
        Format(format, {args[0], args[1], args[2]});
        break;
    }
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// The cases hold no expected result; they only require both sides to agree. Format refuses "Cannot
// Read % bytes" because it reads the blank after "%" as the type letter, and "%*d" with a text
// first because "*" needs an integer.
TEST(CheckedFormatTest, AgreesWithFormatOnEveryKindOfSpecifier) {
  const struct {
    const char* format;
    std::vector<FormatKind> kinds;
  } kCases[] = {
      {"no specifier", {}},
      {"100%% done", {}},
      {"%d of %d", {kInt, kInt}},
      {"%d of %d", {kInt}},  // an argument short
      {"Cannot Read % bytes. FileSize=%d. ReadSize=%d, Count=%d", {kInt, kInt, kInt}},
      {"FileSize=%d. ReadSize=%d, Count=%d", {kInt, kInt, kInt}},
      {"Table '%s'", {kText}},
      {"Table '%s'", {kInt}},
      {"%d records", {kText}},
      {"%.2f baht", {kFloat}},
      {"%n", {kInt}},
      {"%5d|%-8s|%x", {kInt, kText, kInt}},
      {"%*d", {kInt, kInt}},
      {"%*d", {kText, kInt}},
      {"%1:s %0:d", {kInt, kText}},
      {"%1:s %0:d", {kText, kInt}},
      {"%.3s", {kText}},
      {"%.s", {kText}},
      {"ends with %", {}},
      {"%q", {kInt}},
      {"%U %X %S", {kInt, kInt, kText}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatFits(c.format, c.kinds.data(), c.kinds.size()), FormatTakes(c.format, c.kinds));
  }
}

TEST(CheckedFormatTest, ArgumentTypesHaveTheKindsFormatGivesThem) {
  static_assert(FormatKindOf<int32_t>() == kInt);
  static_assert(FormatKindOf<const int64_t&>() == kInt);
  static_assert(FormatKindOf<uint32_t>() == kInt);
  static_assert(FormatKindOf<double>() == kFloat);
  static_assert(FormatKindOf<std::string>() == kText);
  // A string literal reaches a template as a reference to a char array, so that form must count as
  // text too.
  static_assert(FormatKindOf<const char (&)[4]>() == kText);
  static_assert(FormatKindOf<std::string_view>() == kText);
  EXPECT_EQ(Format("%s has %d at %.1f", std::string("shelf"), 3, 2.5), "shelf has 3 at 2.5");
}

}  // namespace
}  // namespace plat
