/*
 * Implements single and triple DES with table lookups. Each key is expanded into 32 words of
 * encryption subkeys followed by the same subkeys in reverse round order, so DesCrypt runs
 * identical rounds in both directions and Des picks the direction by the half of the schedule it
 * passes. The S-boxes are joined with permutation P in a table built on first use. The triple
 * ciphers make three such passes, the middle one in the opposite direction, over one or more
 * 8-byte lanes.
 */
#include "engine/crypto/cipher_des.h"

#include <algorithm>
#include <cstring>

#include "engine/base/byte_order.h"

namespace rz {
namespace {

// The tables of the standard. Bit numbers count from 1 at the most
// significant bit of the input.
constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t kPermutationP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                       26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                       3,  9, 19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t kPermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kKeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

constexpr int kScheduleWords = 32;  // 16 subkeys of eight 6-bit groups, 4 per word

// Table entry i names the input bit that becomes output bit i, both from the top. With 64 input
// bits and a first entry of 58, the input is shifted right by 6 and its lowest bit taken. An input
// of fewer than 64 bits must sit at the low end.
uint64_t Permute(uint64_t input, int input_bits, const uint8_t* table, int output_bits) {
  uint64_t output = 0;
  for (int i = 0; i < output_bits; ++i) {
    output = output << 1 | (input >> (input_bits - table[i]) & 1);
  }
  return output;
}

struct Tables {
  uint8_t final_permutation[64];
  // S-box i joined with P: the round function's share of 6-bit group i.
  uint32_t sp[8][64];

  Tables() {
    // Inverts the initial permutation: its first entry moves bit 58 to place 1, so index 57 here
    // holds 1.
    for (int i = 0; i < 64; ++i) final_permutation[kInitialPermutation[i] - 1] = uint8_t(i + 1);
    for (int box = 0; box < 8; ++box) {
      for (int v = 0; v < 64; ++v) {
        // The outer two of the six bits choose the row and the inner four the column: v = 27,
        // binary 011011, gives row 1 and column 13, where box 0 holds 5.
        const int row = (v >> 4 & 2) | (v & 1);
        const int column = v >> 1 & 15;
        // Box 0 fills the top four of the 32 bits and box 7 the lowest four, the order in which
        // the P table numbers them.
        const uint64_t s = uint64_t{kSBoxes[box][16 * row + column]} << (28 - 4 * box);
        sp[box][v] = static_cast<uint32_t>(Permute(s, 32, kPermutationP, 32));
      }
    }
  }
};

const Tables& DesTables() {
  // A local static is built once, at the first call, and concurrent first callers wait for it.
  static const Tables tables;
  return tables;
}

uint64_t LoadBE64(const uint8_t* p) { return uint64_t{LoadBE32(p)} << 32 | LoadBE32(p + 4); }

// Encryption subkeys into schedule, decryption subkeys (reverse order) after
// them.
void MakeSchedules(const uint8_t* key, uint32_t* schedule) {
  // The table names none of bits 8, 16 and so on to 64, which is how the parity bits drop out. The
  // 56 bits left form two 28-bit halves, c above d.
  const uint64_t halves = Permute(LoadBE64(key), 64, kPermutedChoice1, 56);
  uint32_t c = static_cast<uint32_t>(halves >> 28);
  uint32_t d = static_cast<uint32_t>(halves & 0xFFFFFFF);
  auto rotate28 = [](uint32_t v, int n) { return (v << n | v >> (28 - n)) & 0xFFFFFFF; };
  for (int round = 0; round < 16; ++round) {
    // The rotations accumulate, since c and d carry over from one round to the next.
    c = rotate28(c, kKeyShifts[round]);
    d = rotate28(d, kKeyShifts[round]);
    const uint64_t subkey = Permute(uint64_t{c} << 28 | d, 56, kPermutedChoice2, 48);
    for (int half = 0; half < 2; ++half) {
      uint32_t word = 0;
      for (int g = 0; g < 4; ++g) {
        // Group 0 is the top six bits of the subkey (shift 42) and goes into the lowest byte of
        // the first word; group 7 has shift 0 and goes into the top byte of the second. DesCrypt
        // reads the groups back by this layout.
        word |= uint32_t(subkey >> (42 - 6 * (4 * half + g)) & 63) << (8 * g);
      }
      schedule[2 * round + half] = word;
      // Round 0 lands in words 62 and 63, so a reader starting at word 32 meets round 15 first.
      schedule[kScheduleWords + 2 * (15 - round) + half] = word;
    }
  }
}

void DesCrypt(const uint32_t* schedule, uint8_t* lane) {
  const Tables& t = DesTables();
  const uint64_t permuted = Permute(LoadBE64(lane), 64, kInitialPermutation, 64);
  uint32_t left = static_cast<uint32_t>(permuted >> 32);
  uint32_t right = static_cast<uint32_t>(permuted);
  for (int round = 0; round < 16; ++round) {
    uint32_t f = 0;
    // Group 0 is rotated by 31, which puts bit 32 in front of bits 1 to 5; group 1 is rotated by 3
    // and starts at bit 4.
    for (int group = 0; group < 8; ++group) {
      // The expansion: group g is bits 4g to 4g + 5 of the half, cyclically.
      const uint32_t expanded = Rotl32(right, (4 * group + 31) % 32) >> 26;
      const uint32_t key = ByteOf(schedule[2 * round + group / 4], group % 4);
      f ^= t.sp[group][expanded ^ key];
    }
    left ^= f;
    std::swap(left, right);
  }
  // The halves are joined right first. This exchange after the last round is what lets the same
  // rounds with reversed subkeys undo the encryption.
  const uint64_t output = Permute(uint64_t{right} << 32 | left, 64, t.final_permutation, 64);
  StoreBE32(lane, static_cast<uint32_t>(output >> 32));
  StoreBE32(lane + 4, static_cast<uint32_t>(output));
}

}  // namespace

TCipher_1DES::TCipher_1DES(int32_t block_size, int32_t key_size, int keys)
    : TCipher(block_size, key_size, 2 * kScheduleWords * keys), keys_(keys) {}

// The length is ignored because the padding is already in place: a 16-byte key for triple DES
// leaves K3 as eight zero bytes.
void TCipher_1DES::ScheduleKey(const uint8_t* padded_key, int32_t) {
  for (int k = 0; k < keys_; ++k)
    MakeSchedules(padded_key + 8 * k, Context() + 2 * kScheduleWords * k);
}

// A key takes 64 context words, encryption first, so decrypting with key 2 starts at word 160.
void TCipher_1DES::Des(uint8_t* lane, int key, bool encrypt) const {
  DesCrypt(Context() + 2 * kScheduleWords * key + (encrypt ? 0 : kScheduleWords), lane);
}

void TCipher_1DES::EncryptBlock(uint8_t* block) { Des(block, 0, true); }
void TCipher_1DES::DecryptBlock(uint8_t* block) { Des(block, 0, false); }

void TCipher_3DES::ThreePasses(uint8_t* block, bool encrypt) const {
  const int lanes = BlockSize() / 8;
  const int keys[3] = {encrypt ? 0 : 2, 1, encrypt ? 2 : 0};
  const bool encrypting[3] = {encrypt, !encrypt, encrypt};
  for (int pass = 0; pass < 3; ++pass) {
    // Exchanging the two words is its own inverse, so decryption undoes it with the same step at
    // the same places. Nothing is exchanged before the first pass or after the last.
    if (pass > 0 && lanes > 1) std::swap_ranges(block + 4, block + 8, block + 8);
    for (int lane = 0; lane < lanes; ++lane) Des(block + 8 * lane, keys[pass], encrypting[pass]);
  }
}

void TCipher_3DES::EncryptBlock(uint8_t* block) { ThreePasses(block, true); }
void TCipher_3DES::DecryptBlock(uint8_t* block) { ThreePasses(block, false); }

}  // namespace rz
