#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/crypto/cipher_blowfish.h"
#include "engine/crypto/cipher_des.h"
#include "engine/crypto/cipher_rijndael.h"
#include "engine/crypto/cipher_square.h"
#include "engine/crypto/cipher_twofish.h"
#include "engine/crypto/test_hex.h"

namespace rz {
namespace {

struct BlockVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Encrypts and decrypts one block of each vector under a key set with Init.
template <class C>
void CheckVectors(std::initializer_list<BlockVector> vectors) {
  C cipher;
  for (const BlockVector& v : vectors) {
    SCOPED_TRACE(v.key);
    const std::vector<uint8_t> key = FromHex(v.key);
    cipher.Init(key.data(), int32_t(key.size()), nullptr);
    std::vector<uint8_t> block = FromHex(v.plain);
    ASSERT_EQ(int32_t(block.size()), cipher.BlockSize());
    cipher.EncryptBlock(block.data());
    EXPECT_EQ(ToHex(block), v.cipher);
    cipher.DecryptBlock(block.data());
    EXPECT_EQ(ToHex(block), v.plain);
  }
}

// FIPS-197 appendix C.
TEST(CipherVectorsTest, Rijndael) {
  CheckVectors<TCipher_Rijndael>({
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
  });
}

// The Square paper's test vector.
TEST(CipherVectorsTest, Square) {
  CheckVectors<TCipher_Square>({
      {"000102030405060708090a0b0c0d0e0f", "000102030405060708090a0b0c0d0e0f",
       "7c3491d94994e70f0ec2e7a5ccb5a14f"},
  });
}

// The DES validation vectors: the worked example of the standard and
// entries of the variable-plaintext, variable-key and S-box tables.
TEST(CipherVectorsTest, Des) {
  CheckVectors<TCipher_1DES>({
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
      {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
  });
}

// Triple DES with three equal keys is single DES.
TEST(CipherVectorsTest, TripleDesWithEqualKeysIsDes) {
  CheckVectors<TCipher_3DES>({
      {"133457799bbcdff1133457799bbcdff1133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
  });
}

// Schneier's vectors, including the variable key length set.
TEST(CipherVectorsTest, Blowfish) {
  CheckVectors<TCipher_Blowfish>({
      {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
      {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
      {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
      {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
      {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
      {"f0", "fedcba9876543210", "f9ad597c49db005e"},
      {"f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677", "fedcba9876543210", "05044b62fa52d080"},
  });
}

// The Twofish paper's vectors for 128-, 192- and 256-bit keys.
TEST(CipherVectorsTest, Twofish) {
  CheckVectors<TCipher_Twofish>({
      {"00000000000000000000000000000000", "00000000000000000000000000000000",
       "9f589f5cf6122c32b6bfec2f2ae8c35a"},
      {"0123456789abcdeffedcba98765432100011223344556677", "00000000000000000000000000000000",
       "cfd1d2e5a9be9cdf501f13b892bd2248"},
      {"0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff",
       "00000000000000000000000000000000", "37527be0052334b89f0cfccae87cfa20"},
  });
}

}  // namespace
}  // namespace rz
