#pragma once

#include "engine/crypto/cipher.h"

namespace rz {

// Whether Rijndael runs on the CPU's AES instructions when the CPU has them
// (checked at run time), or always on portable code. Results are the same.
enum class AesInstructions { kWhenPresent, kNever };

// Rijndael with a 128-bit block (AES). Keys up to 16 bytes give AES-128, up
// to 24 AES-192 and longer AES-256, each zero-padded to its length.
class TCipher_Rijndael : public TCipher {
 public:
  explicit TCipher_Rijndael(AesInstructions use = AesInstructions::kWhenPresent);
  const char* ClassName() const override { return "TCipher_Rijndael"; }
  int32_t Rounds() const { return rounds_; }
  void EncryptBlock(uint8_t* block) override;
  void DecryptBlock(uint8_t* block) override;

 protected:
  void ScheduleKey(const uint8_t* padded_key, int32_t length) override;
  void EncryptChain(const uint8_t* source, uint8_t* destination, int32_t count,
                    uint8_t* feedback) override;
  void DecryptChain(const uint8_t* source, uint8_t* destination, int32_t count,
                    uint8_t* feedback) override;

 private:
  const uint32_t* EncryptionSchedule() const { return Context(); }
  const uint32_t* DecryptionSchedule() const;

  bool aes_instructions_;
  int32_t rounds_ = 0;
};

}  // namespace rz
