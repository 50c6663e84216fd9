/*
 * Checks the buffer, stream, file and text drivers with real ciphers and hashes. The expected
 * bytes come from calling EncryptBuffer, or Update and Finish, directly: either on a second object
 * made with the same password or on the same one after RestartChain, so that both sides begin from
 * the same state. Decoding is mostly checked by getting the plain bytes back. The file tests do
 * their work in a temporary folder that the fixture creates and removes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/crypto/cipher_des.h"
#include "engine/crypto/cipher_rijndael.h"
#include "engine/crypto/hash_ripemd.h"
#include "engine/base/rz_stream.h"
#include "engine/crypto/test_hex.h"
#include "engine/crypto/text_formats.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Digest(THash& hash) { return Bytes(hash.Digest(), hash.Digest() + hash.DigestSize()); }

// The reference digest, taken with a fresh hash on each call and without any driver.
Bytes DigestOf(const uint8_t* data, int32_t size) {
  THash_RipeMD256 hash;
  hash.Update(data, size);
  hash.Finish();
  return Digest(hash);
}

TEST(ProtectionDriversTest, HashCalcLeavesTheBufferAndKeepsTheDigest) {
  THash_RipeMD256 hash;
  Bytes buffer = PatternBytes(300);
  EXPECT_EQ(hash.ProcessWholeBuffer(buffer.data(), 300, TPAction::kCalc), 300);
  EXPECT_EQ(buffer, PatternBytes(300));
  EXPECT_EQ(Digest(hash), DigestOf(buffer.data(), 300));
}

TEST(ProtectionDriversTest, HashScramblesAndEncodesPieceByPiece) {
  THash_RipeMD256 hash;
  // 70 = 32 + 32 + 6: two pieces of the 32-byte digest size and a short last one, so the partial
  // piece is covered too.
  Bytes buffer = PatternBytes(70);
  hash.ProcessWholeBuffer(buffer.data(), 70, TPAction::kScramble);
  // The first piece is replaced by its own digest.
  const Bytes first_piece = PatternBytes(32);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 32), DigestOf(first_piece.data(), 32));
  const Bytes plain = PatternBytes(70);
  // Shows only that the later pieces changed, not which values they took.
  EXPECT_NE(Bytes(buffer.begin() + 32, buffer.end()), Bytes(plain.begin() + 32, plain.end()));

  // Encoding xors with a keystream from the reset state: twice restores.
  buffer = PatternBytes(70);
  hash.ProcessWholeBuffer(buffer.data(), 70, TPAction::kEncode);
  EXPECT_NE(buffer, PatternBytes(70));
  hash.ProcessWholeBuffer(buffer.data(), 70, TPAction::kDecode);
  EXPECT_EQ(buffer, PatternBytes(70));
}

TEST(ProtectionDriversTest, CipherActionsFollowTheChain) {
  // Held by a shared_ptr because a chain shares ownership of its links.
  auto inner = std::shared_ptr<TCipher>(CreateCipher<TCipher_1DES>("inner"));
  auto outer = CreateCipher<TCipher_Rijndael>("outer", inner);
  const Bytes plain = PatternBytes(100);
  Bytes buffer = plain;
  outer->ProcessWholeBuffer(buffer.data(), 100, TPAction::kEncode);

  // The chained protection encrypts first, each from a restarted chain.
  Bytes expected = plain;
  auto inner_alone = CreateCipher<TCipher_1DES>("inner");
  auto outer_alone = CreateCipher<TCipher_Rijndael>("outer");
  // The output of the inner cipher is the input of the outer one, so swapping these two calls
  // would give other bytes.
  inner_alone->EncryptBuffer(expected.data(), expected.data(), 100);
  outer_alone->EncryptBuffer(expected.data(), expected.data(), 100);
  EXPECT_EQ(buffer, expected);

  // Decoding has to undo the layers in reverse, outer first and then inner; getting the plain
  // bytes back proves that order.
  outer->ProcessWholeBuffer(buffer.data(), 100, TPAction::kDecode);
  EXPECT_EQ(buffer, plain);

  // An action the object does not perform leaves its part out.
  outer->SetActions(kAllActions & ~ActionBit(TPAction::kEncode));
  // The buffer holds the plain bytes again after the decode above, so the result can be compared
  // with the inner cipher's work alone.
  outer->ProcessWholeBuffer(buffer.data(), 100, TPAction::kEncode);
  Bytes inner_only = plain;
  // The earlier call moved this cipher's chain on; without the restart it would not match the
  // driver, which starts each action afresh.
  inner_alone->RestartChain();
  inner_alone->EncryptBuffer(inner_only.data(), inner_only.data(), 100);
  EXPECT_EQ(buffer, inner_only);
}

// The same stream as source and destination is encrypted in place, piece by
// piece of 4096 bytes; with a 24-byte block each piece ends in a keystream
// tail, which shows the pieces.
TEST(ProtectionDriversTest, StreamIsProcessedInPlaceInPieces) {
  auto cipher = CreateCipher<TCipher_3TDES>("stream");
  // 10000 = 4096 + 4096 + 1808, so three pieces; with 24-byte blocks they leave tails of 16, 16
  // and 8 bytes.
  const Bytes plain = PatternBytes(10000);
  TRZMemoryStream stream;
  stream.Write(plain.data(), int32_t(plain.size()));
  cipher->ProcessStream(&stream, nullptr, TPAction::kEncode, -1);
  ASSERT_EQ(stream.Size(), 10000);

  Bytes expected = plain;
  auto reference = CreateCipher<TCipher_3TDES>("stream");
  // The reference is not restarted between pieces, because the chain runs on across piece borders
  // within one action.
  for (size_t offset = 0; offset < expected.size(); offset += 4096) {
    const int32_t piece = int32_t(std::min<size_t>(4096, expected.size() - offset));
    reference->EncryptBuffer(&expected[offset], &expected[offset], piece);
  }
  EXPECT_EQ(Bytes(stream.Memory(), stream.Memory() + stream.Size()), expected);

  // Naming the stream twice must act like the null destination above.
  cipher->ProcessStream(&stream, &stream, TPAction::kDecode, -1);
  EXPECT_EQ(Bytes(stream.Memory(), stream.Memory() + stream.Size()), plain);
}

TEST(ProtectionDriversTest, StreamToDestinationFromTheCurrentPosition) {
  auto cipher = CreateCipher<TCipher_Rijndael>("part");
  const Bytes plain = PatternBytes(64);
  TRZMemoryStream source, destination;
  source.Write(plain.data(), 64);
  source.SetPosition(16);
  // Takes bytes 16 to 47 of the source and writes them from position 0 of the empty destination.
  cipher->ProcessStream(&source, &destination, TPAction::kEncode, 32);
  EXPECT_EQ(destination.Size(), 32);
  Bytes expected(plain.begin() + 16, plain.begin() + 48);
  // Puts the cipher back at the start of its chain, where the driver's action began as well.
  cipher->RestartChain();
  cipher->EncryptBuffer(expected.data(), expected.data(), 32);
  EXPECT_EQ(Bytes(destination.Memory(), destination.Memory() + 32), expected);
  EXPECT_EQ(Bytes(source.Memory(), source.Memory() + 64), plain);

  // Calc only reads.
  THash_RipeMD128 hash;
  // The call above left the source at position 48; the size of -1 rewinds it, so all 64 bytes are
  // digested.
  hash.ProcessStream(&source, nullptr, TPAction::kCalc, -1);
  EXPECT_EQ(Bytes(source.Memory(), source.Memory() + 64), plain);
  THash_RipeMD128 direct;
  direct.Update(plain.data(), 64);
  direct.Finish();
  EXPECT_EQ(Digest(hash), Digest(direct));
}

// Keeps the files of a test in a folder named after the process id, so that test processes running
// side by side do not touch each other's files.
class ProtectionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("protection_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  // The temporary ofstream is closed at the end of the statement, so the bytes are in the file
  // before a driver opens it.
  void WriteFile(const std::string& name, const Bytes& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  Bytes ReadFile(const std::string& name) const {
    std::ifstream file(PathOf(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  std::filesystem::path folder_;
};

TEST_F(ProtectionFileTest, EncryptsToAnotherFileAndDecryptsInPlace) {
  auto cipher = CreateCipher<TCipher_Rijndael>("file");
  const Bytes plain = PatternBytes(9000);
  WriteFile("Data.bin", plain);
  // A longer old file under the destination name is cut to the result.
  WriteFile("data.bin", PatternBytes(20000));

  // Names differing only in case are different files.
  cipher->ProcessFile(PathOf("Data.bin"), PathOf("data.bin"), TPAction::kEncode);
  EXPECT_EQ(ReadFile("Data.bin"), plain);
  Bytes expected = plain;
  cipher->RestartChain();
  // One call over 9000 bytes matches the driver's pieces of 4096, 4096 and 808, because 4096 is a
  // multiple of the 16-byte block: only the last piece has a tail, of 8 bytes.
  cipher->EncryptBuffer(expected.data(), expected.data(), int32_t(expected.size()));
  EXPECT_EQ(ReadFile("data.bin"), expected);

  cipher->ProcessFile(PathOf("data.bin"), "  ", TPAction::kDecode);
  EXPECT_EQ(ReadFile("data.bin"), plain);
}

TEST_F(ProtectionFileTest, AnotherSpellingOfTheSourceIsProcessedInPlace) {
  auto cipher = CreateCipher<TCipher_Rijndael>("file");
  const Bytes plain = PatternBytes(5000);
  WriteFile("same.bin", plain);
  // The names differ as strings, so only the SameFile check can lead to in-place work here.
  cipher->ProcessFile(PathOf("same.bin"), PathOf("./same.bin"), TPAction::kEncode);
  // A source emptied before it was read would show up here as size 0.
  EXPECT_EQ(ReadFile("same.bin").size(), plain.size());
  cipher->RestartChain();
  cipher->ProcessFile(PathOf("./same.bin"), PathOf("same.bin"), TPAction::kDecode);
  EXPECT_EQ(ReadFile("same.bin"), plain);
}

TEST(ProtectionTextTest, TextRoundTripsThroughAFormat) {
  auto cipher = CreateCipher<TCipher_Rijndael>("text");
  // Bytes above 0x7F check that text is handled as raw bytes; the 12 bytes are also less than one
  // cipher block.
  const std::string text = "\xCA\xC7\xD1\xCA\xB4\xD5 hello";
  const std::string encoded = cipher->ProcessText(text, TPAction::kEncode, -1);
  std::string expected = text;
  auto reference = CreateCipher<TCipher_Rijndael>("text");
  reference->EncryptBuffer(reinterpret_cast<const uint8_t*>(expected.data()),
                           reinterpret_cast<uint8_t*>(expected.data()), int32_t(expected.size()));
  // Ties the default id -1 to format 4196, so a changed default fails here.
  EXPECT_EQ(encoded, BinaryToFormatText(expected.data(), int32_t(expected.size()), 4196));
  EXPECT_EQ(cipher->ProcessText(encoded, TPAction::kDecode, -1), text);
  EXPECT_EQ(cipher->ProcessText("", TPAction::kEncode, 16), "");
  // The letters n, o and t are outside the HEX alphabet, so the input is refused.
  EXPECT_THROW(cipher->ProcessText("not hex", TPAction::kDecode, 16), EStringFormat);
}

}  // namespace
}  // namespace rz
