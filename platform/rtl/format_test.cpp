/*
 * Checks the texts Format produces and the mismatches it raises EConvertError for, then the limits
 * at which the checked arithmetic helpers raise EIntOverflow.
 */
#include "platform/rtl/format.h"

#include <gtest/gtest.h>

#include "platform/rtl/checked_math.h"
#include "platform/rtl/exception.h"

namespace plat {
namespace {

TEST(FormatTest, FormatsEachKindOfArgument) {
  struct Case {
    std::string format;
    // The list does not own its elements. Their arrays live as long as `cases` because the rows
    // are initialised in its declaration, so a row must not be copied to outlive it.
    std::initializer_list<FormatArg> args;
    std::string expected;
  };
  // The argument's own width decides the hexadecimal digits: -1 gives eight as int32_t and sixteen
  // as int64_t. A "*" takes its width from the arguments first, so {4, 7} prints 7 in four
  // columns.
  const Case cases[] = {
      {"Position = %d, Size = %d",
       {int32_t{5}, int64_t{1} << 40},
       "Position = 5, Size = 1099511627776"},
      {"%.5d", {2011}, "02011"},
      {"%5d", {2011}, " 2011"},
      {"%.5d", {-12}, "-00012"},
      {"%-5d|", {42}, "42   |"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%x", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
      {"%u", {-1}, "4294967295"},
      {"FileName = %s, Mode = %d", {"a.dat", 2}, "FileName = a.dat, Mode = 2"},
      {"%.2s", {"abcdef"}, "ab"},
      {"%1:s %0:s", {"a", "b"}, "b a"},
      {"%*d", {4, 7}, "   7"},
      {"%f", {1.005}, "1.00"},
      {"%.3f", {-2.5}, "-2.500"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%n", {-999.0}, "-999.00"},
      {"%e", {1.5}, "1.50000000000000E+000"},
      {"%.3e", {-12345.0}, "-1.23E+004"},
      {"%g", {1.5}, "1.5"},
      {"%g", {1e20}, "1E20"},
      {"%g", {0.0001}, "0.0001"},
      {"%g", {1e-10}, "1E-10"},
      {"100%%", {}, "100%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
  }
}

TEST(FormatTest, MismatchOrMissingArgumentRaises) {
  // The braces select the overload taking an initializer_list, which finds errors at run time;
  // plain arguments would select the one that checks the format when compiling.
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%s", {5}), EConvertError);
  EXPECT_THROW(Format("%f", {5}), EConvertError);
  EXPECT_THROW(Format("%d %d", {5}), EConvertError);
  EXPECT_THROW(Format("%", {5}), EConvertError);
  EXPECT_THROW(Format("%q", {5}), EConvertError);
  // Indexes count from 0, so this asks for a fourth argument where one is given.
  EXPECT_THROW(Format("%3:d", {5}), EConvertError);
}

TEST(CheckedMathTest, RaisesOnOverflowOnly) {
  EXPECT_EQ(CheckedAdd<int32_t>(2147483646, 1), 2147483647);
  EXPECT_THROW(CheckedAdd<int32_t>(2147483647, 1), EIntOverflow);
  // Written as a subtraction because 2147483648 does not fit in a 32-bit int.
  EXPECT_THROW(CheckedSub<int32_t>(-2147483647 - 1, 1), EIntOverflow);
  // The product is 2^63, one more than int64_t can hold.
  EXPECT_THROW(CheckedMul<int64_t>(int64_t{1} << 62, 2), EIntOverflow);
  EXPECT_EQ(CheckedCast<int32_t>(int64_t{-5}), -5);
  EXPECT_THROW(CheckedCast<int32_t>(int64_t{1} << 31), EIntOverflow);
}

}  // namespace
}  // namespace plat
