#pragma once

#include "engine/crypto/cipher.h"

namespace rz {

// Rijndael with a 128-bit block (AES). Keys up to 16 bytes give AES-128, up
// to 24 AES-192 and longer AES-256, each zero-padded to its length.
class TCipher_Rijndael : public TCipher {
 public:
  TCipher_Rijndael();
  const char* ClassName() const override { return "TCipher_Rijndael"; }
  int32_t Rounds() const { return rounds_; }
  void EncryptBlock(uint8_t* block) override;
  void DecryptBlock(uint8_t* block) override;

 protected:
  void ScheduleKey(const uint8_t* padded_key, int32_t length) override;

 private:
  int32_t rounds_ = 0;
};

}  // namespace rz
