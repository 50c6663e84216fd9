#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/crypto/hash.h"

namespace rz {

// MD4 (RFC 1320), and the block buffering and padding the RIPEMD classes
// share with it.
class THash_MD4 : public THash {
 public:
  THash_MD4();
  ~THash_MD4() override;

  const char* ClassName() const override { return "THash_MD4"; }
  void Reset() override;
  void Update(const uint8_t* buffer, int32_t size) override;
  // Pads and compresses the last block. The byte count stays, so further
  // updates continue the chain from this digest.
  void Finish() override;
  uint8_t* Digest() override { return chaining_.data(); }
  int32_t DigestSize() const override { return 16; }

 protected:
  static constexpr int32_t kBlockSize = 64;
  static constexpr int32_t kChainingWords = 10;

  virtual void CompressBlock(const uint8_t* block);
  virtual std::span<const uint32_t> InitialValues() const;

  uint32_t ChainingWord(int i) const;
  void SetChainingWord(int i, uint32_t value);

 private:
  // The chaining words, each little-endian: the leading bytes are the digest.
  std::array<uint8_t, 4 * kChainingWords> chaining_{};
  uint64_t count_ = 0;  // bytes hashed since Reset
  std::array<uint8_t, kBlockSize> block_{};
};

}  // namespace rz
