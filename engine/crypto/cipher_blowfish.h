#pragma once

#include "engine/crypto/cipher.h"

namespace rz {

// Blowfish: 64-bit block, keys of up to 56 bytes used cyclically as given,
// words big-endian.
class TCipher_Blowfish : public TCipher {
 public:
  TCipher_Blowfish();
  const char* ClassName() const override { return "TCipher_Blowfish"; }
  void EncryptBlock(uint8_t* block) override;
  void DecryptBlock(uint8_t* block) override;

 protected:
  void ScheduleKey(const uint8_t* padded_key, int32_t length) override;

 private:
  // The sixteen rounds over the two halves, with the P-array in order
  // (encryption) or reversed.
  void Crypt(uint32_t& left, uint32_t& right, bool encrypt) const;
  void CryptBlock(uint8_t* block, bool encrypt) const;
};

}  // namespace rz
