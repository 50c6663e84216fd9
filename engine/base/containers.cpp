/*
 * Growable arrays, a block-wise bit array with stream storage, single-bit access to raw buffers,
 * and a process-wide name counter. The growable arrays ask one shared step policy how many slots
 * to hold and keep the used count apart from the slots held. The bit array creates a block of 4096
 * bits only when a bit in it is set, and keeps a set count per block and a total; searches and
 * ordinal lookups rely on those counts to skip whole blocks. Each change must therefore update
 * words, block count and total together, and leave bits past the size clear.
 */
#include "engine/base/containers.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <random>

#include "engine/base/memory_manager.h"
#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "platform/rtl/checked_math.h"

namespace rz {

// Mutates the steps, so call it once per size change. With steps of 10 and a maximum of 100,
// growing one slot at a time from nothing gives 20, 60, 140 and 240, because the step doubles
// before it is used.
int64_t TRZGrowthSteps::Allocation(int64_t n, int64_t count, int64_t allocated) {
  if (n == 0) return 0;
  if (n > allocated) {
    grow = std::min(plat::CheckedMul<int64_t>(grow, 2), maximum);
    int64_t grown = plat::CheckedAdd(allocated, grow);
    return grown > n ? grown : n;
  }
  // The new size must also be below the count in use, so growing inside spare room never cuts
  // storage. The step doubles after each cut, which makes the next one need more unused slots.
  if (n < count && allocated - n > shrink) {
    shrink = std::min(plat::CheckedMul<int64_t>(shrink, 2), maximum);
    return n;
  }
  return allocated;
}

// ---------------------------------------------------------------------------

TRZIntegerArray::TRZIntegerArray(int32_t initial_size, int32_t step, int32_t maximum_step)
    : steps_{step, step, maximum_step} {
  SetSize(initial_size);
}

void TRZIntegerArray::SetSize(int32_t n) {
  // Reads the old count and slots, so it has to run before either is changed.
  int64_t slots = steps_.Allocation(n, count_, Allocated());
  items_.resize(static_cast<size_t>(plat::CheckedCast<int32_t>(slots)));
  if (n == 0) items_.shrink_to_fit();
  count_ = n;
}

void TRZIntegerArray::Append(int32_t value) {
  SetSize(plat::CheckedAdd(count_, 1));
  items_[static_cast<size_t>(count_ - 1)] = value;
}

// Closes the gap by moving the later values down one slot, which keeps their order; deleting the
// last one moves nothing.
void TRZIntegerArray::Delete(int32_t index) {
  std::copy(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
  SetSize(count_ - 1);
}

// Stops at the count, since slots beyond it can still hold values that were deleted.
bool TRZIntegerArray::Contains(int32_t value) const {
  return std::find(items_.begin(), items_.begin() + count_, value) != items_.begin() + count_;
}

// ---------------------------------------------------------------------------

TRZCompressedStreamBlockHeadersArray::TRZCompressedStreamBlockHeadersArray() { SetSize(0); }

void TRZCompressedStreamBlockHeadersArray::SetSize(int64_t n) {
  // One allocation sizes both vectors: asking twice would advance the steps twice and let the
  // parallel vectors differ in length.
  size_t slots = static_cast<size_t>(steps_.Allocation(n, count_, Allocated()));
  headers_.resize(slots);
  positions_.resize(slots);
  if (n == 0) {
    headers_.shrink_to_fit();
    positions_.shrink_to_fit();
  }
  count_ = n;
}

// Positions must be appended in ascending order, because FindBlockByPosition bisects them.
void TRZCompressedStreamBlockHeadersArray::Append(const TRZCompressedBlockHeader& header,
                                                  int64_t position) {
  SetSize(plat::CheckedAdd<int64_t>(count_, 1));
  headers_[static_cast<size_t>(count_ - 1)] = header;
  positions_[static_cast<size_t>(count_ - 1)] = position;
}

int64_t TRZCompressedStreamBlockHeadersArray::FindBlockByPosition(int64_t position) const {
  auto end = positions_.begin() + count_;
  // Finds the first start above the position; the block before it holds the position. With starts
  // 0, 100 and 200, position 150 stops at index 2 and gives block 1.
  auto after = std::upper_bound(positions_.begin(), end, position);
  if (after == positions_.begin()) return 0;
  return (after - positions_.begin()) - 1;
}

// ---------------------------------------------------------------------------

TRZBitsArray::Block& TRZBitsArray::OwnBlock(int32_t block) {
  std::unique_ptr<Block>& held = blocks_[static_cast<size_t>(block)];
  if (held == nullptr) held = std::make_unique<Block>();
  return *held;
}

void TRZBitsArray::ClearBitsFrom(Block& block, int32_t bit) {
  int32_t word = bit / 64;
  // Keeps the low bits of a partly kept word: for bit 70 that is word 1 with mask 0x3F, and words
  // 2 to 63 are then zeroed.
  if (bit % 64 != 0) block.words[word++] &= (uint64_t{1} << (bit % 64)) - 1;
  std::fill(block.words + word, block.words + kBlockWords, uint64_t{0});
}

// Recounts the block after the cut and moves the total by the difference. The block must exist in
// the vector, so SetSize calls this after its resize and only when n falls inside a block.
void TRZBitsArray::ClearFrom(int32_t n) {
  std::unique_ptr<Block>& held = blocks_[static_cast<size_t>(n / kBlockBits)];
  if (held == nullptr) return;
  ClearBitsFrom(*held, n % kBlockBits);
  int32_t set = 0;
  for (uint64_t w : held->words) set += std::popcount(w);
  set_bit_count_ += set - held->set;
  held->set = set;
  if (set == 0) held.reset();
}

void TRZBitsArray::SetSize(int32_t n) {
  if (n < 0) {
    throw ERZException::CreateFmt(10395, "Invalid bit no = %d, number of bits = %d", n, bit_count_);
  }
  // Rounds up in 64 bits, as adding 4095 to a large n would overflow 32. 4096 bits need one block,
  // 4097 need two.
  const auto blocks = static_cast<size_t>((int64_t{n} + kBlockBits - 1) / kBlockBits);
  // Blocks about to be dropped take their set bits out of the total while their counts can still
  // be read.
  for (size_t b = blocks; b < blocks_.size(); ++b) {
    if (blocks_[b] != nullptr) set_bit_count_ -= blocks_[b]->set;
  }
  blocks_.resize(blocks);
  if (n < bit_count_ && n % kBlockBits != 0) ClearFrom(n);
  if (n == 0) blocks_.shrink_to_fit();
  bit_count_ = n;
}

bool TRZBitsArray::GetBit(int32_t n) const {
  if (n < 0 || n >= bit_count_) {
    throw ERZException::CreateFmt(10394, "Invalid bit no = %d, number of bits = %d", n, bit_count_);
  }
  const Block* block = blocks_[static_cast<size_t>(n / kBlockBits)].get();
  // Bit 4161 is in block 1, word 1, bit 1. The shift can use n directly because a block is a whole
  // number of words.
  return block != nullptr && (block->words[n % kBlockBits / 64] >> (n % 64) & 1) != 0;
}

void TRZBitsArray::SetBit(int32_t n, bool value) {
  if (n < 0 || n >= bit_count_) {
    throw ERZException::CreateFmt(10395, "Invalid bit no = %d, number of bits = %d", n, bit_count_);
  }
  // Returning early keeps the counts right for a repeated value, makes the flip below correct, and
  // avoids creating a block just to clear a bit in it.
  if (GetBit(n) == value) return;
  Block& block = OwnBlock(n / kBlockBits);
  block.words[n % kBlockBits / 64] ^= uint64_t{1} << (n % 64);
  const int32_t change = value ? 1 : -1;
  block.set += change;
  set_bit_count_ += change;
}

void TRZBitsArray::SetAllBits() {
  for (int32_t b = 0; b < BlockCount(); ++b) {
    Block& block = OwnBlock(b);
    std::fill(std::begin(block.words), std::end(block.words), ~uint64_t{0});
    // With 5000 bits the second block counts 904. The words are filled whole first, and the tail
    // is cleared afterwards without touching this count.
    block.set = std::min(kBlockBits, bit_count_ - b * kBlockBits);
  }
  if (const int32_t tail = bit_count_ % kBlockBits; tail != 0) ClearBitsFrom(*blocks_.back(), tail);
  set_bit_count_ = bit_count_;
}

bool TRZBitsArray::FindFirst(bool value, int32_t& index) const {
  if (value) return FindSetBit(true, true, 0, index);
  for (int32_t b = 0; b < BlockCount(); ++b) {
    const Block* block = blocks_[static_cast<size_t>(b)].get();
    int32_t at = b * kBlockBits;
    if (block != nullptr) {
      // Past this test the block has a clear bit, so the word scan below ends inside it.
      if (block->set == kBlockBits) continue;
      int32_t word = 0;
      while (block->words[word] == ~uint64_t{0}) ++word;
      at += word * 64 + std::countr_one(block->words[word]);
    }
    // Padding past the size is clear too: with 10 bits all set the scan lands on 10, which is no
    // bit of the array.
    if (at >= bit_count_) return false;
    index = at;
    return true;
  }
  return false;
}

// Starts at an end when first is set, ignoring from_index; otherwise from_index itself is
// excluded. On false, index is left unchanged.
bool TRZBitsArray::FindSetBit(bool first, bool forward, int32_t from_index, int32_t& index) const {
  int64_t i =
      first ? (forward ? 0 : int64_t{bit_count_} - 1) : int64_t{from_index} + (forward ? 1 : -1);
  if (i < 0 || i >= bit_count_) return false;
  // Blocks without a set bit are skipped whole, then zero words.
  auto b = static_cast<int32_t>(i / kBlockBits);
  auto bit = static_cast<int32_t>(i % kBlockBits);
  for (; b >= 0 && b < BlockCount(); b += forward ? 1 : -1, bit = forward ? 0 : kBlockBits - 1) {
    const Block* block = blocks_[static_cast<size_t>(b)].get();
    if (block == nullptr || block->set == 0) continue;
    int32_t word = bit / 64;
    uint64_t bits = block->words[word];
    // Drops the bits behind the start within its word. Going back from bit 70 keeps bits 0 to 6,
    // mask 0x7F. Both shifts stay within 0 to 63.
    bits &= forward ? ~uint64_t{0} << (bit % 64) : ~uint64_t{0} >> (63 - bit % 64);
    while (bits == 0) {
      word += forward ? 1 : -1;
      if (word < 0 || word >= kBlockWords) break;
      bits = block->words[word];
    }
    // The word scan ran off the block without a hit, so the search goes on at the near edge of the
    // next block.
    if (bits == 0) continue;
    const int32_t found = b * kBlockBits + word * 64 +
                          (forward ? std::countr_zero(bits) : 63 - std::countl_zero(bits));
    if (found >= bit_count_) return false;
    index = found;
    return true;
  }
  return false;
}

int32_t TRZBitsArray::IndexOfNthSetBit(int32_t n) const {
  if (n < 0 || n >= set_bit_count_) {
    throw ERZException::CreateFmt(10428, "Invalid bit no = %d, number of bits = %d", n,
                                  set_bit_count_);
  }
  if (set_bit_count_ == bit_count_) return n;
  int32_t b = 0;
  // Ends at a real block, since n is below the total of the block counts; n is left as the ordinal
  // within that block.
  for (;; ++b) {
    const Block* block = blocks_[static_cast<size_t>(b)].get();
    const int32_t set = block != nullptr ? block->set : 0;
    if (n < set) break;
    n -= set;
  }
  const Block& block = *blocks_[static_cast<size_t>(b)];
  int32_t word = 0;
  while (n >= std::popcount(block.words[word])) n -= std::popcount(block.words[word++]);
  uint64_t bits = block.words[word];
  // Each pass removes the lowest set bit. With bits 1, 4 and 9 set and n = 2, bits 1 and 4 go and
  // 9 remains.
  for (; n > 0; --n) bits &= bits - 1;
  return b * kBlockBits + word * 64 + std::countr_zero(bits);
}

// Counts the set bits up to and including n, less one. For a clear bit this is the ordinal of the
// nearest set bit below, or -1 when there is none.
int32_t TRZBitsArray::GetSetBitOrdinal(int32_t n) const {
  if (n < 0 || n >= bit_count_) {
    throw ERZException::CreateFmt(10429, "Invalid bit no = %d, number of bits = %d", n, bit_count_);
  }
  if (set_bit_count_ == bit_count_) return n;
  int32_t count = 0;
  const int32_t last = n / kBlockBits;
  for (int32_t b = 0; b < last; ++b) {
    if (const Block* block = blocks_[static_cast<size_t>(b)].get()) count += block->set;
  }
  if (const Block* block = blocks_[static_cast<size_t>(last)].get()) {
    const int32_t bit = n % kBlockBits;
    for (int32_t w = 0; w < bit / 64; ++w) count += std::popcount(block->words[w]);
    count += std::popcount(block->words[bit / 64] & (~uint64_t{0} >> (63 - bit % 64)));
  }
  return count - 1;
}

void TRZBitsArray::SaveToStream(plat::TStream& stream) const {
  WriteStreamChecked(&bit_count_, 4, stream, 10398);
  WriteStreamChecked(&set_bit_count_, 4, stream, 10427);
  if (bit_count_ == 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(ByteCount()));
  for (size_t i = 0; i < bytes.size(); ++i) {
    const Block* block = blocks_[i * 8 / kBlockBits].get();
    if (block != nullptr) {
      // Taking bytes by shifting fixes their order whatever the host's: byte 9 is bits 8 to 15 of
      // word 1. Blocks not held leave the buffer's zeros.
      bytes[i] = static_cast<uint8_t>(block->words[i * 8 % kBlockBits / 64] >> (i % 8 * 8));
    }
  }
  WriteStreamChecked(bytes.data(), ByteCount(), stream, 10400);
}

void TRZBitsArray::LoadFromStream(plat::TStream& stream) {
  int32_t bit_count, stored_set_count;
  ReadStreamChecked(&bit_count, 4, stream, 10401);
  ReadStreamChecked(&stored_set_count, 4, stream, 10426);
  // Needs its own test: -1 would round to 0 bytes and pass the length check below.
  if (bit_count < 0) {
    throw ERZException::CreateFmt(10401, "Invalid bit no = %d, number of bits = %d", bit_count,
                                  bit_count);
  }
  // Read into a buffer of what the stream really holds before touching the
  // array: a damaged count neither allocates wildly nor half-loads.
  int32_t bytes = static_cast<int32_t>((int64_t{bit_count} + 7) / 8);
  int64_t position = stream.Position();
  int64_t available = std::max<int64_t>(stream.GetSize() - position, 0);
  if (bytes > available) {
    throw ERZException::CreateFmt(10402, kStreamReadFailedText, position, stream.GetSize(), bytes,
                                  available);
  }
  std::vector<uint8_t> loaded(static_cast<size_t>(bytes));
  if (bytes > 0) ReadStreamChecked(loaded.data(), bytes, stream, 10402);
  // Emptying first drops the old blocks, so the new size starts with every bit clear.
  SetSize(0);
  SetSize(bit_count);
  // The stored set count is not trusted: a wrong one would misplace every
  // ordinal. Bits past the count in the last byte stay clear.
  for (int32_t i = 0; i < bytes; ++i) {
    for (uint32_t bits = loaded[static_cast<size_t>(i)]; bits != 0; bits &= bits - 1) {
      const int32_t n = i * 8 + std::countr_zero(bits);
      if (n < bit_count) SetBit(n, true);
    }
  }
}

// ---------------------------------------------------------------------------

bool TestBufferBit(int32_t n, const uint8_t* buffer) {
  return (buffer[n / 8] & (1u << (n % 8))) != 0;
}

// Bit 17 is byte 2, mask 0x02. There is no bounds check: the buffer must reach byte n / 8.
void SetBufferBit(bool set, int32_t n, uint8_t* buffer) {
  uint8_t mask = static_cast<uint8_t>(1u << (n % 8));
  if (set) {
    buffer[n / 8] |= mask;
  } else {
    buffer[n / 8] &= static_cast<uint8_t>(~mask);
  }
}

std::string MakeUniqueName(std::string_view prefix) {
  constexpr uint32_t kNumbers = 1000000;
  static std::atomic<uint32_t> next{std::random_device{}() % kNumbers};
  uint32_t number = next.load();
  // A failed exchange reloads number with the current value, so the loop needs no body. The
  // counter wraps from 999999 to 0.
  while (!next.compare_exchange_weak(number, (number + 1) % kNumbers)) {
  }
  return std::string(prefix) + std::to_string(number);
}

}  // namespace rz
