#pragma once

#include <cstdint>
#include <string>

namespace rz {

// A database password and the crypto code of its page cipher (0-7, see
// engine/crypto/page_cipher.h). An empty password means no encryption.
struct TRZPassword {
  std::string password;
  uint8_t crypto_code = 0;
};

// Encrypts or decrypts size bytes in place with a cipher of the code keyed
// from the password. False when the cipher fails; a code above 7 leaves the
// buffer as it is and gives true.
bool EncryptPageBuffer(uint8_t crypto_code, uint8_t* buffer, int32_t size,
                       const std::string& password);
bool DecryptPageBuffer(uint8_t crypto_code, uint8_t* buffer, int32_t size,
                       const std::string& password);

// The page type's name; raises 30382 for a type above 12.
std::string PageTypeName(uint16_t type);
// Raises code with "Wrong page type. Found '%s', but wanted: '%s'" when the
// types differ.
void CheckPageType(uint16_t found, uint16_t wanted, int32_t code);

inline constexpr uint16_t kEamPageType = 2;
inline constexpr uint16_t kPfsPageType = 3;

}  // namespace rz
