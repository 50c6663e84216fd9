// Checks three digest classes against published vectors, against Crypto++ on random messages fed
// in random pieces, and by capturing the padding block of very long inputs. The helpers return hex
// strings, so results compare as text. The macro has to precede md4.h, because Crypto++ offers the
// Weak namespace only when it is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md4.h>
#include <cryptopp/ripemd.h>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "engine/crypto/hash_md4.h"
#include "engine/crypto/hash_ripemd.h"
#include "engine/crypto/test_hex.h"

namespace rz {
namespace {

// Reset comes first so that one hash object can serve many messages; after Finish the digest stays
// readable through Digest().
std::string HashHex(THash& hash, const std::string& message) {
  hash.Reset();
  hash.Update(reinterpret_cast<const uint8_t*>(message.data()), int32_t(message.size()));
  hash.Finish();
  return ToHex(hash.Digest(), hash.DigestSize());
}

struct HashVector {
  const char* message;
  const char* md4;
  const char* ripemd128;
  const char* ripemd256;
};

// RFC 1320 appendix A.5 and the RIPEMD designers' published digests.
TEST(HashTest, PublishedVectors) {
  // The empty message makes Update return at once, so its digest covers padding alone. The
  // 80-digit message fills one block and leaves 16 bytes for the next.
  const HashVector vectors[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0", "cdf26213a150dc3ecb610f18f6b38b46",
       "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24", "86be7afa339d0fc7cfc785e72f578d33",
       "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d", "c14a12199c66e4ba84636b0f69144c77",
       "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
      {"message digest", "d9130a8164549fe818874806e1c7014b", "9e327b3d6e523062afc1132d7df9d1b8",
       "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9",
       "fd2aa607f71dc8f510714922b371834e",
       "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536", "3f45ef194732c2dbb2c4a2c769795fa3",
       "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
  };
  THash_MD4 md4;
  THash_RipeMD128 ripemd128;
  THash_RipeMD256 ripemd256;
  for (const HashVector& v : vectors) {
    SCOPED_TRACE(v.message);
    EXPECT_EQ(HashHex(md4, v.message), v.md4);
    EXPECT_EQ(HashHex(ripemd128, v.message), v.ripemd128);
    EXPECT_EQ(HashHex(ripemd256, v.message), v.ripemd256);
  }
}

// Digests the whole message in one call, so the reference does not depend on how the message was
// cut.
template <class Reference>
std::string ReferenceHex(const std::vector<uint8_t>& message) {
  Reference reference;
  std::vector<uint8_t> digest(reference.DigestSize());
  reference.CalculateDigest(digest.data(), message.data(), message.size());
  return ToHex(digest.data(), int32_t(digest.size()));
}

// Random lengths around the block and padding boundaries, fed in random
// pieces so that the buffering is exercised too.
TEST(HashTest, MatchesReferenceOnRandomMessages) {
  // The fixed seed repeats the same messages and cuts on each run.
  std::mt19937 random(1320);
  THash_MD4 md4;
  THash_RipeMD128 ripemd128;
  THash_RipeMD256 ripemd256;
  THash* hashes[] = {&md4, &ripemd128, &ripemd256};
  // 55 bytes still leave room for the marker and length in the block, 56 do not; 119 and 120 sit
  // on the same edge one block later.
  for (int length : {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 4096}) {
    std::vector<uint8_t> message(length);
    for (auto& byte : message) byte = uint8_t(random());
    std::string got[3];
    for (int h = 0; h < 3; ++h) {
      hashes[h]->Reset();
      for (int offset = 0; offset < length;) {
        // Pieces run from 1 to 70 bytes, so some only top up the buffer and others can exceed a
        // whole block.
        const int piece = std::min<int>(length - offset, 1 + random() % 70);
        hashes[h]->Update(message.data() + offset, piece);
        offset += piece;
      }
      hashes[h]->Finish();
      got[h] = ToHex(hashes[h]->Digest(), hashes[h]->DigestSize());
    }
    SCOPED_TRACE(length);
    EXPECT_EQ(got[0], ReferenceHex<CryptoPP::Weak::MD4>(message));
    EXPECT_EQ(got[1], ReferenceHex<CryptoPP::RIPEMD128>(message));
    EXPECT_EQ(got[2], ReferenceHex<CryptoPP::RIPEMD256>(message));
  }
}

// Hashes of this family take the message length as a 64-bit count of bits.
// Digesting 512 MiB for real takes too long under the sanitizers (the
// benchmark program checks such digests against libcrypto++), so the blocks
// are only recorded here: the last one carries the length.
template <class Hash>
class LastBlockRecorder : public Hash {
 public:
  std::array<uint8_t, 64> last_block{};

 protected:
  // Overwrites last_block on each call and leaves the chaining words alone, so the digest is
  // meaningless here; the inherited Update and Finish still do the counting and padding.
  void CompressBlock(const uint8_t* block) override {
    std::copy(block, block + 64, last_block.begin());
  }
};

template <class Hash>
std::string LengthFieldAfter(uint64_t length) {
  LastBlockRecorder<Hash> hash;
  hash.Reset();
  // One zeroed MiB is fed repeatedly, which keeps memory small; 2^29 + 3 bytes take 512 full
  // pieces and one of 3.
  const std::vector<uint8_t> piece(1 << 20, 0);
  for (uint64_t fed = 0; fed < length;) {
    const int32_t size = int32_t(std::min<uint64_t>(piece.size(), length - fed));
    hash.Update(piece.data(), size);
    fed += uint64_t(size);
  }
  hash.Finish();
  return ToHex(hash.last_block.data() + 56, 8);
}

TEST(HashTest, MessageLengthIsCountedIn64Bits) {
  // 3 bytes are 24 bits, 0x18, stored low byte first. The long case adds 2^32 bits, seen as 1 in
  // the upper word; a 32-bit count would give the same field in both cases.
  const std::pair<uint64_t, const char*> cases[] = {
      {3, "1800000000000000"}, {(uint64_t{1} << 29) + 3, "1800000001000000"},  // 2^32 + 24 bits
  };
  for (const auto& [length, field] : cases) {
    SCOPED_TRACE(length);
    EXPECT_EQ(LengthFieldAfter<THash_MD4>(length), field);
    EXPECT_EQ(LengthFieldAfter<THash_RipeMD128>(length), field);
    EXPECT_EQ(LengthFieldAfter<THash_RipeMD256>(length), field);
  }
}

}  // namespace
}  // namespace rz
