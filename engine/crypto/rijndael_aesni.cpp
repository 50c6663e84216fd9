/*
 * Runs Rijndael on 16-byte blocks with the CPU's AES instructions. Each routine loads the caller's
 * key schedule into a local array, takes the blocks through the rounds and stores them. The chain
 * routines also carry the feedback value from block to block and write it back at the end, so a
 * later call can go on with the same chain. On other architectures the presence check answers
 * false and the routines do nothing.
 */
#include "engine/crypto/rijndael_aesni.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Only the functions marked RZ_AES_TARGET use the instructions, so the rest of
// the program runs on any CPU of the architecture.
#define RZ_AES_TARGET __attribute__((target("aes,sse4.1")))

namespace rz {
namespace {

// Enough for 14 rounds, the most AES has (with a 256-bit key), plus the key applied before the
// first round.
constexpr int kMaxRoundKeys = 15;
// Decryption blocks in flight at once: independent blocks hide the latency
// of each round instruction.
constexpr int kParallelBlocks = 4;

struct RoundKeys {
  __m128i key[kMaxRoundKeys];
};

// Round key i starts at word 4 * i, so 10 rounds read 44 words. rounds must not exceed 14, or the
// copy would run past the array; entries after the last key stay unset and are not used.
RZ_AES_TARGET inline RoundKeys LoadRoundKeys(const uint32_t* schedule, int rounds) {
  RoundKeys keys;
  for (int i = 0; i <= rounds; ++i) {
    keys.key[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(schedule + 4 * i));
  }
  return keys;
}

// The unaligned load lets blocks, schedules and feedback start at any address.
RZ_AES_TARGET inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

RZ_AES_TARGET inline void Store(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Key 0 is mixed in first, then come rounds - 1 full rounds and the final one, which has its own
// instruction because it leaves out MixColumns.
RZ_AES_TARGET inline __m128i Encrypt(const RoundKeys& keys, int rounds, __m128i state) {
  state = _mm_xor_si128(state, keys.key[0]);
  for (int i = 1; i < rounds; ++i) state = _mm_aesenc_si128(state, keys.key[i]);
  return _mm_aesenclast_si128(state, keys.key[rounds]);
}

// Walks the keys upwards just as encryption does, which is why it needs the separate decryption
// schedule; the encryption schedule would give wrong bytes.
RZ_AES_TARGET inline __m128i Decrypt(const RoundKeys& keys, int rounds, __m128i state) {
  state = _mm_xor_si128(state, keys.key[0]);
  for (int i = 1; i < rounds; ++i) state = _mm_aesdec_si128(state, keys.key[i]);
  return _mm_aesdeclast_si128(state, keys.key[rounds]);
}

}  // namespace

bool AesInstructionsPresent() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const bool present = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
  return present;
}

RZ_AES_TARGET void AesNiEncryptBlock(const uint32_t* schedule, int rounds, uint8_t* block) {
  Store(block, Encrypt(LoadRoundKeys(schedule, rounds), rounds, Load(block)));
}

RZ_AES_TARGET void AesNiDecryptBlock(const uint32_t* schedule, int rounds, uint8_t* block) {
  Store(block, Decrypt(LoadRoundKeys(schedule, rounds), rounds, Load(block)));
}

RZ_AES_TARGET void AesNiEncryptChain(const uint32_t* schedule, int rounds, const uint8_t* source,
                                     uint8_t* destination, int32_t count, uint8_t* feedback) {
  const RoundKeys keys = LoadRoundKeys(schedule, rounds);
  __m128i f = Load(feedback);
  // Strictly one block after another: the input of each block needs the ciphertext of the one
  // before.
  for (int32_t i = 0; i < count; ++i) {
    const __m128i b = Encrypt(keys, rounds, _mm_xor_si128(Load(source + 16 * i), f));
    // The feedback gathers every ciphertext block so far, F ^ B0 ^ B1 after two, whereas plain CBC
    // would keep only the last one.
    f = _mm_xor_si128(f, b);
    Store(destination + 16 * i, b);
  }
  Store(feedback, f);
}

RZ_AES_TARGET void AesNiDecryptChain(const uint32_t* schedule, int rounds, const uint8_t* source,
                                     uint8_t* destination, int32_t count, uint8_t* feedback) {
  const RoundKeys keys = LoadRoundKeys(schedule, rounds);
  __m128i f = Load(feedback);
  // Shared by both loops: with count 10 the first takes blocks 0 to 7 in two rounds of four, the
  // second blocks 8 and 9.
  int32_t i = 0;
  // Each chaining value depends only on ciphertext, so several blocks are
  // decrypted side by side; all are loaded before any is stored.
  for (; i + kParallelBlocks <= count; i += kParallelBlocks) {
    __m128i b[kParallelBlocks], p[kParallelBlocks];
    for (int j = 0; j < kParallelBlocks; ++j) {
      b[j] = Load(source + 16 * (i + j));
      p[j] = _mm_xor_si128(b[j], keys.key[0]);
    }
    for (int r = 1; r < rounds; ++r) {
      for (int j = 0; j < kParallelBlocks; ++j) p[j] = _mm_aesdec_si128(p[j], keys.key[r]);
    }
    for (int j = 0; j < kParallelBlocks; ++j) {
      p[j] = _mm_xor_si128(_mm_aesdeclast_si128(p[j], keys.key[rounds]), f);
      // Comes after f was used for p[j], which depends only on earlier ciphertext. It uses the
      // loaded copy, since in-place work overwrites the source.
      f = _mm_xor_si128(f, b[j]);
      Store(destination + 16 * (i + j), p[j]);
    }
  }
  for (; i < count; ++i) {
    const __m128i b = Load(source + 16 * i);
    Store(destination + 16 * i, _mm_xor_si128(Decrypt(keys, rounds, b), f));
    f = _mm_xor_si128(f, b);
  }
  Store(feedback, f);
}

}  // namespace rz

#else  // no AES instructions on this architecture: the portable code serves

namespace rz {

bool AesInstructionsPresent() { return false; }
void AesNiEncryptBlock(const uint32_t*, int, uint8_t*) {}
void AesNiDecryptBlock(const uint32_t*, int, uint8_t*) {}
void AesNiEncryptChain(const uint32_t*, int, const uint8_t*, uint8_t*, int32_t, uint8_t*) {}
void AesNiDecryptChain(const uint32_t*, int, const uint8_t*, uint8_t*, int32_t, uint8_t*) {}

}  // namespace rz

#endif
