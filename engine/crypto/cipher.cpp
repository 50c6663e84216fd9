/*
 * Turns the single-block algorithm of a subclass into a cipher for buffers of varying length. Init
 * or InitKey must come first: they fill the context through ScheduleKey and set the vector, and
 * until then the buffer calls throw. Full blocks go through EncryptChain or DecryptChain and the
 * tail through ApplyKeystream; these advance feedback_, so the next buffer continues the chain
 * unless RestartChain runs. buffer_ is scratch space shared by these steps, so one object cannot
 * serve two calls at once.
 */
#include "engine/crypto/cipher.h"

#include <algorithm>
#include <cstring>

#include "engine/crypto/crypto_utils.h"
#include "engine/crypto/hash_ripemd.h"
#include "platform/rtl/format.h"

namespace rz {
namespace {

constexpr int32_t kNotInitialized = 3;

// Three passes, as for every work area of the cipher: 0xAA, 0x55, final.
void WipeArea(void* area, size_t length, uint8_t final_value) {
  SecureFill(area, length, 0xAA);
  SecureFill(area, length, 0x55);
  SecureFill(area, length, final_value);
}

}  // namespace

TCipher::TCipher(int32_t block_size, int32_t key_size, int32_t context_words)
    : block_size_(block_size),
      key_size_(key_size),
      hash_class_(&NewHash<THash_RipeMD256>),
      buffer_(block_size),
      vector_(block_size),
      feedback_(block_size),
      context_(context_words) {
  WipeState();
}

TCipher::~TCipher() { WipeState(); }

void TCipher::SetKeyHashClass(THashClass hash_class) {
  if (hash_class == nullptr) hash_class = &NewHash<THash_RipeMD256>;
  if (hash_class == hash_class_) return;
  hash_.reset();
  hash_class_ = hash_class;
}

void TCipher::WipeState() {
  flags_ &= ~(kFlagPasswordKey | kFlagInitialized);
  // Init encrypts these 0xFF bytes when it is given no vector, so this final value decides the
  // default vector and with it the ciphertext.
  WipeArea(vector_.data(), vector_.size(), 0xFF);
  WipeArea(feedback_.data(), feedback_.size(), 0xFF);
  WipeArea(buffer_.data(), buffer_.size(), 0);
  WipeArea(context_.data(), context_.size() * sizeof(uint32_t), 0);
}

void TCipher::Init(const uint8_t* key, int32_t length, const uint8_t* initial_vector) {
  WipeState();
  length = std::clamp(length, 0, key_size_);
  std::vector<uint8_t> padded_key(key_size_, 0);
  if (length > 0) std::memcpy(padded_key.data(), key, length);
  // The length goes along with the padded key because an algorithm may depend on it: Blowfish
  // cycles over the given bytes only.
  ScheduleKey(padded_key.data(), length);
  SecureFill(padded_key.data(), padded_key.size(), 0);

  if (initial_vector != nullptr) {
    // WipeState has already filled vector_ with 0xFF, so a caller passing Vector() gets that value
    // and not the earlier vector.
    std::memmove(vector_.data(), initial_vector, block_size_);
  } else {
    EncryptBlock(vector_.data());
  }
  feedback_ = vector_;
  flags_ |= kFlagInitialized;
}

void TCipher::InitKey(std::string_view password, const uint8_t* initial_vector) {
  if (!hash_) hash_ = hash_class_();
  hash_->Reset();
  hash_->Update(reinterpret_cast<const uint8_t*>(password.data()),
                static_cast<int32_t>(password.size()));
  hash_->Finish();
  uint8_t* digest = hash_->Digest();
  const int32_t digest_size = hash_->DigestSize();
  // A 32-byte digest keys single DES with its first 8 bytes, and Blowfish, which takes up to 56,
  // with length 32.
  Init(digest, std::min(digest_size, key_size_), initial_vector);
  // The plain digest would be the key itself; do not leave it in memory.
  EncryptBuffer(digest, digest, digest_size);
  // Encrypting the digest moved the feedback on; the first real buffer must start from the vector.
  RestartChain();
  flags_ |= kFlagPasswordKey;
}

void TCipher::RestartChain() {
  if (feedback_ == vector_) return;
  buffer_ = feedback_;
  feedback_ = vector_;
}

void TCipher::CheckInitialized() const {
  if ((flags_ & kFlagInitialized) == 0) {
    throw ECipherException(
        kNotInitialized,
        plat::Format("%s is not initialized call Init() or InitKey() before.", ClassName()));
  }
}

// Serves both directions, since xor with the same keystream undoes itself. For a tail of 5 bytes
// in a 16-byte block only 5 keystream bytes are used, yet the whole block enters the feedback.
void TCipher::ApplyKeystream(const uint8_t* source, uint8_t* destination, int32_t count) {
  buffer_ = feedback_;
  EncryptBlock(buffer_.data());
  XorBytes(source, buffer_.data(), count, destination);
  XorBytes(feedback_.data(), buffer_.data(), block_size_, feedback_.data());
}

void TCipher::EncryptChain(const uint8_t* source, uint8_t* destination, int32_t count,
                           uint8_t* feedback) {
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* block = destination + i * block_size_;
    XorBytes(source + i * block_size_, feedback, block_size_, block);
    EncryptBlock(block);
    XorBytes(feedback, block, block_size_, feedback);
  }
}

void TCipher::DecryptChain(const uint8_t* source, uint8_t* destination, int32_t count,
                           uint8_t* feedback) {
  for (int32_t i = 0; i < count; ++i) {
    // Kept aside: the destination may be the source.
    std::memcpy(buffer_.data(), source + i * block_size_, block_size_);
    uint8_t* block = destination + i * block_size_;
    std::memmove(block, source + i * block_size_, block_size_);
    DecryptBlock(block);
    // Needs the feedback from before this block, so it comes ahead of the update below.
    XorBytes(block, feedback, block_size_, block);
    XorBytes(feedback, buffer_.data(), block_size_, feedback);
  }
}

void TCipher::EncryptBuffer(const uint8_t* source, uint8_t* destination, int32_t size) {
  CheckInitialized();
  // With 16-byte blocks, 40 bytes give 2 full blocks, offset 32 and a tail of 8.
  const int32_t blocks = size / block_size_;
  EncryptChain(source, destination, blocks, feedback_.data());
  const int32_t offset = blocks * block_size_;
  if (offset < size) ApplyKeystream(source + offset, destination + offset, size - offset);
}

void TCipher::DecryptBuffer(const uint8_t* source, uint8_t* destination, int32_t size) {
  CheckInitialized();
  const int32_t blocks = size / block_size_;
  DecryptChain(source, destination, blocks, feedback_.data());
  const int32_t offset = blocks * block_size_;
  if (offset < size) ApplyKeystream(source + offset, destination + offset, size - offset);
}

// After kWipe the feedback no longer matches the vector, and kCalc leaves the chain where it
// stands; other actions start and end at the vector.
void TCipher::PrepareChain(TPAction action) {
  if (action == TPAction::kWipe) {
    RandomXorFill(TimeSeed(), feedback_.data(), block_size_);
  } else if (action != TPAction::kCalc) {
    RestartChain();
  }
}

void TCipher::BeginAction(TPAction action) {
  CheckInitialized();
  PrepareChain(action);
  TProtection::BeginAction(action);
}

void TCipher::EndAction(TPAction action) {
  TProtection::EndAction(action);
  PrepareChain(action);
}

// Decoding decrypts before the base class sees the data, and the other actions encrypt after it,
// so decoding undoes the layers in reverse order.
void TCipher::ProcessBuffer(uint8_t* buffer, int32_t size, TPAction action) {
  if (action == TPAction::kDecode) {
    if (Performs(action)) DecryptBuffer(buffer, buffer, size);
    TProtection::ProcessBuffer(buffer, size, action);
  } else {
    TProtection::ProcessBuffer(buffer, size, action);
    if (Performs(action)) EncryptBuffer(buffer, buffer, size);
  }
}

}  // namespace rz
