#pragma once

#include "engine/crypto/cipher.h"

namespace rz {

// Square: 128-bit block and key, 8 rounds.
class TCipher_Square : public TCipher {
 public:
  TCipher_Square();
  const char* ClassName() const override { return "TCipher_Square"; }
  void EncryptBlock(uint8_t* block) override;
  void DecryptBlock(uint8_t* block) override;

 protected:
  void ScheduleKey(const uint8_t* padded_key, int32_t length) override;
};

}  // namespace rz
