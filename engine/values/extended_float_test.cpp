#include "engine/values/extended_float.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace rz {
namespace {

using Image = std::array<uint8_t, kExtendedSize>;

Image ImageOf(long double value) {
  Image image{};
  LongDoubleToExtended(value, image.data());
  return image;
}

Image ImageOfDouble(double value) {
  Image image{};
  DoubleToExtended(value, image.data());
  return image;
}

constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ImageCase {
  double value;
  Image image;
};

// Byte images worked out by hand: significand with its integer bit in bytes
// 0-7, then the biased exponent (bias 16383) with the sign in bytes 8-9.
const ImageCase kImageCases[] = {
    {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
    {-2.5, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
    {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {-0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
    {0.1, {0, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
    // 2^1023 * (2 - 2^-52): exponent 1023 + 16383 = 0x43FE.
    {kMaxDouble, {0, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43}},
    // The smallest double denormal, 2^-1074: exponent 16383 - 1074 = 0x3BCD.
    {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}},
    {kInf, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
    {-kInf, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
};

TEST(ExtendedFloatTest, ByteImagesBothWays) {
  for (const ImageCase& c : kImageCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ImageOf(c.value), c.image);
    EXPECT_EQ(ImageOfDouble(c.value), c.image);
    EXPECT_EQ(ExtendedToDouble(c.image.data()), c.value);
    EXPECT_EQ(std::signbit(ExtendedToDouble(c.image.data())), std::signbit(c.value));
    EXPECT_EQ(ExtendedToLongDouble(c.image.data()), static_cast<long double>(c.value));
  }
}

TEST(ExtendedFloatTest, NaN) {
  const Image quiet_nan = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
  EXPECT_EQ(ImageOfDouble(std::numeric_limits<double>::quiet_NaN()), quiet_nan);
  EXPECT_TRUE(std::isnan(ExtendedToDouble(quiet_nan.data())));
  EXPECT_TRUE(std::isnan(ExtendedToLongDouble(quiet_nan.data())));
  // Any fraction bit under the maximum exponent is a NaN, the sign kept.
  const Image signalling = {1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF};
  EXPECT_TRUE(std::isnan(ExtendedToDouble(signalling.data())));
  EXPECT_TRUE(std::signbit(ExtendedToDouble(signalling.data())));
}

TEST(ExtendedFloatTest, NarrowingToDoubleRoundsToNearestEven) {
  struct Case {
    Image image;
    double expected;
  };
  const Case cases[] = {
      // 1 + 2^-53, half way: ties to the even 1.0.
      {{0, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0},
      // Just above half way rounds up.
      {{1, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0 + 0x1p-52},
      // 1 + 3 * 2^-53, half way with an odd last bit: up to 1 + 2^-51.
      {{0, 0x0C, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0 + 0x1p-51},
      // Significand all ones: the carry gives the next power of two.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F}, 2.0},
      // The largest extended is far beyond double.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}, kInf},
      // 1.5 * 2^-1074 becomes the double denormal 2 * 2^-1074 (tie, even).
      {{0, 0, 0, 0, 0, 0, 0, 0xC0, 0xCD, 0x3B}, 0x1p-1073},
      // Half of the smallest double denormal: tie, rounds to zero.
      {{0, 0, 0, 0, 0, 0, 0, 0x80, 0xCC, 0x3B}, 0.0},
      // Just above that half rounds up to the smallest denormal.
      {{1, 0, 0, 0, 0, 0, 0, 0x80, 0xCC, 0x3B}, 0x1p-1074},
      // An extended denormal is far below double's range.
      {{0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ExtendedToDouble(c.image.data()), c.expected);
  }
}

TEST(ExtendedFloatTest, ExtremesOfTheExtendedRangeRoundTrip) {
  const Image images[] = {
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F},  // largest
      {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00},                       // smallest normal
      {0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0x00},                       // a denormal
      {1, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80},                       // smallest denormal, negative
      {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0xFF, 0x34, 0x52},  // every significand bit used
  };
  for (const Image& image : images) {
    EXPECT_EQ(ImageOf(ExtendedToLongDouble(image.data())), image);
  }
  // A pseudo-denormal (exponent field 0 with the integer bit) is the
  // smallest normal in value.
  const Image pseudo_denormal = {0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0};
  EXPECT_EQ(ExtendedToLongDouble(pseudo_denormal.data()), ExtendedToLongDouble(images[1].data()));
}

TEST(ExtendedFloatTest, DoublesRoundTripExactly) {
  for (double value : {3.141592653589793, -1e-300, 123456789.125, 0x1p-1022, -kMaxDouble}) {
    EXPECT_EQ(ExtendedToDouble(ImageOfDouble(value).data()), value);
  }
}

}  // namespace
}  // namespace rz
