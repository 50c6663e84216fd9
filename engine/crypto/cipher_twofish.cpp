/*
 * Implements Twofish with its key-dependent S-boxes expanded in advance. ScheduleKey derives 40
 * subkeys and four tables of 256 words into the context, and must run before any block call. The
 * block methods then run 16 Feistel rounds that need only table lookups, additions, rotations and
 * XORs. Decryption walks the same subkeys backwards.
 */
#include "engine/crypto/cipher_twofish.h"

#include <utility>

#include "engine/base/byte_order.h"
#include "engine/crypto/crypto_utils.h"
#include "engine/crypto/gf256.h"

namespace rz {
namespace {

// Words 0 to 3 whiten the encryption input, 4 to 7 its output, and each round takes two from word
// 8 on; round 15 ends at 2 * 15 + 9 = 39.
constexpr int kSubkeys = 40;
constexpr int kContextWords = kSubkeys + 4 * 256;  // subkeys, then the four key-dependent S-boxes

// The 4-bit tables t0 to t3 of the permutations q0 and q1.
constexpr uint8_t kQTables[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}}};

constexpr uint16_t kMdsPolynomial = 0x169;
constexpr uint8_t kMds[4][4] = {{0x01, 0xEF, 0x5B, 0x5B},
                                {0x5B, 0xEF, 0xEF, 0x01},
                                {0xEF, 0x5B, 0x01, 0xEF},
                                {0xEF, 0x01, 0xEF, 0x5B}};
constexpr uint16_t kRsPolynomial = 0x14D;
constexpr uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                               {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                               {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                               {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Which permutation byte j of h passes through at the stages keyed by
// L3, L2, L1, L0, and last.
constexpr int kQOrder[4][5] = {{1, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {0, 0, 0, 1, 1}, {1, 0, 1, 1, 0}};

struct Tables {
  uint8_t q[2][256];
  // Column j of the MDS matrix times each byte, as a little-endian word.
  uint32_t mds[4][256];

  Tables() {
    for (int j = 0; j < 4; ++j) {
      for (int y = 0; y < 256; ++y) {
        // Each row's product fills its own byte. For j = 0 and y = 1 the column 01, 5B, EF, EF
        // becomes 0xEFEF5B01.
        mds[j][y] = 0;
        for (int row = 0; row < 4; ++row) {
          mds[j][y] |= uint32_t{GfMultiply(kMds[row][j], uint8_t(y), kMdsPolynomial)} << (8 * row);
        }
      }
    }
    for (int which = 0; which < 2; ++which) {
      const auto& t = kQTables[which];
      // Rotates a nibble right by one; the mask drops what the left shift pushes past bit 3, so 1
      // becomes 8.
      auto ror4 = [](int v) { return (v >> 1 | v << 3) & 15; };
      for (int x = 0; x < 256; ++x) {
        int a = x >> 4, b = x & 15;
        // Two passes mix the nibbles, the first through t0 and t1, the second through t2 and t3.
        // For q0 and x = 0 the first gives a = 8, b = 0xE; the second looks up t2[6] = 9 and
        // t3[15] = 0xA. The nibbles are joined with b on top, giving 0xA9.
        for (int half = 0; half < 2; ++half) {
          const int a1 = a ^ b;
          const int b1 = (a ^ ror4(b) ^ (8 * a)) & 15;
          a = t[2 * half][a1];
          b = t[2 * half + 1][b1];
        }
        q[which][x] = uint8_t(16 * b + a);
      }
    }
  }
};

const Tables& TwofishTables() {
  static const Tables tables;
  return tables;
}

// Byte j of h before the MDS matrix; key holds k words, L0 first.
uint8_t HByte(int j, uint8_t y, const uint32_t* key, int k) {
  const Tables& t = TwofishTables();
  // Shorter keys skip the leading stages: with k = 2 only stages 2 and 3 run, using key[1] and
  // then key[0].
  for (int stage = 4 - k; stage < 4; ++stage) {
    y = t.q[kQOrder[j][stage]][y] ^ ByteOf(key[3 - stage], j);
  }
  return t.q[kQOrder[j][4]][y];
}

uint32_t MdsColumn(int j, uint8_t y) { return TwofishTables().mds[j][y]; }

// A matrix product is the XOR of its columns, each scaled by one input byte, so the four bytes can
// be handled separately.
uint32_t H(uint32_t x, const uint32_t* key, int k) {
  uint32_t result = 0;
  for (int j = 0; j < 4; ++j) result ^= MdsColumn(j, HByte(j, ByteOf(x, j), key, k));
  return result;
}

}  // namespace

TCipher_Twofish::TCipher_Twofish() : TCipher(16, 32, kContextWords) {}

void TCipher_Twofish::ScheduleKey(const uint8_t* padded_key, int32_t length) {
  // Keys are rounded up to 16, 24 or 32 bytes, and 8 * k bytes are read, so the padding must reach
  // that far.
  const int k = length <= 16 ? 2 : length <= 24 ? 3 : 4;  // 64-bit key words
  uint32_t even[4], odd[4], sbox_key[4];
  for (int i = 0; i < k; ++i) {
    even[i] = LoadLE32(padded_key + 8 * i);
    odd[i] = LoadLE32(padded_key + 8 * i + 4);
    // The S-box key words, by the RS code, in reverse order.
    uint32_t word = 0;
    for (int row = 0; row < 4; ++row) {
      uint8_t sum = 0;
      for (int col = 0; col < 8; ++col) {
        sum ^= GfMultiply(kRs[row][col], padded_key[8 * i + col], kRsPolynomial);
      }
      word |= uint32_t{sum} << (8 * row);
    }
    sbox_key[k - 1 - i] = word;
  }

  uint32_t* subkeys = Context();
  // Multiplying by this repeats a number below 256 in all four bytes: i = 3 gives 0x06060606 and
  // 0x07070707.
  constexpr uint32_t kRho = 0x01010101;
  for (int i = 0; i < kSubkeys / 2; ++i) {
    const uint32_t a = H(2 * i * kRho, even, k);
    const uint32_t b = Rotl32(H((2 * i + 1) * kRho, odd, k), 8);
    // These sums rely on unsigned wraparound modulo 2^32.
    subkeys[2 * i] = a + b;
    subkeys[2 * i + 1] = Rotl32(a + 2 * b, 9);
  }
  uint32_t* sboxes = Context() + kSubkeys;
  for (int j = 0; j < 4; ++j) {
    for (int x = 0; x < 256; ++x) {
      // Storing the MDS column rather than the bare S-box byte lets G finish with four lookups and
      // three XORs.
      sboxes[256 * j + x] = MdsColumn(j, HByte(j, uint8_t(x), sbox_key, k));
    }
  }
  // Clears the key material left on the stack, all four words of each array whatever k is. It must
  // stay last, since the loops above still read it.
  for (uint32_t* words : {even, odd, sbox_key}) SecureFill(words, sizeof(uint32_t) * 4, 0);
}

// Gives the same value as H(x, sbox_key, k), without needing the key words that ScheduleKey has
// cleared.
uint32_t TCipher_Twofish::G(uint32_t x) const {
  const uint32_t* s = Context() + kSubkeys;
  return s[ByteOf(x, 0)] ^ s[256 + ByteOf(x, 1)] ^ s[512 + ByteOf(x, 2)] ^ s[768 + ByteOf(x, 3)];
}

void TCipher_Twofish::EncryptBlock(uint8_t* block) {
  const uint32_t* key = Context();
  uint32_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = LoadLE32(block + 4 * i) ^ key[i];
  for (int round = 0; round < 16; ++round) {
    const uint32_t t0 = G(r[0]);
    const uint32_t t1 = G(Rotl32(r[1], 8));
    // r[0] and r[1] pass through a round unchanged, which lets decryption recompute the same t0
    // and t1. One word is rotated after the XOR and the other before it, so DecryptBlock swaps
    // those two orders.
    r[2] = Rotr32(r[2] ^ (t0 + t1 + key[2 * round + 8]), 1);
    r[3] = Rotl32(r[3], 1) ^ (t0 + 2 * t1 + key[2 * round + 9]);
    std::swap(r[0], r[2]);
    std::swap(r[1], r[3]);
  }
  // The offset of 2 undoes the swap made by the last round: output word 0 comes from r[2].
  for (int i = 0; i < 4; ++i) StoreLE32(block + 4 * i, r[(i + 2) & 3] ^ key[i + 4]);
}

void TCipher_Twofish::DecryptBlock(uint8_t* block) {
  const uint32_t* key = Context();
  uint32_t r[4];
  // Whitening is mirrored: words 4 to 7 come off first and 0 to 3 last. Since encryption undid its
  // final swap, the halves already stand where round 15 needs them.
  for (int i = 0; i < 4; ++i) r[i] = LoadLE32(block + 4 * i) ^ key[i + 4];
  for (int round = 15; round >= 0; --round) {
    const uint32_t t0 = G(r[0]);
    const uint32_t t1 = G(Rotl32(r[1], 8));
    r[2] = Rotl32(r[2], 1) ^ (t0 + t1 + key[2 * round + 8]);
    r[3] = Rotr32(r[3] ^ (t0 + 2 * t1 + key[2 * round + 9]), 1);
    std::swap(r[0], r[2]);
    std::swap(r[1], r[3]);
  }
  for (int i = 0; i < 4; ++i) StoreLE32(block + 4 * i, r[(i + 2) & 3] ^ key[i]);
}

}  // namespace rz
