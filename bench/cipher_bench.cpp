// Throughput of the page cipher set-ups (crypto codes 0-7) over a 4096-byte
// page area: with a fresh cipher per page, as the page store works (key
// hashing and key schedule included), and with one keyed cipher restarted
// per page (the block cipher and chaining alone).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/crypto/page_cipher.h"

namespace {

constexpr int kPageArea = 4096;
constexpr const char* kPassword = "benchmark password";

std::vector<uint8_t> PageArea() {
  std::vector<uint8_t> page(kPageArea);
  for (int i = 0; i < kPageArea; ++i) page[i] = uint8_t(i * 31 + 7);
  return page;
}

void CryptPage(rz::TCipher& cipher, std::vector<uint8_t>& page, bool encrypt) {
  if (encrypt) {
    cipher.EncryptBuffer(page.data(), page.data(), kPageArea);
  } else {
    cipher.DecryptBuffer(page.data(), page.data(), kPageArea);
  }
  benchmark::DoNotOptimize(page.data());
}

void FreshCipherPerPage(benchmark::State& state, bool encrypt) {
  const uint8_t code = uint8_t(state.range(0));
  std::vector<uint8_t> page = PageArea();
  // The algorithm's tables are built once per process; not per page.
  rz::CreatePageCipher(code, kPassword);
  for (auto _ : state) {
    CryptPage(*rz::CreatePageCipher(code, kPassword), page, encrypt);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPageArea);
}

void KeyedCipher(benchmark::State& state, bool encrypt) {
  const uint8_t code = uint8_t(state.range(0));
  std::vector<uint8_t> page = PageArea();
  std::unique_ptr<rz::TCipher> cipher = rz::CreatePageCipher(code, kPassword);
  for (auto _ : state) {
    cipher->RestartChain();
    CryptPage(*cipher, page, encrypt);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPageArea);
}

void BM_PageEncryptFreshCipher(benchmark::State& state) { FreshCipherPerPage(state, true); }
void BM_PageDecryptFreshCipher(benchmark::State& state) { FreshCipherPerPage(state, false); }
void BM_PageEncryptKeyed(benchmark::State& state) { KeyedCipher(state, true); }
void BM_PageDecryptKeyed(benchmark::State& state) { KeyedCipher(state, false); }

BENCHMARK(BM_PageEncryptFreshCipher)->DenseRange(0, rz::kPageCipherCodes - 1);
BENCHMARK(BM_PageDecryptFreshCipher)->DenseRange(0, rz::kPageCipherCodes - 1);
BENCHMARK(BM_PageEncryptKeyed)->DenseRange(0, rz::kPageCipherCodes - 1);
BENCHMARK(BM_PageDecryptKeyed)->DenseRange(0, rz::kPageCipherCodes - 1);

}  // namespace
