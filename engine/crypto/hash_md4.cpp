/*
 * Turns a byte stream into a digest by cutting it into 64-byte blocks and folding each one into
 * the chaining words. Update compresses full blocks and keeps the remainder in block_; count_
 * gives both the fill position and the final bit length. Finish pads and compresses what is left.
 * Subclasses can replace CompressBlock and InitialValues and keep the rest.
 */
#include "engine/crypto/hash_md4.h"

#include <algorithm>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/crypto/crypto_utils.h"

namespace rz {
namespace {

constexpr uint32_t kMd4InitialValues[] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

// Message word order and rotations of MD4's rounds 2 and 3 (round 1 takes
// the words in order).
constexpr int kRound2Words[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
constexpr int kRound3Words[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
constexpr int kRotations[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};

}  // namespace

// Virtual calls made here reach this class's InitialValues, so a subclass with its own values must
// call Reset again in its constructor.
THash_MD4::THash_MD4() { Reset(); }

THash_MD4::~THash_MD4() {
  SecureFill(chaining_.data(), chaining_.size(), 0);
  SecureFill(block_.data(), block_.size(), 0);
}

std::span<const uint32_t> THash_MD4::InitialValues() const { return kMd4InitialValues; }

uint32_t THash_MD4::ChainingWord(int i) const { return LoadLE32(&chaining_[4 * i]); }

void THash_MD4::SetChainingWord(int i, uint32_t value) { StoreLE32(&chaining_[4 * i], value); }

void THash_MD4::Reset() {
  block_.fill(0);
  count_ = 0;
  chaining_.fill(0);
  std::span<const uint32_t> initial = InitialValues();
  for (size_t i = 0; i < initial.size(); ++i) SetChainingWord(int(i), initial[i]);
}

void THash_MD4::Update(const uint8_t* buffer, int32_t size) {
  if (size <= 0) return;
  int32_t index = static_cast<int32_t>(count_ % kBlockSize);
  count_ += static_cast<uint64_t>(size);
  if (index > 0) {
    const int32_t piece = std::min(size, kBlockSize - index);
    std::memcpy(&block_[index], buffer, piece);
    if (index + piece < kBlockSize) return;
    CompressBlock(block_.data());
    buffer += piece;
    size -= piece;
  }
  // Whole blocks straight from the input; the rest waits in the buffer.
  for (; size >= kBlockSize; buffer += kBlockSize, size -= kBlockSize) CompressBlock(buffer);
  // Fewer than 64 bytes remain, possibly none. Older bytes behind them do not matter, because
  // Finish clears from the fill position on.
  std::memcpy(block_.data(), buffer, size);
}

void THash_MD4::Finish() {
  int32_t index = static_cast<int32_t>(count_ % kBlockSize);
  block_[index++] = 0x80;
  // The length needs the last 8 bytes. After 55 bytes the 0x80 marker leaves index at 56, which
  // fits; after 56 it is 57, so the padding spills into a second block.
  if (index > kBlockSize - 8) {
    std::fill(block_.begin() + index, block_.end(), 0);
    CompressBlock(block_.data());
    index = 0;
  }
  std::fill(block_.begin() + index, block_.end(), 0);
  // The message length in bits, 64 bits wide as the standards define it.
  const uint64_t bits = count_ * 8;
  StoreLE32(&block_[56], static_cast<uint32_t>(bits));
  StoreLE32(&block_[60], static_cast<uint32_t>(bits >> 32));
  CompressBlock(block_.data());
  // count_ is kept: after a 3-byte message, the next Update writes from block_[3], behind three
  // zero bytes.
  block_.fill(0);
}

void THash_MD4::CompressBlock(const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);
  uint32_t h[4];
  for (int i = 0; i < 4; ++i) h[i] = ChainingWord(i);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3];

  auto step = [](uint32_t& a, uint32_t f, uint32_t word, int rotation) {
    a = Rotl32(a + f + word, rotation);
  };
  // Each step writes a, then the four roles rotate; 16 steps are a multiple of four, so the round
  // ends with each word back in its own variable.
  for (int i = 0; i < 16; ++i) {
    step(a, (b & c) | (~b & d), x[i], kRotations[0][i % 4]);
    const uint32_t t = d;
    d = c;
    c = b;
    b = a;
    a = t;
  }
  for (int i = 0; i < 16; ++i) {
    step(a, ((b & c) | (b & d) | (c & d)) + 0x5A827999u, x[kRound2Words[i]], kRotations[1][i % 4]);
    const uint32_t t = d;
    d = c;
    c = b;
    b = a;
    a = t;
  }
  for (int i = 0; i < 16; ++i) {
    step(a, (b ^ c ^ d) + 0x6ED9EBA1u, x[kRound3Words[i]], kRotations[2][i % 4]);
    const uint32_t t = d;
    d = c;
    c = b;
    b = a;
    a = t;
  }
  SetChainingWord(0, h[0] + a);
  SetChainingWord(1, h[1] + b);
  SetChainingWord(2, h[2] + c);
  SetChainingWord(3, h[3] + d);
}

}  // namespace rz
