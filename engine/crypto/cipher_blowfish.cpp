/*
 * Runs Blowfish over one 8-byte block, with its 18 P words and four S-boxes of 256 words held in
 * the base class's context. ScheduleKey must fill that state before a block is processed: it
 * starts from pi, xors the key in and then lets Crypt rewrite the very state it reads. Both
 * directions share Crypt and differ only in the order of the P words.
 */
#include "engine/crypto/cipher_blowfish.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/crypto/pi_words.h"

namespace rz {
namespace {

constexpr int kRounds = 16;
constexpr int kPWords = kRounds + 2;
constexpr int kStateWords = kPWords + 4 * 256;  // P-array, then the four S-boxes

// The initial P-array and S-boxes: the hexadecimal digits of pi.
const std::vector<uint32_t>& InitialState() {
  static const std::vector<uint32_t> state = PiFractionWords(kStateWords);
  return state;
}

}  // namespace

TCipher_Blowfish::TCipher_Blowfish() : TCipher(8, 56, kStateWords) {}

void TCipher_Blowfish::Crypt(uint32_t& left, uint32_t& right, bool encrypt) const {
  const uint32_t* p = Context();
  const uint32_t* s = Context() + kPWords;
  auto f = [s](uint32_t x) {
    return ((s[ByteOf(x, 3)] + s[256 + ByteOf(x, 2)]) ^ s[512 + ByteOf(x, 1)]) +
           s[768 + ByteOf(x, 0)];
  };
  for (int round = 0; round < kRounds; ++round) {
    // Decryption takes p[17] down to p[2] in the rounds, leaving p[1] and p[0] for the end.
    left ^= p[encrypt ? round : kPWords - 1 - round];
    right ^= f(left);
    std::swap(left, right);
  }
  // Undoes the swap of the last round, so that the final two P words meet the right halves.
  std::swap(left, right);
  right ^= p[encrypt ? kRounds : 1];
  left ^= p[encrypt ? kRounds + 1 : 0];
}

void TCipher_Blowfish::ScheduleKey(const uint8_t* padded_key, int32_t length) {
  uint32_t* state = Context();
  const std::vector<uint32_t>& initial = InitialState();
  std::copy(initial.begin(), initial.end(), state);
  // Without key bytes there is nothing to cycle through: the P-array keeps
  // pi, and the state is still mixed below.
  if (length > 0) {
    // The position runs on across words: a 5-byte key gives the first word bytes 0 to 3 and the
    // second bytes 4, 0, 1, 2.
    int position = 0;
    for (int i = 0; i < kPWords; ++i) {
      uint32_t word = 0;
      for (int b = 0; b < 4; ++b) {
        word = word << 8 | padded_key[position];
        position = (position + 1) % length;
      }
      state[i] ^= word;
    }
  }
  uint32_t left = 0, right = 0;
  // Each pair must be stored before the next Crypt, which already reads it. The 1042 words are
  // even in number, so 521 passes fill the state exactly.
  for (int i = 0; i < kStateWords; i += 2) {
    Crypt(left, right, true);
    state[i] = left;
    state[i + 1] = right;
  }
}

void TCipher_Blowfish::CryptBlock(uint8_t* block, bool encrypt) const {
  uint32_t left = LoadBE32(block), right = LoadBE32(block + 4);
  Crypt(left, right, encrypt);
  StoreBE32(block, left);
  StoreBE32(block + 4, right);
}

void TCipher_Blowfish::EncryptBlock(uint8_t* block) { CryptBlock(block, true); }
void TCipher_Blowfish::DecryptBlock(uint8_t* block) { CryptBlock(block, false); }

}  // namespace rz
