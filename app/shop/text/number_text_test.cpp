/*
 * Checks that padding works on the trimmed text and that a box appears exactly when validation
 * fails.
 */
#include "app/shop/text/number_text.h"

#include <gtest/gtest.h>

#include "platform/dialogs/headless_dialogs.h"

namespace app {
namespace {

TEST(NumberTextTest, ZeroPad) {
  EXPECT_EQ(ZeroPad("42", 6), "000042");
  // Blanks go before the length is counted, so four zeros are added here and not two.
  EXPECT_EQ(ZeroPad(" 42 ", 6), "000042");
  EXPECT_EQ(ZeroPad("123456", 6), "123456");
  EXPECT_EQ(ZeroPad("1234567", 6), "1234567");
  EXPECT_EQ(ZeroPad("   ", 6), "");
  EXPECT_EQ(ZeroPad("7", 0), "7");
}

TEST(NumberTextTest, IsValidNumberSaysWhenItIsNot) {
  // "ตัวเลข...ไม่ถูกต้อง "
  const std::vector<std::string> kNotANumber = {
      "\xb5\xd1\xc7\xe0\xc5\xa2...\xe4\xc1\xe8\xb6\xd9\xa1\xb5\xe9\xcd\xa7 "};
  for (const char* number : {"12.5", " 3 ", "-0.25", "1e3"}) {
    // New dialogs for each number keep one pass's boxes out of the next check.
    plat::HeadlessDialogs box;
    EXPECT_TRUE(IsValidNumber(number)) << number;
    EXPECT_TRUE(box.Texts().empty()) << number;
  }
  for (const char* text : {"", "abc", "1,5", "12b"}) {
    plat::HeadlessDialogs box;
    EXPECT_FALSE(IsValidNumber(text)) << text;
    EXPECT_EQ(box.Texts(), kNotANumber) << text;
  }
}

}  // namespace
}  // namespace app
