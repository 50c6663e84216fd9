#pragma once

#include <cstdint>
#include <memory>

#include "engine/crypto/protection.h"

namespace rz {

// A message digest. As a protection it digests (calc), replaces bytes by
// digests (scramble, wipe) or xors them with a digest-chained keystream
// (encode, decode).
class THash : public TProtection {
 public:
  virtual const char* ClassName() const = 0;
  virtual void Reset() = 0;
  virtual void Update(const uint8_t* buffer, int32_t size) = 0;
  virtual void Finish() = 0;
  // DigestSize() bytes, writable: the wipe action overwrites them.
  virtual uint8_t* Digest() = 0;
  virtual int32_t DigestSize() const = 0;

  void BeginAction(TPAction action) override;
  void EndAction(TPAction action) override;
  void ProcessBuffer(uint8_t* buffer, int32_t size, TPAction action) override;

 private:
  // Each piece of up to DigestSize() bytes takes its bytes from a fresh
  // digest: replacing them, or xoring them when xor_piece is set.
  void ProcessPieces(uint8_t* buffer, int32_t size, bool xor_piece);
};

// A hash class: makes a new object of the class.
using THashClass = std::unique_ptr<THash> (*)();

template <class H>
std::unique_ptr<THash> NewHash() {
  return std::make_unique<H>();
}

}  // namespace rz
