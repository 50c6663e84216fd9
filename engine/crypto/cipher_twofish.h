#pragma once

#include "engine/crypto/cipher.h"

namespace rz {

// Twofish: 128-bit block; a key is zero-padded to 16, 24 or 32 bytes,
// whichever is the first not shorter, and keyed with that schedule.
class TCipher_Twofish : public TCipher {
 public:
  TCipher_Twofish();
  const char* ClassName() const override { return "TCipher_Twofish"; }
  void EncryptBlock(uint8_t* block) override;
  void DecryptBlock(uint8_t* block) override;

 protected:
  void ScheduleKey(const uint8_t* padded_key, int32_t length) override;

 private:
  // The key-dependent function g.
  uint32_t G(uint32_t x) const;
};

}  // namespace rz
