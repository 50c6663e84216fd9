#include "engine/crypto/crypto_utils.h"

#include <gtest/gtest.h>

#include "engine/crypto/cipher_des.h"
#include "engine/crypto/hash_ripemd.h"

namespace rz {
namespace {

TEST(CryptoUtilsTest, ByteRoutines) {
  uint8_t a[3] = {0x0F, 0xF0, 0x55};
  const uint8_t b[3] = {0xFF, 0xFF, 0x55};
  XorBytes(a, b, 3, a);
  EXPECT_EQ(a[0], 0xF0);
  EXPECT_EQ(a[1], 0x0F);
  EXPECT_EQ(a[2], 0x00);
  EXPECT_EQ(CompareBytes(b, b, 3), 0);
  EXPECT_EQ(CompareBytes(a, b, 3), 0xF0 - 0xFF);  // unsigned bytes
  EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
  const uint32_t words[2] = {0x01020304u, 0xA0B0C0D0u};
  uint32_t swapped[2];
  SwapBytes32Array(words, swapped, 2);
  EXPECT_EQ(swapped[0], 0x04030201u);
  EXPECT_EQ(swapped[1], 0xD0C0B0A0u);
}

// Each byte is xored into the seed's low byte, the seed stepped by
// seed * 134775813 + 1, and the byte becomes the new seed's top byte.
TEST(CryptoUtilsTest, RandomXorFillFollowsItsGenerator) {
  uint8_t buffer[4] = {1, 2, 3, 4};
  EXPECT_EQ(RandomXorFill(0x12345678u, buffer, 4), 0x09C48510u);
  EXPECT_EQ(buffer[0], 0xD3);
  EXPECT_EQ(buffer[1], 0x3E);
  EXPECT_EQ(buffer[2], 0x90);
  EXPECT_EQ(buffer[3], 0x09);
}

TEST(CryptoUtilsTest, IsInstanceOfFollowsTheClassTree) {
  TCipher_3TDES lanes;
  const TProtection* protection = &lanes;
  EXPECT_TRUE((IsInstanceOf<TCipher_1DES>(protection)));
  EXPECT_TRUE((IsInstanceOf<TCipher_3TDES>(protection)));
  EXPECT_FALSE((IsInstanceOf<THash>(protection)));
  EXPECT_FALSE((IsInstanceOf<TCipher>(static_cast<const TProtection*>(nullptr))));
}

}  // namespace
}  // namespace rz
