#include "engine/crypto/hash_ripemd.h"

#include <utility>

#include "engine/base/byte_order.h"

namespace rz {
namespace {

constexpr uint32_t kRipeMD256InitialValues[] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                                0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567};

// Message word order and rotation amounts per step of the left and the right
// line.
constexpr int kLeftWords[64] = {0, 1,  2,  3,  4,  5,  6,  7, 8,  9, 10, 11, 12, 13, 14, 15,
                                7, 4,  13, 1,  10, 6,  15, 3, 12, 0, 9,  5,  2,  14, 11, 8,
                                3, 10, 14, 4,  9,  15, 8,  1, 2,  7, 0,  6,  13, 11, 5,  12,
                                1, 9,  11, 10, 0,  8,  12, 4, 13, 3, 7,  15, 14, 5,  6,  2};
constexpr int kRightWords[64] = {5,  14, 7, 0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,
                                 6,  11, 3, 7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,
                                 15, 5,  1, 3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,
                                 8,  6,  4, 1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14};
constexpr int kLeftRotations[64] = {11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,
                                    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,
                                    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,
                                    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12};
constexpr int kRightRotations[64] = {8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,
                                     9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,
                                     9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,
                                     15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8};
constexpr uint32_t kLeftConstants[4] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC};
constexpr uint32_t kRightConstants[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};

template <int kFunction>
[[gnu::always_inline]] inline uint32_t RoundFunction(uint32_t x, uint32_t y, uint32_t z) {
  if constexpr (kFunction == 0) {
    return x ^ y ^ z;
  } else if constexpr (kFunction == 1) {
    return (x & y) | (~x & z);
  } else if constexpr (kFunction == 2) {
    return (x | ~y) ^ z;
  } else {
    return (x & z) | (y & ~z);
  }
}

// The four state words of one line; a step writes a and turns the roles.
struct Line {
  uint32_t a, b, c, d;
};

// Step kStep (0 to 63) of one line. Everything but the state is a constant
// here, so each step compiles to a handful of instructions. The left line
// uses the round functions in order, the right line in reverse.
template <bool kRight, int kStep>
[[gnu::always_inline]] inline void Step(Line& line, const uint32_t* x) {
  constexpr int kRound = kStep / 16;
  constexpr int kFunction = kRight ? 3 - kRound : kRound;
  constexpr uint32_t kConstant = kRight ? kRightConstants[kRound] : kLeftConstants[kRound];
  constexpr int kWord = kRight ? kRightWords[kStep] : kLeftWords[kStep];
  constexpr int kRotation = kRight ? kRightRotations[kStep] : kLeftRotations[kStep];
  const uint32_t t = Rotl32(
      line.a + RoundFunction<kFunction>(line.b, line.c, line.d) + x[kWord] + kConstant, kRotation);
  line = Line{line.d, t, line.b, line.c};
}

// Round kRound (0 to 3) of both lines over the message words x, their steps
// interleaved: the lines are independent, so the processor overlaps them.
template <int kRound, int... kIndex>
[[gnu::always_inline]] inline void RunSteps(Line& left, Line& right, const uint32_t* x,
                                            std::integer_sequence<int, kIndex...>) {
  ((Step<false, 16 * kRound + kIndex>(left, x), Step<true, 16 * kRound + kIndex>(right, x)), ...);
}

template <int kRound>
[[gnu::always_inline]] inline void RunRound(Line& left, Line& right, const uint32_t* x) {
  RunSteps<kRound>(left, right, x, std::make_integer_sequence<int, 16>());
}

void LoadMessage(const uint8_t* block, uint32_t* x) {
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);
}

}  // namespace

void THash_RipeMD128::CompressBlock(const uint8_t* block) {
  uint32_t x[16];
  LoadMessage(block, x);
  const uint32_t h0 = ChainingWord(0), h1 = ChainingWord(1), h2 = ChainingWord(2),
                 h3 = ChainingWord(3);
  Line left{h0, h1, h2, h3};
  Line right = left;
  RunRound<0>(left, right, x);
  RunRound<1>(left, right, x);
  RunRound<2>(left, right, x);
  RunRound<3>(left, right, x);
  SetChainingWord(0, h1 + left.c + right.d);
  SetChainingWord(1, h2 + left.d + right.a);
  SetChainingWord(2, h3 + left.a + right.b);
  SetChainingWord(3, h0 + left.b + right.c);
}

std::span<const uint32_t> THash_RipeMD256::InitialValues() const { return kRipeMD256InitialValues; }

void THash_RipeMD256::CompressBlock(const uint8_t* block) {
  uint32_t x[16];
  LoadMessage(block, x);
  uint32_t h[8];
  for (int i = 0; i < 8; ++i) h[i] = ChainingWord(i);
  Line left{h[0], h[1], h[2], h[3]};
  Line right{h[4], h[5], h[6], h[7]};
  // After each round the lines exchange one word: a, then b, c and d.
  RunRound<0>(left, right, x);
  std::swap(left.a, right.a);
  RunRound<1>(left, right, x);
  std::swap(left.b, right.b);
  RunRound<2>(left, right, x);
  std::swap(left.c, right.c);
  RunRound<3>(left, right, x);
  std::swap(left.d, right.d);
  const uint32_t result[8] = {left.a, left.b, left.c, left.d, right.a, right.b, right.c, right.d};
  for (int i = 0; i < 8; ++i) SetChainingWord(i, h[i] + result[i]);
}

}  // namespace rz
