/*
 * Runs FormatFloat over one table of pictures, values and expected texts, covering padding,
 * grouping, dropped decimals, rounding and the choice of section.
 */
#include "platform/rtl/format_float.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(FormatFloatTest, Pictures) {
  struct Case {
    const char* picture;
    double value;
    const char* expected;
  };
  // With "#,##0" no decimals are kept, so 999.5 carries through its three nines to 1000 and is
  // then grouped. A value of -7 with an empty second section falls back to the first and keeps its
  // minus, while 0.001 rounds to zero first and so takes the third section.
  const Case kCases[] = {
      {"000000000.00", 1250.75, "000001250.75"},
      {"000000000.00", 0, "000000000.00"},
      {"000000000.00", 999999999.99, "999999999.99"},
      {"000000000.00", 1234567890.5, "1234567890.50"},  // extra digits are not cut
      {"000000000.00", -5, "-000000005.00"},
      {"##,###,##0.00", 1234567.891, "1,234,567.89"},
      {"##,###,##0.00", 0.5, "0.50"},
      {"##,###,##0.00", 12345678901.0, "12,345,678,901.00"},
      {"##,###,##0.00", -1000, "-1,000.00"},
      {"#,##0", 999.5, "1,000"},
      {"0.##", 1, "1"},
      {"0.##", 1.5, "1.5"},
      {"#.00", 0.25, ".25"},
      {".00", 12.5, "12.50"},
      {"0", 0.5, "1"},
      {"0", 0.49, "0"},
      {"0.0000", 0.00125, "0.0013"},
      // Rounding follows the decimal digits: these lie just below the half in binary.
      {"0.00", 1.005, "1.01"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 0.995, "1.00"},
      {"0.00", -0.004, "0.00"},  // no "-0.00"
      {"\"Baht \"0.00' only;'", 3, "Baht 3.00 only;"},
      {"0.00;(0.00)", -2.5, "(2.50)"},
      {"0.00;(0.00);\"nil\"", 0.001, "nil"},
      {"0.00;;\"nil\"", -7, "-7.00"},
      {"", 2.5, "2.5"},
  };
  for (const Case& c : kCases) {
    // The rows share one assertion, so the picture and value are printed to tell which one failed.
    EXPECT_EQ(FormatFloat(c.picture, c.value), c.expected) << c.picture << " " << c.value;
  }
}

}  // namespace
}  // namespace plat
