// Checks every cipher against a second implementation: single blocks on
// random keys and data, then whole buffers and page set-ups against the
// feedback chaining modelled on top of the reference's block functions.
#include <cryptopp/blowfish.h>
#include <cryptopp/des.h>
#include <cryptopp/rijndael.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/square.h>
#include <cryptopp/twofish.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/crypto/cipher_blowfish.h"
#include "engine/crypto/cipher_des.h"
#include "engine/crypto/cipher_rijndael.h"
#include "engine/crypto/cipher_square.h"
#include "engine/crypto/cipher_twofish.h"
#include "engine/crypto/page_cipher.h"
#include "engine/crypto/rijndael_aesni.h"
#include "engine/crypto/test_hex.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;
using BlockFunction = std::function<void(uint8_t*)>;

// Keeps the low byte of each draw. The generator is passed by reference, so successive calls
// continue one sequence, which a fixed seed makes repeatable.
Bytes RandomBytes(std::mt19937& random, size_t count) {
  Bytes bytes(count);
  for (auto& b : bytes) b = uint8_t(random());
  return bytes;
}

// The reference's encryption and decryption of one block under a key.
struct ReferenceCipher {
  // Both work in place on one block, whose size the caller must know from the algorithm.
  BlockFunction encrypt;
  BlockFunction decrypt;
};

template <class Algorithm>
ReferenceCipher Reference(const Bytes& key) {
  // The lambdas below share ownership of these keyed objects, so they outlive this call, and
  // copying a std::function does not copy the key schedule. The key must already have a length the
  // library accepts, which is why callers pad it first.
  auto e = std::make_shared<typename Algorithm::Encryption>(key.data(), key.size());
  auto d = std::make_shared<typename Algorithm::Decryption>(key.data(), key.size());
  return {[e](uint8_t* b) { e->ProcessBlock(b); }, [d](uint8_t* b) { d->ProcessBlock(b); }};
}

// The 24-byte triple DES block built from reference DES passes over three
// lanes, exchanging bytes 4-7 and 8-11 between the passes.
ReferenceCipher ReferenceTripleLaneDes(const Bytes& key) {
  std::vector<ReferenceCipher> des;
  for (int k = 0; k < 3; ++k) {
    // Key k is bytes 8k to 8k + 7, the same split that TCipher_1DES::ScheduleKey makes. The caller
    // must supply at least 24 bytes.
    des.push_back(Reference<CryptoPP::DES>(Bytes(key.begin() + 8 * k, key.begin() + 8 * k + 8)));
  }
  auto passes = [des](uint8_t* block, bool encrypt) {
    const int keys[3] = {encrypt ? 0 : 2, 1, encrypt ? 2 : 0};
    for (int pass = 0; pass < 3; ++pass) {
      // Runs before passes 1 and 2 only; the result of the last pass stays as it is.
      if (pass > 0) std::swap_ranges(block + 4, block + 8, block + 8);
      // True for passes 0 and 2 when encrypting and for pass 1 alone when decrypting, which gives
      // encrypt-decrypt-encrypt and its inverse.
      const bool forward = (pass == 1) != encrypt;
      for (int lane = 0; lane < 3; ++lane) {
        (forward ? des[keys[pass]].encrypt : des[keys[pass]].decrypt)(block + 8 * lane);
      }
    }
  };
  return {[passes](uint8_t* b) { passes(b, true); }, [passes](uint8_t* b) { passes(b, false); }};
}

// Appends zero bytes as TCipher::Init does. A key longer than the length would be cut, because
// resize works both ways.
Bytes Padded(const Bytes& key, size_t length) {
  Bytes padded(key);
  padded.resize(length, 0);
  return padded;
}

// One case of the random comparison: our class keyed with `length` bytes,
// and the reference keyed as our class fits that key.
struct ClassCase {
  // Goes into the failure trace, so the two Rijndael entries need different names.
  const char* name;
  std::function<std::unique_ptr<TCipher>()> create;
  // In ascending order: the whole-buffer test takes the last entry as its key length.
  std::vector<int> key_lengths;
  std::function<ReferenceCipher(const Bytes& key)> reference;
};

// Lengths such as 5, 3 or 7 bytes are there to test how a short key is fitted. Blowfish alone
// hands its key to the reference unpadded, because it cycles over the bytes given and zero bytes
// would change the result.
std::vector<ClassCase> ClassCases() {
  return {
      {"Rijndael",
       [] { return std::make_unique<TCipher_Rijndael>(); },
       {5, 16, 20, 24, 32},
       [](const Bytes& k) {
         // A 5-byte key is padded to 16 bytes, a 20-byte key to 24 and a 32-byte key stays as it
         // is, so the reference gets one of the three AES key sizes.
         return Reference<CryptoPP::Rijndael>(Padded(k, k.size() <= 16   ? 16
                                                        : k.size() <= 24 ? 24
                                                                         : 32));
       }},
      {"Rijndael without AES instructions",
       [] { return std::make_unique<TCipher_Rijndael>(AesInstructions::kNever); },
       {16, 24, 32},
       [](const Bytes& k) {
         // The same fitting as in the entry above, so the portable code is held to the same
         // reference even on a CPU that has the instructions.
         return Reference<CryptoPP::Rijndael>(Padded(k, k.size() <= 16   ? 16
                                                        : k.size() <= 24 ? 24
                                                                         : 32));
       }},
      {"1DES",
       [] { return std::make_unique<TCipher_1DES>(); },
       {3, 8},
       [](const Bytes& k) { return Reference<CryptoPP::DES>(Padded(k, 8)); }},
      {"3DES",
       [] { return std::make_unique<TCipher_3DES>(); },
       {16, 24},
       [](const Bytes& k) { return Reference<CryptoPP::DES_EDE3>(Padded(k, 24)); }},
      {"3TDES",
       [] { return std::make_unique<TCipher_3TDES>(); },
       {16, 24},
       [](const Bytes& k) { return ReferenceTripleLaneDes(Padded(k, 24)); }},
      {"Blowfish",
       [] { return std::make_unique<TCipher_Blowfish>(); },
       {4, 13, 32, 56},
       [](const Bytes& k) { return Reference<CryptoPP::Blowfish>(k); }},
      {"Twofish",
       [] { return std::make_unique<TCipher_Twofish>(); },
       {7, 16, 20, 24, 25, 32},
       [](const Bytes& k) {
         // Here 25 bytes, just past the middle size, must move up to 32.
         return Reference<CryptoPP::Twofish>(Padded(k, k.size() <= 16   ? 16
                                                       : k.size() <= 24 ? 24
                                                                        : 32));
       }},
      {"Square",
       [] { return std::make_unique<TCipher_Square>(); },
       {9, 16},
       [](const Bytes& k) { return Reference<CryptoPP::Square>(Padded(k, 16)); }},
  };
}

TEST(CipherReferenceTest, SingleBlocksOnRandomKeys) {
  // The fixed seed gives the same keys and data on each run. Cases draw from one sequence, so a
  // new case or length changes the data of those after it.
  std::mt19937 random(197);
  for (const ClassCase& c : ClassCases()) {
    // One object serves all lengths and trials of a case, so a key that left traces in the next
    // schedule would show up as a mismatch.
    std::unique_ptr<TCipher> cipher = c.create();
    for (int length : c.key_lengths) {
      for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(std::string(c.name) + " key length " + std::to_string(length));
        const Bytes key = RandomBytes(random, length);
        // The vector does not matter here, since EncryptBlock and DecryptBlock go past the
        // chaining.
        cipher->Init(key.data(), length, nullptr);
        ReferenceCipher reference = c.reference(key);
        Bytes block = RandomBytes(random, cipher->BlockSize());
        Bytes expected = block;
        reference.encrypt(expected.data());
        cipher->EncryptBlock(block.data());
        ASSERT_EQ(ToHex(block), ToHex(expected));
        // Both sides now hold the same ciphertext, so this compares decryption on its own,
        // independent of the encryption just tested.
        reference.decrypt(expected.data());
        cipher->DecryptBlock(block.data());
        ASSERT_EQ(ToHex(block), ToHex(expected));
      }
    }
  }
}

// The chaining written out from its definition over a reference block
// function: full blocks B = E(P xor F), F = B xor F; a partial tail xored
// with E(F).
Bytes ModelEncrypt(const ReferenceCipher& reference, Bytes feedback, const Bytes& plain) {
  // The feedback is passed by value, so the caller's vector is unchanged and can serve for the
  // next buffer. Its length also sets the block size.
  const size_t n = feedback.size();
  Bytes out(plain.size());
  size_t offset = 0;
  // For 40 bytes, 16-byte blocks leave a tail of 8 from offset 32, 24-byte blocks a tail of 16
  // from offset 24, and 8-byte blocks none.
  for (; offset + n <= plain.size(); offset += n) {
    for (size_t i = 0; i < n; ++i) out[offset + i] = plain[offset + i] ^ feedback[i];
    reference.encrypt(&out[offset]);
    // The ciphertext is xored into the feedback and does not replace it, so each block depends on
    // the whole chain before it.
    for (size_t i = 0; i < n; ++i) feedback[i] ^= out[offset + i];
  }
  if (offset < plain.size()) {
    // The feedback may be overwritten because the model ends here; TCipher::ApplyKeystream has to
    // keep it for the next buffer.
    reference.encrypt(feedback.data());
    for (size_t i = offset; i < plain.size(); ++i) out[i] = plain[i] ^ feedback[i - offset];
  }
  return out;
}

TEST(CipherReferenceTest, WholeBuffersFollowTheChaining) {
  std::mt19937 random(1107);
  for (const ClassCase& c : ClassCases()) {
    std::unique_ptr<TCipher> cipher = c.create();
    const int length = c.key_lengths.back();
    const Bytes key = RandomBytes(random, length);
    const Bytes vector = RandomBytes(random, cipher->BlockSize());
    cipher->Init(key.data(), length, vector.data());
    ReferenceCipher reference = c.reference(key);
    // Size 0 does nothing, 5 is below the smallest block and uses keystream alone, and 40 and 1000
    // mix full blocks with tails that depend on the block size: 1000 is exactly 125 blocks of 8,
    // but 62 blocks of 16 and a tail of 8.
    for (size_t size : {size_t(0), size_t(5), size_t(40), size_t(1000)}) {
      SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(size));
      const Bytes plain = RandomBytes(random, size);
      Bytes buffer = plain;
      // The previous size left the feedback at the end of its chain, while the model starts from
      // the vector each time.
      cipher->RestartChain();
      cipher->EncryptBuffer(buffer.data(), buffer.data(), int32_t(size));
      ASSERT_EQ(ToHex(buffer), ToHex(ModelEncrypt(reference, vector, plain)));
      // Decryption has to begin at the feedback that encryption began with, or the first block
      // would already come out wrong.
      cipher->RestartChain();
      cipher->DecryptBuffer(buffer.data(), buffer.data(), int32_t(size));
      ASSERT_EQ(ToHex(buffer), ToHex(plain));
    }
  }
}

// The AES instructions and the portable code agree on every key length and
// on runs of blocks longer and shorter than the instructions take at once.
TEST(CipherReferenceTest, RijndaelPathsAgree) {
  if (!AesInstructionsPresent()) GTEST_SKIP() << "this CPU has no AES instructions";
  std::mt19937 random(197);
  for (int length : {16, 24, 32}) {
    TCipher_Rijndael hardware, portable(AesInstructions::kNever);
    const Bytes key = RandomBytes(random, length);
    hardware.Init(key.data(), length, nullptr);
    portable.Init(key.data(), length, nullptr);
    // The last size is 4151 bytes: 259 blocks, a count that is no multiple of a small power of
    // two, and a tail of 7.
    for (size_t size : {size_t(16), size_t(40), size_t(64), size_t(4096 + 16 * 3 + 7)}) {
      SCOPED_TRACE("key length " + std::to_string(length) + " size " + std::to_string(size));
      const Bytes plain = RandomBytes(random, size);
      Bytes by_hardware = plain, by_portable = plain;
      hardware.EncryptBuffer(by_hardware.data(), by_hardware.data(), int32_t(size));
      portable.EncryptBuffer(by_portable.data(), by_portable.data(), int32_t(size));
      ASSERT_EQ(by_hardware, by_portable);
      // There is no restart before this, so decryption continues from the feedback of the
      // encryption and does not give back the plain bytes. Only the agreement of the two paths is
      // checked.
      hardware.DecryptBuffer(by_hardware.data(), by_hardware.data(), int32_t(size));
      portable.DecryptBuffer(by_portable.data(), by_portable.data(), int32_t(size));
      ASSERT_EQ(by_hardware, by_portable);
      // The data could match while the feedback differs, and then the next buffer would go wrong.
      // It is also carried into the next size here.
      EXPECT_EQ(ToHex(hardware.Feedback(), 16), ToHex(portable.Feedback(), 16));
    }
  }
}

// Takes the digest from the second implementation, so that the path from password to key is
// checked along with the cipher.
template <class Hash>
Bytes ReferenceDigest(const std::string& password) {
  Hash hash;
  Bytes digest(hash.DigestSize());
  hash.CalculateDigest(digest.data(), reinterpret_cast<const uint8_t*>(password.data()),
                       password.size());
  return digest;
}

// Each crypto code: the key is the leading bytes of the password's RIPEMD
// digest that the class takes, the initial vector all 0xFF.
TEST(CipherReferenceTest, PageSetUpsEncryptAPageAsModelled) {
  // The escapes fix the exact bytes to be hashed, whatever the encoding of the source file. The
  // space after the last escape keeps the 7 from being read as one more hexadecimal digit.
  const std::string password =
      "\xC3\xD2\xCB\xD1\xCA\xBC\xE8\xD2\xB9 7";  // Thai text, code page 874
  const Bytes digest128 = ReferenceDigest<CryptoPP::RIPEMD128>(password);
  const Bytes digest256 = ReferenceDigest<CryptoPP::RIPEMD256>(password);
  auto first = [](const Bytes& d, size_t n) { return Bytes(d.begin(), d.begin() + n); };
  // The index is the crypto code, so the order matters. Single DES takes 8 of the 16 digest bytes,
  // while the triple-lane cipher takes all 16 and gets a K3 of zero bytes.
  const ReferenceCipher references[kPageCipherCodes] = {
      Reference<CryptoPP::Rijndael>(digest128),      Reference<CryptoPP::Rijndael>(digest256),
      Reference<CryptoPP::DES>(first(digest128, 8)), ReferenceTripleLaneDes(Padded(digest128, 24)),
      Reference<CryptoPP::Blowfish>(digest256),      Reference<CryptoPP::Twofish>(digest128),
      Reference<CryptoPP::Twofish>(digest256),       Reference<CryptoPP::Square>(digest128),
  };
  std::mt19937 random(2103);
  const Bytes page = RandomBytes(random, 4096);
  for (uint8_t code = 0; code < kPageCipherCodes; ++code) {
    SCOPED_TRACE(int(code));
    std::unique_ptr<TCipher> cipher = CreatePageCipher(code, password);
    // Its length tells ModelEncrypt the block size for this code.
    const Bytes vector(cipher->BlockSize(), 0xFF);
    EXPECT_EQ(ToHex(cipher->Vector(), cipher->BlockSize()), ToHex(vector));
    // A whole page, a keystream-only tail, two blocks and a tail, nothing.
    for (size_t size : {size_t(4096), size_t(5), size_t(40), size_t(0)}) {
      SCOPED_TRACE(size);
      const Bytes plain(page.begin(), page.begin() + size);
      Bytes buffer = plain;
      // A fresh cipher for each buffer, as the page store does.
      CreatePageCipher(code, password)->EncryptBuffer(buffer.data(), buffer.data(), int32_t(size));
      EXPECT_EQ(ToHex(buffer), ToHex(ModelEncrypt(references[code], vector, plain)));
      // A new object decrypts, so the result can depend only on the code and the password, with no
      // state left over from encrypting.
      CreatePageCipher(code, password)->DecryptBuffer(buffer.data(), buffer.data(), int32_t(size));
      EXPECT_EQ(buffer, plain);
    }
  }
  // An unknown code yields null and no exception, so a caller has to test the pointer.
  EXPECT_EQ(CreatePageCipher(8, password), nullptr);
}

// One keyed page cipher serves page after page, in any order of encrypting
// and decrypting, with the results of a fresh cipher per page.
TEST(CipherReferenceTest, KeyedPageCipherMatchesAFreshCipherPerPage) {
  const std::string password = "page password";
  std::mt19937 random(4096);
  for (uint8_t code = 0; code < kPageCipherCodes; ++code) {
    SCOPED_TRACE(int(code));
    std::unique_ptr<PageCipher> keyed = PageCipher::Create(code, password);
    // The full page after the 40-byte one matters most: feedback left behind by a shorter buffer
    // would spoil it.
    for (size_t size : {size_t(4096), size_t(40), size_t(4096), size_t(5)}) {
      const Bytes plain = RandomBytes(random, size);
      Bytes expected = plain;
      CreatePageCipher(code, password)
          ->EncryptBuffer(expected.data(), expected.data(), int32_t(size));
      Bytes page = plain;
      keyed->EncryptPage(page.data(), int32_t(size));
      ASSERT_EQ(page, expected);
      // The caller restarts nothing, so EncryptPage and DecryptPage must each begin from the
      // vector on their own.
      keyed->DecryptPage(page.data(), int32_t(size));
      ASSERT_EQ(page, plain);
    }
  }
  EXPECT_EQ(PageCipher::Create(8, password), nullptr);
}

}  // namespace
}  // namespace rz
