#pragma once

#include "engine/crypto/cipher.h"

namespace rz {

// DES (FIPS 46-3); parity bits are ignored.
class TCipher_1DES : public TCipher {
 public:
  TCipher_1DES() : TCipher_1DES(8, 8, 1) {}
  const char* ClassName() const override { return "TCipher_1DES"; }
  void EncryptBlock(uint8_t* block) override;
  void DecryptBlock(uint8_t* block) override;

 protected:
  // keys: how many DES keys the class takes from its key.
  TCipher_1DES(int32_t block_size, int32_t key_size, int keys);
  void ScheduleKey(const uint8_t* padded_key, int32_t length) override;

  // One DES pass over 8 bytes with key k (0-based), encrypting or decrypting.
  void Des(uint8_t* lane, int key, bool encrypt) const;

 private:
  int keys_;
};

// Triple DES, encrypt-decrypt-encrypt under K1, K2, K3 (key bytes 0-7, 8-15,
// 16-23).
class TCipher_3DES : public TCipher_1DES {
 public:
  TCipher_3DES() : TCipher_3DES(8) {}
  const char* ClassName() const override { return "TCipher_3DES"; }
  void EncryptBlock(uint8_t* block) override;
  void DecryptBlock(uint8_t* block) override;

 protected:
  explicit TCipher_3DES(int32_t block_size) : TCipher_1DES(block_size, 24, 3) {}

  // The three passes over each 8-byte lane of the block: the outer passes
  // with K1 and K3 (K3 first when decrypting), the middle one the other way
  // with K2. With more than one lane, the second word of lane 0 and the
  // first word of lane 1 change places between the passes.
  void ThreePasses(uint8_t* block, bool encrypt) const;
};

// Triple DES over a 24-byte block of three 8-byte lanes. Between the passes
// the second word of lane 0 and the first word of lane 1 change places, so
// the first two lanes are mixed; lane 2 is plain triple DES.
class TCipher_3TDES : public TCipher_3DES {
 public:
  TCipher_3TDES() : TCipher_3DES(24) {}
  const char* ClassName() const override { return "TCipher_3TDES"; }
};

}  // namespace rz
