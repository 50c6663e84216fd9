// Compress and decompress throughput of each algorithm and mode on one
// block-sized buffer of text-like data, the unit the engine compresses; and
// the checksum of a 4 KiB page by each of its routines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/compression/buffer_compression.h"
#include "engine/compression/crc32_routines.h"

namespace {

// Times compression, decompression and page checksums over one shared 1 MiB buffer. Block builds
// that buffer on its first call, and each benchmark fetches it before its timed loop, so the build
// is not measured. The compression pair takes algorithm and mode from the argument list that
// AlgorithmsAndModes registers, while the checksum benchmark picks its routine from a single flag.
// A call that fails, or a routine the CPU lacks, marks the row as skipped with an error.
const std::vector<uint8_t>& Block() {
  static const std::vector<uint8_t> block = [] {
    static const std::string kWords[] = {"book ", "member ", "rental ",   "due ",  "2024-05-01 ",
                                         "fine ", "THB ",    "returned ", "card ", "shelf\n"};
    // The fixed seed gives the same bytes in every run, so rows from different runs stay
    // comparable.
    std::mt19937 rng(1);
    std::vector<uint8_t> out;
    while (out.size() < 1048576) {
      const std::string& w = kWords[rng() % std::size(kWords)];
      out.insert(out.end(), w.begin(), w.end());
      // About one word in eight is followed by a random byte, which breaks up the repetition that
      // ten words alone would give.
      if (rng() % 8 == 0) out.push_back(static_cast<uint8_t>(rng()));
    }
    // The last word and its stray byte can overshoot by up to 11 bytes; this trims them.
    out.resize(1048576);
    return out;
  }();
  return block;
}

void BM_Compress(benchmark::State& state) {
  const auto algorithm = static_cast<uint8_t>(state.range(0));
  const auto mode = static_cast<uint8_t>(state.range(1));
  const auto& block = Block();
  int32_t size = 0;
  for (auto _ : state) {
    // Declared inside the loop, so obtaining and releasing the output memory is part of the
    // measured time.
    rz::HeapBlock out;
    if (!rz::CompressBuffer(algorithm, mode, block.data(), static_cast<int32_t>(block.size()), out,
                            size)) {
      state.SkipWithError("compression failed");
      // SkipWithError does not leave the loop by itself.
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
  // Packed size over original size, so smaller is better: 262144 bytes from 1048576 give 0.25.
  state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(block.size());
}

void BM_Decompress(benchmark::State& state) {
  const auto algorithm = static_cast<uint8_t>(state.range(0));
  const auto mode = static_cast<uint8_t>(state.range(1));
  const auto& block = Block();
  rz::HeapBlock packed;
  int32_t packed_size = 0;
  // Packing happens once, outside the timing. The mode matters only here, since DecompressBuffer
  // is given just the algorithm.
  if (!rz::CompressBuffer(algorithm, mode, block.data(), static_cast<int32_t>(block.size()), packed,
                          packed_size)) {
    state.SkipWithError("compression failed");
    return;
  }
  for (auto _ : state) {
    rz::HeapBlock out;
    int32_t size = static_cast<int32_t>(block.size());
    if (!rz::DecompressBuffer(algorithm, packed.get(), packed_size, out, size)) {
      state.SkipWithError("decompression failed");
      break;
    }
  }
  // Counts unpacked bytes, as BM_Compress does, so the two speeds compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}

void AlgorithmsAndModes(benchmark::internal::Benchmark* b) {
  // The names follow the order of range(0) and range(1). Zlib gets ten modes and the others nine
  // each, 28 rows per benchmark.
  b->ArgNames({"algorithm", "mode"});
  for (int mode = 0; mode <= 9; ++mode) b->Args({rz::kCompressionZlib, mode});
  for (int mode = 1; mode <= 9; ++mode) b->Args({rz::kCompressionBzip, mode});
  for (int mode = 1; mode <= 9; ++mode) b->Args({rz::kCompressionPpm, mode});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Compress)->Apply(AlgorithmsAndModes);
BENCHMARK(BM_Decompress)->Apply(AlgorithmsAndModes);

// Every page read from the file is checked against its checksum; the
// bytes_per_second of the two rows compare the routines.
void BM_PageChecksum(benchmark::State& state) {
  const bool folded = state.range(0) != 0;
  const rz::Crc32Routine routine = folded ? rz::FoldedCRC32Routine() : &rz::SlicedCRC32;
  if (routine == nullptr) {
    state.SkipWithError("this CPU has no carry-less multiplication");
    return;
  }
  constexpr int32_t kPageSize = 4096;
  const uint8_t* page = Block().data();
  // Both routines are called through the same pointer, so the call overhead is alike;
  // DoNotOptimize keeps the unused result from being dropped.
  for (auto _ : state) benchmark::DoNotOptimize(routine(0, page, kPageSize));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageSize);
}

BENCHMARK(BM_PageChecksum)->ArgName("folded")->Arg(0)->Arg(1);

}  // namespace
