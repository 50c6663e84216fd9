/*
 * Builds a page cipher from a one-byte code and a password, then runs it in place over page
 * buffers. The code picks a cipher class and the key hash class handed to it; the password is
 * applied once, at creation. Both page calls restart the chain first, so a page's result does not
 * depend on the pages handled before it.
 */
#include "engine/crypto/page_cipher.h"

#include "engine/crypto/cipher_blowfish.h"
#include "engine/crypto/cipher_des.h"
#include "engine/crypto/cipher_registry.h"
#include "engine/crypto/cipher_rijndael.h"
#include "engine/crypto/cipher_square.h"
#include "engine/crypto/cipher_twofish.h"
#include "engine/crypto/hash_ripemd.h"

namespace rz {
namespace {

struct PageCipherSetup {
  TCipherClass cipher_class;
  THashClass hash_class;
};

// The code is the index here, so moving or inserting a row changes which cipher existing codes
// select.
const PageCipherSetup kSetups[kPageCipherCodes] = {
    {&NewCipher<TCipher_Rijndael>, &NewHash<THash_RipeMD128>},
    {&NewCipher<TCipher_Rijndael>, &NewHash<THash_RipeMD256>},
    {&NewCipher<TCipher_1DES>, &NewHash<THash_RipeMD128>},
    {&NewCipher<TCipher_3TDES>, &NewHash<THash_RipeMD128>},
    {&NewCipher<TCipher_Blowfish>, &NewHash<THash_RipeMD256>},
    {&NewCipher<TCipher_Twofish>, &NewHash<THash_RipeMD128>},
    {&NewCipher<TCipher_Twofish>, &NewHash<THash_RipeMD256>},
    {&NewCipher<TCipher_Square>, &NewHash<THash_RipeMD128>},
};

}  // namespace

std::unique_ptr<TCipher> CreatePageCipher(uint8_t code, std::string_view password) {
  // A code past the table gives null, which PageCipher::Create passes on to its caller.
  if (code >= kPageCipherCodes) return nullptr;
  std::unique_ptr<TCipher> cipher = kSetups[code].cipher_class();
  cipher->SetKeyHashClass(kSetups[code].hash_class);
  // The cipher's own vector area as initial vector: after the key set-up
  // wipes it, it holds 0xFF bytes, which become the vector unencrypted.
  cipher->InitKey(password, cipher->Vector());
  return cipher;
}

std::unique_ptr<PageCipher> PageCipher::Create(uint8_t code, std::string_view password) {
  std::unique_ptr<TCipher> cipher = CreatePageCipher(code, password);
  if (!cipher) return nullptr;
  return std::unique_ptr<PageCipher>(new PageCipher(std::move(cipher)));
}

void PageCipher::EncryptPage(uint8_t* data, int32_t size) {
  cipher_->RestartChain();
  cipher_->EncryptBuffer(data, data, size);
}

void PageCipher::DecryptPage(uint8_t* data, int32_t size) {
  // The chain must restart here just as in EncryptPage, or decryption would begin from leftover
  // state.
  cipher_->RestartChain();
  cipher_->DecryptBuffer(data, data, size);
}

}  // namespace rz
