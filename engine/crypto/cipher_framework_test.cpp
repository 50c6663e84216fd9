/*
 * Tests the behaviour that the ciphers share through TCipher: the error before keying, the fitting
 * of passwords and raw keys, the vector, the restart of the chain, and also the class registry and
 * the refusal of circular protection. Many expectations come from a second cipher object keyed by
 * another route, so they show that two routes agree rather than that the algorithm is right. The
 * triple DES lane test compares with a fixed ciphertext instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/crypto/cipher_blowfish.h"
#include "engine/crypto/cipher_des.h"
#include "engine/crypto/cipher_registry.h"
#include "engine/crypto/cipher_rijndael.h"
#include "engine/crypto/cipher_twofish.h"
#include "engine/crypto/hash_ripemd.h"
#include "engine/crypto/page_cipher.h"
#include "engine/crypto/test_hex.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

// Leaves the plain bytes alone but moves the cipher's feedback on, so a second call on the same
// cipher continues the chain of the first.
Bytes Encrypted(TCipher& cipher, const Bytes& plain) {
  Bytes out(plain.size());
  cipher.EncryptBuffer(plain.data(), out.data(), int32_t(plain.size()));
  return out;
}

// The message of the ECipherException the action raises, with its code.
std::string CipherErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ECipherException& e) {
    return std::to_string(e.ErrorCode()) + " " + e.Message();
  }
  // An action that does not throw yields this text, so a missing exception shows up as a failed
  // comparison. Exceptions of other types pass through.
  return "no error";
}

TEST(CipherFrameworkTest, UnkeyedCipherRaisesCodeThree) {
  // With an empty password CreateCipher does not call InitKey, which leaves the cipher unkeyed.
  auto rijndael = CreateCipher<TCipher_Rijndael>("");
  auto des = CreateCipher<TCipher_3TDES>("");
  Bytes buffer = PatternBytes(16);
  uint8_t* data = buffer.data();
  const std::string rijndael_error =
      "3 TCipher_Rijndael is not initialized call Init() or InitKey() before.";
  EXPECT_EQ(CipherErrorOf([&] { rijndael->EncryptBuffer(data, data, 16); }), rijndael_error);
  EXPECT_EQ(CipherErrorOf([&] { rijndael->DecryptBuffer(data, data, 16); }), rijndael_error);
  EXPECT_EQ(CipherErrorOf([&] { rijndael->ProcessWholeBuffer(data, 16, TPAction::kEncode); }),
            rijndael_error);
  // Even size 0 throws, because the check comes before the size is looked at.
  EXPECT_EQ(CipherErrorOf([&] { des->EncryptBuffer(data, data, 0); }),
            "3 TCipher_3TDES is not initialized call Init() or InitKey() before.");
  // The refused calls must not have changed the data before throwing.
  EXPECT_EQ(buffer, PatternBytes(16));
}

TEST(CipherFrameworkTest, PasswordKeysAreRepeatableAndChainsRestart) {
  auto first = CreateCipher<TCipher_Twofish>("secret");
  auto second = CreateCipher<TCipher_Twofish>("secret");
  EXPECT_EQ(first->Flags(), TCipher::kFlagPasswordKey | TCipher::kFlagInitialized);
  EXPECT_EQ(ToHex(first->Vector(), 16), ToHex(second->Vector(), 16));
  // 100 bytes make six 16-byte blocks and a tail of 4, so the comparison covers both the chaining
  // and the keystream.
  const Bytes plain = PatternBytes(100);
  const Bytes once = Encrypted(*first, plain);
  EXPECT_EQ(Encrypted(*second, plain), once);
  // Without a restart the chain continues; with one it starts over.
  EXPECT_NE(Encrypted(*first, plain), once);
  first->RestartChain();
  EXPECT_EQ(Encrypted(*first, plain), once);
  // Keying again puts the chain back to the vector by itself, so no restart is needed here.
  first->InitKey("secret", nullptr);
  EXPECT_EQ(Encrypted(*first, plain), once);
  first->InitKey("Secret", nullptr);
  EXPECT_NE(Encrypted(*first, plain), once);
}

TEST(CipherFrameworkTest, VectorIsEncryptedOnesUnlessGiven) {
  TCipher_Rijndael cipher;
  const Bytes key = PatternBytes(16);
  cipher.Init(key.data(), 16, nullptr);
  EXPECT_EQ(cipher.Flags(), TCipher::kFlagInitialized);
  // EncryptBlock works outside the chain, so it repeats under the same key what Init did to its
  // 0xFF bytes.
  Bytes ones(16, 0xFF);
  cipher.EncryptBlock(ones.data());
  EXPECT_EQ(ToHex(cipher.Vector(), 16), ToHex(ones));
  const Bytes given = PatternBytes(16);
  cipher.Init(key.data(), 16, given.data());
  EXPECT_EQ(ToHex(cipher.Vector(), 16), ToHex(given));
  // The feedback must start out equal to the vector, or the first block would be chained to
  // something else.
  EXPECT_EQ(ToHex(cipher.Feedback(), 16), ToHex(given));
}

// Whatever the password, the page set-up's vector is 0xFF bytes.
TEST(CipherFrameworkTest, PageCipherVectorIsOnes) {
  for (const char* password : {"", "a", "a much longer password than any key"}) {
    for (uint8_t code = 0; code < kPageCipherCodes; ++code) {
      auto cipher = CreatePageCipher(code, password);
      EXPECT_EQ(ToHex(cipher->Vector(), cipher->BlockSize()),
                ToHex(Bytes(cipher->BlockSize(), 0xFF)));
    }
  }
}

TEST(CipherFrameworkTest, KeyHashClassDecidesTheKeyLength) {
  auto cipher = CreateCipher<TCipher_Rijndael>("pw");
  EXPECT_EQ(cipher->Rounds(), 14);  // RIPEMD-256 by default: a 32-byte key
  // Setting the class leaves the present key in place, hence the new InitKey before the rounds are
  // read again. A 16-byte digest means 10 rounds.
  cipher->SetKeyHashClass(&NewHash<THash_RipeMD128>);
  cipher->InitKey("pw", nullptr);
  EXPECT_EQ(cipher->Rounds(), 10);
  cipher->SetKeyHashClass(nullptr);
  cipher->InitKey("pw", nullptr);
  EXPECT_EQ(cipher->Rounds(), 14);
}

TEST(CipherFrameworkTest, KeysAreFittedToTheClass) {
  const Bytes long_key = PatternBytes(40);
  const Bytes plain = PatternBytes(32);
  TCipher_Rijndael cut, exact;
  // Init cuts the 40 bytes to the 32 that the class takes, so both objects should end up with the
  // same schedule and vector.
  cut.Init(long_key.data(), 40, nullptr);
  exact.Init(long_key.data(), 32, nullptr);
  EXPECT_EQ(Encrypted(cut, plain), Encrypted(exact, plain));
  // A short key is the same key followed by zero bytes.
  Bytes padded(16, 0);
  std::copy(long_key.begin(), long_key.begin() + 5, padded.begin());
  TCipher_Rijndael short_key, zero_padded;
  // The short key must match in its number of rounds as well as in its bytes, so 5 bytes have to
  // count as a 16-byte key.
  short_key.Init(long_key.data(), 5, nullptr);
  zero_padded.Init(padded.data(), 16, nullptr);
  EXPECT_EQ(Encrypted(short_key, plain), Encrypted(zero_padded, plain));
  // A negative length is an empty key; Blowfish then keeps pi in its
  // P-array rather than cycling over nothing.
  TCipher_Rijndael negative, empty;
  negative.Init(long_key.data(), -3, nullptr);
  // A null key is allowed at length 0, since Init then copies nothing.
  empty.Init(nullptr, 0, nullptr);
  EXPECT_EQ(Encrypted(negative, plain), Encrypted(empty, plain));
  TCipher_Blowfish blowfish;
  // No ciphertext is expected here. The point is that the schedule completes, as a remainder by a
  // length of 0 would be undefined.
  blowfish.Init(nullptr, 0, nullptr);
  EXPECT_EQ(Encrypted(blowfish, plain).size(), plain.size());
}

// With K1 = K2 = K3 the third lane is single DES; the first two are mixed.
TEST(CipherFrameworkTest, TripleLaneDesMixesOnlyTheFirstTwoLanes) {
  const Bytes key = FromHex("133457799bbcdff1");
  Bytes triple_key;
  // Equal keys make encrypt-decrypt-encrypt collapse into one encryption, but only in a lane that
  // exchanges no words between the passes.
  for (int i = 0; i < 3; ++i) triple_key.insert(triple_key.end(), key.begin(), key.end());
  TCipher_3TDES lanes;
  lanes.Init(triple_key.data(), 24, nullptr);
  Bytes block;
  for (int i = 0; i < 3; ++i) {
    const Bytes plain = FromHex("0123456789abcdef");
    block.insert(block.end(), plain.begin(), plain.end());
  }
  lanes.EncryptBlock(block.data());
  EXPECT_EQ(ToHex(block.data() + 16, 8), "85e813540f0ab405");
  EXPECT_NE(ToHex(block.data(), 8), "85e813540f0ab405");
  EXPECT_NE(ToHex(block.data() + 8, 8), "85e813540f0ab405");
}

TEST(CipherFrameworkTest, RegistryNamesClasses) {
  std::vector<std::string> list = CipherClassList();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0], "Rijndael=");
  RegisterCipherClass(&NewCipher<TCipher_1DES>, "", "Single DES");
  RegisterCipherClass(&NewCipher<TCipher_Blowfish>, "Fish", "64-bit block");
  // Registering the class a second time must replace its description and not add an entry, which
  // the counts of 1 and 0 below verify. With an empty name the class is listed as 1DES.
  RegisterCipherClass(&NewCipher<TCipher_1DES>, "", "DES");
  list = CipherClassList();
  EXPECT_EQ(std::count(list.begin(), list.end(), "1DES=DES"), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), "Fish=64-bit block"), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), "1DES=Single DES"), 0);
}

TEST(CipherFrameworkTest, CircularChainsAreRefused) {
  auto a = std::shared_ptr<TCipher>(CreateCipher<TCipher_Rijndael>("a"));
  auto b = std::shared_ptr<TCipher>(CreateCipher<TCipher_Rijndael>("b", a));
  auto c = std::shared_ptr<TCipher>(CreateCipher<TCipher_Rijndael>("c", b));
  // The chain already runs from c through b to a, so linking a to c would close the circle.
  EXPECT_THROW(a->SetProtection(c), EProtection);
  // A refused call must leave the earlier protection as it was, here none.
  EXPECT_EQ(a->Protection(), nullptr);
  try {
    // An object protecting itself is the shortest circle.
    b->SetProtection(b);
    FAIL() << "no exception";
  } catch (const EProtection& e) {
    EXPECT_EQ(e.Message(), "Circular Protection detected, Protection Object is invalid.");
  }
  EXPECT_EQ(b->Protection(), a);
}

}  // namespace
}  // namespace rz
