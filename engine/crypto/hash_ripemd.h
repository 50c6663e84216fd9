#pragma once

#include "engine/crypto/hash_md4.h"

namespace rz {

// RIPEMD-128: MD4's buffering with two parallel lines of four rounds.
class THash_RipeMD128 : public THash_MD4 {
 public:
  const char* ClassName() const override { return "THash_RipeMD128"; }

 protected:
  void CompressBlock(const uint8_t* block) override;
};

// RIPEMD-256: the RIPEMD-128 lines kept apart, exchanging one word after
// each round, for a 32-byte digest.
class THash_RipeMD256 : public THash_MD4 {
 public:
  THash_RipeMD256() { Reset(); }
  const char* ClassName() const override { return "THash_RipeMD256"; }
  int32_t DigestSize() const override { return 32; }

 protected:
  void CompressBlock(const uint8_t* block) override;
  std::span<const uint32_t> InitialValues() const override;
};

}  // namespace rz
