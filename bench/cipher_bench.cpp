// Throughput of the page cipher set-ups (crypto codes 0-7) over a 4096-byte
// page area and of the hashes, each beside libcrypto++ doing the same work on
// the same data in the same run. The counter "vs_cryptopp" is our speed
// relative to libcrypto++ (0.5: half as fast; 2: twice as fast).
//
// Page ciphers are measured with one keyed cipher restarted per page, as the
// page store works, and with a fresh cipher per page (key hashing and key
// schedule included). The peer encrypts in CBC mode, the standard mode
// closest to the page chaining.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <benchmark/benchmark.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/des.h>
#include <cryptopp/md4.h>
#include <cryptopp/modes.h>
#include <cryptopp/rijndael.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/square.h>
#include <cryptopp/twofish.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/crypto/hash_md4.h"
#include "engine/crypto/hash_ripemd.h"
#include "engine/crypto/page_cipher.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kPageArea = 4096;
constexpr const char* kPassword = "benchmark password";

Bytes Patterned(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 31 + 7);
  return bytes;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Runs ours under the benchmark's loop, then the peer as many times, and
// reports the speed ratio.
void MeasureAgainstPeer(benchmark::State& state, int64_t bytes, const std::function<void()>& ours,
                        const std::function<void()>& peer) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) ours();
  const double our_seconds = Seconds(std::chrono::steady_clock::now() - start);
  const auto peer_start = std::chrono::steady_clock::now();
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) peer();
  const double peer_seconds = Seconds(std::chrono::steady_clock::now() - peer_start);
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  state.counters["vs_cryptopp"] = our_seconds > 0 ? peer_seconds / our_seconds : 0;
}

// ---- Page ciphers -------------------------------------------------------

template <class Hash>
Bytes PeerDigest(size_t key_bytes) {
  Hash hash;
  Bytes digest(hash.DigestSize());
  hash.CalculateDigest(digest.data(), reinterpret_cast<const uint8_t*>(kPassword),
                       std::char_traits<char>::length(kPassword));
  digest.resize(key_bytes, 0);  // cut, or zero-padded as the class pads
  return digest;
}

// The peer's page cipher: CBC with the key our set-up derives.
class PeerPageCipher {
 public:
  virtual ~PeerPageCipher() = default;
  virtual void Crypt(uint8_t* page, bool encrypt) = 0;
};

template <class Algorithm, class KeyHash, size_t kKeyBytes>
class PeerCbc : public PeerPageCipher {
 public:
  PeerCbc()
      : key_(PeerDigest<KeyHash>(kKeyBytes)),
        vector_(Algorithm::BLOCKSIZE, 0xFF),
        encryption_(key_.data(), key_.size(), vector_.data()),
        decryption_(key_.data(), key_.size(), vector_.data()) {}

  void Crypt(uint8_t* page, bool encrypt) override {
    if (encrypt) {
      encryption_.Resynchronize(vector_.data());
      encryption_.ProcessData(page, page, kPageArea);
    } else {
      decryption_.Resynchronize(vector_.data());
      decryption_.ProcessData(page, page, kPageArea);
    }
  }

 private:
  Bytes key_;
  Bytes vector_;
  typename CryptoPP::CBC_Mode<Algorithm>::Encryption encryption_;
  typename CryptoPP::CBC_Mode<Algorithm>::Decryption decryption_;
};

std::unique_ptr<PeerPageCipher> MakePeer(uint8_t code) {
  using CryptoPP::RIPEMD128;
  using CryptoPP::RIPEMD256;
  switch (code) {
    case 0:
      return std::make_unique<PeerCbc<CryptoPP::Rijndael, RIPEMD128, 16>>();
    case 1:
      return std::make_unique<PeerCbc<CryptoPP::Rijndael, RIPEMD256, 32>>();
    case 2:
      return std::make_unique<PeerCbc<CryptoPP::DES, RIPEMD128, 8>>();
    case 3:  // three DES passes per 8 bytes, as the 24-byte lanes do
      return std::make_unique<PeerCbc<CryptoPP::DES_EDE3, RIPEMD128, 24>>();
    case 4:
      return std::make_unique<PeerCbc<CryptoPP::Blowfish, RIPEMD256, 32>>();
    case 5:
      return std::make_unique<PeerCbc<CryptoPP::Twofish, RIPEMD128, 16>>();
    case 6:
      return std::make_unique<PeerCbc<CryptoPP::Twofish, RIPEMD256, 32>>();
    default:
      return std::make_unique<PeerCbc<CryptoPP::Square, RIPEMD128, 16>>();
  }
}

// Both sides keyed once and restarted per page, or made afresh per page.
void PageThroughput(benchmark::State& state, bool encrypt, bool keyed_once) {
  const uint8_t code = uint8_t(state.range(0));
  Bytes page = Patterned(kPageArea);
  std::unique_ptr<rz::PageCipher> keyed = rz::PageCipher::Create(code, kPassword);
  std::unique_ptr<PeerPageCipher> keyed_peer = MakePeer(code);
  MeasureAgainstPeer(
      state, kPageArea,
      [&] {
        if (!keyed_once) keyed = rz::PageCipher::Create(code, kPassword);
        if (encrypt) {
          keyed->EncryptPage(page.data(), kPageArea);
        } else {
          keyed->DecryptPage(page.data(), kPageArea);
        }
        benchmark::DoNotOptimize(page.data());
      },
      [&] {
        if (!keyed_once) keyed_peer = MakePeer(code);
        keyed_peer->Crypt(page.data(), encrypt);
        benchmark::DoNotOptimize(page.data());
      });
}

void BM_PageEncryptKeyed(benchmark::State& state) { PageThroughput(state, true, true); }
void BM_PageDecryptKeyed(benchmark::State& state) { PageThroughput(state, false, true); }
void BM_PageEncryptFreshCipher(benchmark::State& state) { PageThroughput(state, true, false); }
void BM_PageDecryptFreshCipher(benchmark::State& state) { PageThroughput(state, false, false); }

BENCHMARK(BM_PageEncryptKeyed)->DenseRange(0, rz::kPageCipherCodes - 1);
BENCHMARK(BM_PageDecryptKeyed)->DenseRange(0, rz::kPageCipherCodes - 1);
BENCHMARK(BM_PageEncryptFreshCipher)->DenseRange(0, rz::kPageCipherCodes - 1);
BENCHMARK(BM_PageDecryptFreshCipher)->DenseRange(0, rz::kPageCipherCodes - 1);

// ---- Hashes ---------------------------------------------------------------

template <class Ours, class Peer>
void HashThroughput(benchmark::State& state) {
  const Bytes message = Patterned(size_t(state.range(0)));
  Ours ours;
  Peer peer;
  uint8_t peer_digest[Peer::DIGESTSIZE];
  MeasureAgainstPeer(
      state, int64_t(message.size()),
      [&] {
        ours.Reset();
        ours.Update(message.data(), int32_t(message.size()));
        ours.Finish();
        benchmark::DoNotOptimize(ours.Digest());
      },
      [&] {
        peer.CalculateDigest(peer_digest, message.data(), message.size());
        benchmark::DoNotOptimize(peer_digest);
      });
}

BENCHMARK(HashThroughput<rz::THash_MD4, CryptoPP::Weak::MD4>)->Arg(64)->Arg(65536);
BENCHMARK(HashThroughput<rz::THash_RipeMD128, CryptoPP::RIPEMD128>)->Arg(64)->Arg(65536);
BENCHMARK(HashThroughput<rz::THash_RipeMD256, CryptoPP::RIPEMD256>)->Arg(64)->Arg(65536);

// A check rather than a measurement: digests of a message of 512 MiB, fed in
// pieces from one buffer, agree with libcrypto++ (a 32-bit byte count would
// not).
template <class Ours, class Peer>
void LongMessageDigest(benchmark::State& state) {
  constexpr size_t kLength = size_t{1} << 29;
  const Bytes piece(1 << 20, 0);
  for (auto _ : state) {
    Ours ours;
    Peer peer;
    for (size_t fed = 0; fed < kLength; fed += piece.size()) {
      ours.Update(piece.data(), int32_t(piece.size()));
      peer.Update(piece.data(), piece.size());
    }
    ours.Finish();
    Bytes peer_digest(Peer::DIGESTSIZE);
    peer.Final(peer_digest.data());
    if (!std::equal(peer_digest.begin(), peer_digest.end(), ours.Digest())) {
      state.SkipWithError("digest differs from libcrypto++");
      return;
    }
  }
  state.SetLabel("digest matches libcrypto++");
}

BENCHMARK(LongMessageDigest<rz::THash_MD4, CryptoPP::Weak::MD4>)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LongMessageDigest<rz::THash_RipeMD128, CryptoPP::RIPEMD128>)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LongMessageDigest<rz::THash_RipeMD256, CryptoPP::RIPEMD256>)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
