#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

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

}  // namespace rz
