/*
 * Encrypts and decrypts page buffers in place, and names and checks page types. Both directions go
 * through one helper that makes a cipher for each call and turns exceptions into false, while the
 * type checks raise errors with codes.
 */
#include "engine/storage/disk/page_crypto.h"

#include <memory>

#include "engine/base/rz_exception.h"
#include "engine/crypto/page_cipher.h"

namespace rz {
namespace {

// No cipher for the code counts as success with the buffer untouched. An exception from making the
// cipher or from using it gives false, and its message is lost.
bool CipherPageBuffer(uint8_t crypto_code, uint8_t* buffer, int32_t size,
                      const std::string& password, bool encrypt) {
  try {
    std::unique_ptr<PageCipher> cipher = PageCipher::Create(crypto_code, password);
    if (cipher == nullptr) return true;
    if (encrypt) {
      cipher->EncryptPage(buffer, size);
    } else {
      cipher->DecryptPage(buffer, size);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Indexed by the page type number, 0 to 12, so the order is fixed: kEamPageType, 2, must find "EAM
// Page".
constexpr const char* kPageTypeNames[] = {"Unknown Page",
                                          "Empty Page",
                                          "EAM Page",
                                          "PFS Page",
                                          "FileSystemDirectory Page",
                                          "ActiveSessionList Page",
                                          "TableList Page",
                                          "TableLocks Page",
                                          "TableMetaData Page",
                                          "TableMostUpdated Page",
                                          "TableRecord Page",
                                          "TableBlob Page",
                                          "TableIndex Page"};

}  // namespace

bool EncryptPageBuffer(uint8_t crypto_code, uint8_t* buffer, int32_t size,
                       const std::string& password) {
  return CipherPageBuffer(crypto_code, buffer, size, password, true);
}

bool DecryptPageBuffer(uint8_t crypto_code, uint8_t* buffer, int32_t size,
                       const std::string& password) {
  return CipherPageBuffer(crypto_code, buffer, size, password, false);
}

std::string PageTypeName(uint16_t type) {
  if (type >= std::size(kPageTypeNames)) {
    throw ERZException::CreateFmt(30382, "Unknown Page Type: (%d)", int32_t{type});
  }
  return kPageTypeNames[type];
}

// The wanted type must be one of the named ones: for another, PageTypeName raises 30382 in place
// of code. A found type of 200 is simply shown as '200'.
void CheckPageType(uint16_t found, uint16_t wanted, int32_t code) {
  if (found == wanted) return;
  // A damaged page may carry any number: name it without raising another
  // error first.
  std::string found_name =
      found < std::size(kPageTypeNames) ? kPageTypeNames[found] : std::to_string(found);
  throw ERZException::CreateFmt(code, "Wrong page type. Found '%s', but wanted: '%s'", found_name,
                                PageTypeName(wanted));
}

}  // namespace rz
