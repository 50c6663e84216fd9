#include "engine/crypto/cipher_square.h"

#include <array>
#include <cstring>
#include <utility>

#include "engine/crypto/gf256.h"

namespace rz {
namespace {

constexpr uint16_t kPolynomial = 0x1F5;
constexpr int kRounds = 8;
constexpr int kRoundKeyBytes = 16;

// The state: four rows of four bytes, row i being block bytes 4i to 4i + 3.
using State = uint8_t[16];

// The affine map after inversion: the image of each input bit (column j is
// the image of bit j), then the constant.
constexpr uint8_t kAffineColumns[8] = {0x7F, 0xDA, 0xBC, 0x78, 0xF0, 0x60, 0xC0, 0x80};
constexpr uint8_t kAffineConstant = 0xB1;

// Row mixing: multiplication by c(x) = 2 + x + x^2 + 3x^3 modulo x^4 + 1.
constexpr uint8_t kTheta[4] = {2, 1, 1, 3};

using RowPolynomial = std::array<uint8_t, 4>;

RowPolynomial MultiplyModulo(const RowPolynomial& a, const RowPolynomial& b) {
  RowPolynomial product{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) product[(i + j) & 3] ^= GfMultiply(a[i], b[j], kPolynomial);
  }
  return product;
}

// A row mixing by products looked up per coefficient: mixing[k][v] is
// coefficient k times v.
using Mixing = uint8_t[4][256];

struct Tables {
  uint8_t sbox[256];
  uint8_t inverse_sbox[256];
  Mixing theta;
  Mixing inverse_theta;

  Tables() {
    for (int x = 0; x < 256; ++x) {
      const uint8_t inverse = GfInverse(uint8_t(x), kPolynomial);
      uint8_t s = kAffineConstant;
      for (int bit = 0; bit < 8; ++bit) {
        if (inverse >> bit & 1) s ^= kAffineColumns[bit];
      }
      sbox[x] = s;
      inverse_sbox[s] = uint8_t(x);
    }
    // Units of GF(2^8)[x]/(x^4 + 1) satisfy u^1020 = 1, so u^-1 = u^1019.
    const RowPolynomial forward{kTheta[0], kTheta[1], kTheta[2], kTheta[3]};
    RowPolynomial inverse{1, 0, 0, 0};
    RowPolynomial power = forward;
    for (int exponent = 1019; exponent != 0; exponent >>= 1) {
      if (exponent & 1) inverse = MultiplyModulo(inverse, power);
      power = MultiplyModulo(power, power);
    }
    for (int k = 0; k < 4; ++k) {
      for (int v = 0; v < 256; ++v) {
        theta[k][v] = GfMultiply(forward[k], uint8_t(v), kPolynomial);
        inverse_theta[k][v] = GfMultiply(inverse[k], uint8_t(v), kPolynomial);
      }
    }
  }
};

const Tables& SquareTables() {
  static const Tables tables;
  return tables;
}

// Each row times the mixing polynomial modulo x^4 + 1.
void MixRows(uint8_t* state, const Mixing& mixing) {
  for (int row = 0; row < 4; ++row) {
    uint8_t* a = state + 4 * row;
    uint8_t b[4];
    for (int j = 0; j < 4; ++j) {
      b[j] = mixing[0][a[j]] ^ mixing[1][a[(j + 3) & 3]] ^ mixing[2][a[(j + 2) & 3]] ^
             mixing[3][a[(j + 1) & 3]];
    }
    std::memcpy(a, b, 4);
  }
}

void Substitute(uint8_t* state, const uint8_t* box) {
  for (int i = 0; i < 16; ++i) state[i] = box[state[i]];
}

void Transpose(uint8_t* state) {
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) std::swap(state[4 * i + j], state[4 * j + i]);
  }
}

void AddKey(uint8_t* state, const uint8_t* key) {
  for (int i = 0; i < 16; ++i) state[i] ^= key[i];
}

}  // namespace

// Nine round keys of 16 bytes, stored as bytes in the 32-bit context words.
TCipher_Square::TCipher_Square() : TCipher(16, 16, (kRounds + 1) * kRoundKeyBytes / 4) {}

void TCipher_Square::ScheduleKey(const uint8_t* padded_key, int32_t) {
  uint8_t* keys = reinterpret_cast<uint8_t*>(Context());
  std::memcpy(keys, padded_key, kRoundKeyBytes);
  uint8_t round_constant = 1;
  for (int t = 1; t <= kRounds; ++t) {
    const uint8_t* previous = keys + kRoundKeyBytes * (t - 1);
    uint8_t* key = keys + kRoundKeyBytes * t;
    // Row 0 takes the last row rotated one byte left and the constant; each
    // further row the row before it.
    for (int j = 0; j < 4; ++j) key[j] = previous[j] ^ previous[12 + ((j + 1) & 3)];
    key[0] ^= round_constant;
    for (int i = 4; i < 16; ++i) key[i] = previous[i] ^ key[i - 4];
    round_constant = GfMultiply(round_constant, 2, kPolynomial);
  }
}

void TCipher_Square::EncryptBlock(uint8_t* block) {
  const Tables& t = SquareTables();
  const uint8_t* keys = reinterpret_cast<const uint8_t*>(Context());
  MixRows(block, t.inverse_theta);
  AddKey(block, keys);
  for (int round = 1; round <= kRounds; ++round) {
    MixRows(block, t.theta);
    Substitute(block, t.sbox);
    Transpose(block);
    AddKey(block, keys + kRoundKeyBytes * round);
  }
}

void TCipher_Square::DecryptBlock(uint8_t* block) {
  const Tables& t = SquareTables();
  const uint8_t* keys = reinterpret_cast<const uint8_t*>(Context());
  for (int round = kRounds; round >= 1; --round) {
    AddKey(block, keys + kRoundKeyBytes * round);
    Transpose(block);
    Substitute(block, t.inverse_sbox);
    MixRows(block, t.inverse_theta);
  }
  AddKey(block, keys);
  MixRows(block, t.theta);
}

}  // namespace rz
