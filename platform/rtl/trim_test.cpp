#include "platform/rtl/trim.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(TrimTest, RemovesBlanksAndControlsAtTheEndsOnly) {
  EXPECT_EQ(Trim(" \t 42\r\n"), "42");
  EXPECT_EQ(Trim("  /  /    "), "/  /");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("\xca\xb4 "), "\xca\xb4");  // a code page 874 word stays whole
}

}  // namespace
}  // namespace plat
