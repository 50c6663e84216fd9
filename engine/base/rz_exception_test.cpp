/*
 * Pins down the exact message texts, including how short codes are padded and what remains of a
 * format that does not fit.
 */
#include "engine/base/rz_exception.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

TEST(ERZExceptionTest, CreatePadsCodeWithZeros) {
  ERZException e(30005, "Invalid pointer");
  EXPECT_EQ(e.Message(), "Invalid pointer - Native error: 30005");
  EXPECT_EQ(e.NativeError(), 30005);
  EXPECT_EQ(ERZException(2011, "").Message(), " - Native error: 02011");
}

TEST(ERZExceptionTest, CreateFmtPadsCodeWithBlanks) {
  ERZException e = ERZException::CreateFmt(2011, "Bad token %s at line %d", {"x", 3});
  // Of the two blanks before 2011, one belongs to the text and one pads the code to five places.
  EXPECT_EQ(e.Message(), "Bad token x at line 3 - Native error:  2011");
  EXPECT_EQ(e.NativeError(), 2011);
}

TEST(ERZExceptionTest, CreateFmtKeepsFormatWhenArgumentsDoNotFit) {
  // One argument for two places: not even the first %d is filled in.
  ERZException missing = ERZException::CreateFmt(10394, "bit %d of %d", {5});
  EXPECT_EQ(missing.Message(), "bit %d of %d Arguments are invalid! - Native error: 10394");
  EXPECT_EQ(missing.NativeError(), 10394);
  ERZException wrong_type = ERZException::CreateFmt(10104, "FileName = %s", {7});
  EXPECT_EQ(wrong_type.Message(), "FileName = %s Arguments are invalid! - Native error: 10104");
}

}  // namespace
}  // namespace rz
