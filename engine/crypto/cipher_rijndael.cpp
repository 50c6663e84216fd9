/*
 * Runs AES on 16-byte blocks, either through lookup tables or through the CPU's AES instructions,
 * as settled once at construction. ScheduleKey must come first: it sets the round count and fills
 * the context with an encryption schedule followed by a decryption schedule, which both paths
 * read. On the table path one routine serves both directions, told apart by the tables, S-box,
 * schedule and column step it is given.
 */
#include "engine/crypto/cipher_rijndael.h"

#include "engine/base/byte_order.h"
#include "engine/crypto/gf256.h"
#include "engine/crypto/rijndael_aesni.h"

namespace rz {
namespace {

constexpr uint16_t kPolynomial = 0x11B;
constexpr int kMaxRounds = 14;
// 60 words cover the longest schedule. Shorter keys leave the tail unused, so the decryption half
// starts at the same offset for every key size.
constexpr int kScheduleWords = 4 * (kMaxRounds + 1);  // each way

// The S-box (inversion followed by the affine map with constant 0x63), its
// inverse, and round tables joining the S-box with MixColumns (Encrypt) or
// the inverse S-box with InvMixColumns (Decrypt). Table t holds the column
// for a byte of row t; columns are little-endian words, row 0 lowest.
struct Tables {
  uint8_t sbox[256];
  uint8_t inverse_sbox[256];
  uint32_t encrypt[4][256];
  uint32_t decrypt[4][256];

  Tables() {
    for (int x = 0; x < 256; ++x) {
      const uint8_t inverse = GfInverse(uint8_t(x), kPolynomial);
      uint8_t s = 0x63;
      // XORs the inverse rotated left by 0 to 4 bits into the constant. The mask turns the right
      // shift of 8 into 0 when shift is 0. For x = 1 the inverse is 1, the rotations give 0x1F,
      // and s = 0x63 ^ 0x1F = 0x7C.
      for (int shift = 0; shift < 5; ++shift) {
        s ^= uint8_t(inverse << shift | inverse >> ((8 - shift) & 7));
      }
      sbox[x] = s;
      inverse_sbox[s] = uint8_t(x);
    }
    // Needs its own loop: the first one fills inverse_sbox in the order of s, so it is complete
    // only when that loop ends.
    for (int x = 0; x < 256; ++x) {
      auto column = [](uint8_t v, uint8_t m0, uint8_t m1, uint8_t m2, uint8_t m3) {
        return uint32_t{GfMultiply(v, m0, kPolynomial)} |
               uint32_t{GfMultiply(v, m1, kPolynomial)} << 8 |
               uint32_t{GfMultiply(v, m2, kPolynomial)} << 16 |
               uint32_t{GfMultiply(v, m3, kPolynomial)} << 24;
      };
      // For x = 1, sbox gives 0x7C; times 2, 1, 1 and 3 that is F8, 7C, 7C, 84, packed as
      // 0x847C7CF8.
      const uint32_t e = column(sbox[x], 2, 1, 1, 3);
      const uint32_t d = column(inverse_sbox[x], 14, 9, 13, 11);
      for (int t = 0; t < 4; ++t) {
        // The mixing matrix is circulant, so the column for row t is the row 0 column moved down t
        // bytes, which is a left rotation in a little-endian word.
        encrypt[t][x] = Rotl32(e, 8 * t);
        decrypt[t][x] = Rotl32(d, 8 * t);
      }
    }
  }
};

const Tables& RijndaelTables() {
  static const Tables tables;
  return tables;
}

uint32_t SubWord(const Tables& t, uint32_t w) {
  return uint32_t{t.sbox[ByteOf(w, 0)]} | uint32_t{t.sbox[ByteOf(w, 1)]} << 8 |
         uint32_t{t.sbox[ByteOf(w, 2)]} << 16 | uint32_t{t.sbox[ByteOf(w, 3)]} << 24;
}

// One round over the four columns. Encryption reads row r from column c + r
// (ShiftRows), decryption from column c - r.
void Round(const uint32_t table[4][256], const uint32_t* in, uint32_t* out,
           const uint32_t* round_key, int direction) {
  // in and out must be different arrays, as later columns still read earlier input words. The mask
  // also wraps negative indexes: column 0 with direction -1 reads column 3.
  for (int c = 0; c < 4; ++c) {
    out[c] = table[0][ByteOf(in[c], 0)] ^ table[1][ByteOf(in[(c + direction) & 3], 1)] ^
             table[2][ByteOf(in[(c + 2 * direction) & 3], 2)] ^
             table[3][ByteOf(in[(c + 3 * direction) & 3], 3)] ^ round_key[c];
  }
}

// The last round has no column mixing, so it looks up the bare S-box instead of the round tables.
void FinalRound(const uint8_t* sbox, const uint32_t* in, uint8_t* block, const uint32_t* round_key,
                int direction) {
  for (int c = 0; c < 4; ++c) {
    const uint32_t w = uint32_t{sbox[ByteOf(in[c], 0)]} |
                       uint32_t{sbox[ByteOf(in[(c + direction) & 3], 1)]} << 8 |
                       uint32_t{sbox[ByteOf(in[(c + 2 * direction) & 3], 2)]} << 16 |
                       uint32_t{sbox[ByteOf(in[(c + 3 * direction) & 3], 3)]} << 24;
    StoreLE32(block + 4 * c, w ^ round_key[c]);
  }
}

// Uses rounds + 1 round keys: one before the first round, one in each of the rounds - 1 table
// rounds and one in the final round. The block is written only at the end.
void Cipher(const uint32_t table[4][256], const uint8_t* sbox, const uint32_t* schedule, int rounds,
            int direction, uint8_t* block) {
  uint32_t state[4], next[4];
  for (int c = 0; c < 4; ++c) state[c] = LoadLE32(block + 4 * c) ^ schedule[c];
  for (int round = 1; round < rounds; ++round) {
    Round(table, state, next, schedule + 4 * round, direction);
    for (int c = 0; c < 4; ++c) state[c] = next[c];
  }
  FinalRound(sbox, state, block, schedule + 4 * rounds, direction);
}

}  // namespace

TCipher_Rijndael::TCipher_Rijndael(AesInstructions use)
    : TCipher(16, 32, 2 * kScheduleWords),
      aes_instructions_(use == AesInstructions::kWhenPresent && AesInstructionsPresent()) {}

const uint32_t* TCipher_Rijndael::DecryptionSchedule() const { return Context() + kScheduleWords; }

void TCipher_Rijndael::ScheduleKey(const uint8_t* padded_key, int32_t length) {
  const Tables& t = RijndaelTables();
  // A 20-byte key takes 6 words, hence 12 rounds and 52 schedule words. The load below then reads
  // 24 bytes, so the padding must reach the chosen size.
  const int key_words = length <= 16 ? 4 : length <= 24 ? 6 : 8;
  rounds_ = key_words + 6;
  const int words = 4 * (rounds_ + 1);
  uint32_t* encrypt = Context();
  uint32_t* decrypt = Context() + kScheduleWords;

  for (int i = 0; i < key_words; ++i) encrypt[i] = LoadLE32(padded_key + 4 * i);
  uint8_t round_constant = 1;
  for (int i = key_words; i < words; ++i) {
    uint32_t w = encrypt[i - 1];
    if (i % key_words == 0) {
      // Row 0 is the low byte, so rotating right by 8 moves row 1 into row 0, and the round
      // constant lands in row 0.
      w = SubWord(t, Rotr32(w, 8)) ^ round_constant;
      round_constant = GfMultiply(round_constant, 2, kPolynomial);
    } else if (key_words > 6 && i % key_words == 4) {
      // Only 8-word keys get this extra substitution, halfway between the rotated words, for
      // example at i = 12.
      w = SubWord(t, w);
    }
    encrypt[i] = encrypt[i - key_words] ^ w;
  }

  // The equivalent inverse cipher: round keys in reverse order, the inner
  // ones passed through InvMixColumns (decrypt[t][sbox[b]] is InvMixColumns
  // of byte b in row t).
  for (int round = 0; round <= rounds_; ++round) {
    for (int c = 0; c < 4; ++c) {
      const uint32_t w = encrypt[4 * (rounds_ - round) + c];
      // The first and last keys stay unmixed because no InvMixColumns step follows their use. With
      // 10 rounds, decryption round 3 takes the mixed form of encryption round key 7.
      const bool inner = round > 0 && round < rounds_;
      decrypt[4 * round + c] =
          inner ? t.decrypt[0][t.sbox[ByteOf(w, 0)]] ^ t.decrypt[1][t.sbox[ByteOf(w, 1)]] ^
                      t.decrypt[2][t.sbox[ByteOf(w, 2)]] ^ t.decrypt[3][t.sbox[ByteOf(w, 3)]]
                : w;
    }
  }
}

void TCipher_Rijndael::EncryptBlock(uint8_t* block) {
  if (aes_instructions_) return AesNiEncryptBlock(EncryptionSchedule(), rounds_, block);
  const Tables& t = RijndaelTables();
  Cipher(t.encrypt, t.sbox, EncryptionSchedule(), rounds_, 1, block);
}

void TCipher_Rijndael::DecryptBlock(uint8_t* block) {
  if (aes_instructions_) return AesNiDecryptBlock(DecryptionSchedule(), rounds_, block);
  const Tables& t = RijndaelTables();
  Cipher(t.decrypt, t.inverse_sbox, DecryptionSchedule(), rounds_, -1, block);
}

void TCipher_Rijndael::EncryptChain(const uint8_t* source, uint8_t* destination, int32_t count,
                                    uint8_t* feedback) {
  // The qualified call bypasses virtual dispatch; an unqualified one would come straight back
  // here.
  if (!aes_instructions_) return TCipher::EncryptChain(source, destination, count, feedback);
  AesNiEncryptChain(EncryptionSchedule(), rounds_, source, destination, count, feedback);
}

void TCipher_Rijndael::DecryptChain(const uint8_t* source, uint8_t* destination, int32_t count,
                                    uint8_t* feedback) {
  if (!aes_instructions_) return TCipher::DecryptChain(source, destination, count, feedback);
  AesNiDecryptChain(DecryptionSchedule(), rounds_, source, destination, count, feedback);
}

}  // namespace rz
