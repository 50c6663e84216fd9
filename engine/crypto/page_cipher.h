#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/crypto/cipher.h"

namespace rz {

// The cipher set-ups a database's pages can be encrypted with, by crypto
// code: 0 Rijndael/RIPEMD-128, 1 Rijndael/RIPEMD-256, 2 DES/RIPEMD-128,
// 3 24-byte triple DES/RIPEMD-128, 4 Blowfish/RIPEMD-256,
// 5 Twofish/RIPEMD-128, 6 Twofish/RIPEMD-256, 7 Square/RIPEMD-128.
constexpr int kPageCipherCodes = 8;

// A cipher of the code's class keyed from the password's digest under the
// code's hash class, its initial vector all 0xFF bytes, ready to encrypt or
// decrypt one page's data area. Null for a code above 7.
std::unique_ptr<TCipher> CreatePageCipher(uint8_t code, std::string_view password);

// One database's page encryption, keyed once when it is made (key hashing
// and key schedule cost more than a page), so the storage layer holds one
// per open database. Every page starts its chain from the initial vector,
// so each page comes out as with a fresh cipher. Used by one thread at a
// time.
class PageCipher {
 public:
  // Null for a code above 7.
  static std::unique_ptr<PageCipher> Create(uint8_t code, std::string_view password);

  // One page's data area of any size, in place.
  void EncryptPage(uint8_t* data, int32_t size);
  void DecryptPage(uint8_t* data, int32_t size);

 private:
  explicit PageCipher(std::unique_ptr<TCipher> cipher) : cipher_(std::move(cipher)) {}

  std::unique_ptr<TCipher> cipher_;
};

}  // namespace rz
