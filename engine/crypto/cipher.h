#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/crypto/hash.h"
#include "engine/crypto/protection.h"

namespace rz {

// A cipher used before it has a key (code 3).
class ECipherException : public plat::Exception {
 public:
  ECipherException(int32_t code, std::string message)
      : Exception(std::move(message)), code_(code) {}
  int32_t ErrorCode() const { return code_; }

 private:
  int32_t code_;
};

// A block cipher that chains blocks by feedback and encrypts a final partial
// block as keystream, so buffers of any length keep their length. Keys come
// from a password through a key-hash class (RIPEMD-256 unless set).
class TCipher : public TProtection {
 public:
  static constexpr int32_t kFlagPasswordKey = 1;  // bit 0: the key came from InitKey
  static constexpr int32_t kFlagInitialized = 2;  // bit 1: a key schedule is in place

  ~TCipher() override;

  virtual const char* ClassName() const = 0;
  int32_t BlockSize() const { return block_size_; }
  // The largest key the algorithm takes, in bytes.
  int32_t KeySize() const { return key_size_; }
  int32_t Flags() const { return flags_; }

  // Null means RIPEMD-256. Takes effect at the next InitKey.
  void SetKeyHashClass(THashClass hash_class);
  THashClass KeyHashClass() const { return hash_class_; }

  // Hashes the password's bytes into the key. initial_vector (block size
  // bytes, may be Vector() itself) or null for an encrypted all-0xFF vector.
  void InitKey(std::string_view password, const uint8_t* initial_vector);
  // A negative length counts as 0; a longer key than KeySize() is cut.
  void Init(const uint8_t* key, int32_t length, const uint8_t* initial_vector);
  // Puts the chain back to the vector so the next buffer starts afresh.
  void RestartChain();

  // Any size; source and destination may be the same buffer.
  void EncryptBuffer(const uint8_t* source, uint8_t* destination, int32_t size);
  void DecryptBuffer(const uint8_t* source, uint8_t* destination, int32_t size);

  // One block of BlockSize() bytes in place.
  virtual void EncryptBlock(uint8_t* block) = 0;
  virtual void DecryptBlock(uint8_t* block) = 0;

  // The initial chaining value; the running one.
  uint8_t* Vector() { return vector_.data(); }
  const uint8_t* Feedback() const { return feedback_.data(); }

  void BeginAction(TPAction action) override;
  void EndAction(TPAction action) override;
  void ProcessBuffer(uint8_t* buffer, int32_t size, TPAction action) override;

 protected:
  // context_words: size of the key schedule in 32-bit words.
  TCipher(int32_t block_size, int32_t key_size, int32_t context_words);

  // The algorithm's key schedule into Context(). padded_key holds KeySize()
  // bytes: the length given bytes of the key followed by zeros.
  virtual void ScheduleKey(const uint8_t* padded_key, int32_t length) = 0;
  uint32_t* Context() { return context_.data(); }
  const uint32_t* Context() const { return context_.data(); }

  // The chaining over count full blocks, feedback updated: encryption
  // B = E(P xor F), F ^= B; decryption P = D(B) xor F, F ^= B. Source and
  // destination may be the same buffer. The defaults go block by block; an
  // algorithm with a faster path over many blocks overrides them.
  virtual void EncryptChain(const uint8_t* source, uint8_t* destination, int32_t count,
                            uint8_t* feedback);
  virtual void DecryptChain(const uint8_t* source, uint8_t* destination, int32_t count,
                            uint8_t* feedback);

 private:
  void WipeState();
  void CheckInitialized() const;
  // The step BeginAction and EndAction both take for an action.
  void PrepareChain(TPAction action);
  // A final partial block: xor with one encryption of the feedback.
  void ApplyKeystream(const uint8_t* source, uint8_t* destination, int32_t count);

  int32_t block_size_;
  int32_t key_size_;
  int32_t flags_ = 0;
  THashClass hash_class_;
  std::unique_ptr<THash> hash_;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> vector_;
  std::vector<uint8_t> feedback_;
  std::vector<uint32_t> context_;
};

// Makes a cipher of class C chained to protection; a non-empty password
// keys it at once (InitKey without initial vector).
template <class C>
std::unique_ptr<C> CreateCipher(std::string_view password,
                                std::shared_ptr<TProtection> protection = nullptr) {
  auto cipher = std::make_unique<C>();
  cipher->SetProtection(std::move(protection));
  if (!password.empty()) cipher->InitKey(password, nullptr);
  return cipher;
}

}  // namespace rz
