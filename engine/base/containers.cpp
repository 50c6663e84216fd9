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

int64_t TRZGrowthSteps::Allocation(int64_t n, int64_t count, int64_t allocated) {
  if (n == 0) return 0;
  if (n > allocated) {
    grow = std::min(plat::CheckedMul<int64_t>(grow, 2), maximum);
    int64_t grown = plat::CheckedAdd(allocated, grow);
    return grown > n ? grown : n;
  }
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
  int64_t slots = steps_.Allocation(n, count_, Allocated());
  items_.resize(static_cast<size_t>(plat::CheckedCast<int32_t>(slots)));
  if (n == 0) items_.shrink_to_fit();
  count_ = n;
}

void TRZIntegerArray::Append(int32_t value) {
  SetSize(plat::CheckedAdd(count_, 1));
  items_[static_cast<size_t>(count_ - 1)] = value;
}

void TRZIntegerArray::Delete(int32_t index) {
  std::copy(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
  SetSize(count_ - 1);
}

bool TRZIntegerArray::Contains(int32_t value) const {
  return std::find(items_.begin(), items_.begin() + count_, value) != items_.begin() + count_;
}

// ---------------------------------------------------------------------------

TRZCompressedStreamBlockHeadersArray::TRZCompressedStreamBlockHeadersArray() { SetSize(0); }

void TRZCompressedStreamBlockHeadersArray::SetSize(int64_t n) {
  size_t slots = static_cast<size_t>(steps_.Allocation(n, count_, Allocated()));
  headers_.resize(slots);
  positions_.resize(slots);
  if (n == 0) {
    headers_.shrink_to_fit();
    positions_.shrink_to_fit();
  }
  count_ = n;
}

void TRZCompressedStreamBlockHeadersArray::Append(const TRZCompressedBlockHeader& header,
                                                  int64_t position) {
  SetSize(plat::CheckedAdd<int64_t>(count_, 1));
  headers_[static_cast<size_t>(count_ - 1)] = header;
  positions_[static_cast<size_t>(count_ - 1)] = position;
}

int64_t TRZCompressedStreamBlockHeadersArray::FindBlockByPosition(int64_t position) const {
  auto end = positions_.begin() + count_;
  auto after = std::upper_bound(positions_.begin(), end, position);
  if (after == positions_.begin()) return 0;
  return (after - positions_.begin()) - 1;
}

// ---------------------------------------------------------------------------

TRZBitsArray::~TRZBitsArray() {
  if (bits_ != nullptr) {
    try {
      EngineMemoryManager().FreeAndNillMem(bits_);
    } catch (const ERZException&) {
      // Released all the same; a destructor has no one to report to.
    }
  }
}

void TRZBitsArray::ClearPadding() {
  if (bit_count_ % 8 != 0)
    bits_[ByteCount() - 1] &= static_cast<uint8_t>((1u << (bit_count_ % 8)) - 1);
}

int32_t TRZBitsArray::CountSetBits() const {
  int32_t count = 0;
  for (int32_t i = 0; i < ByteCount(); ++i) count += std::popcount(bits_[i]);
  return count;
}

void TRZBitsArray::SetSize(int32_t n) {
  if (n == 0) {
    if (bits_ != nullptr) EngineMemoryManager().FreeAndNillMem(bits_);
    bit_count_ = set_bit_count_ = capacity_ = 0;
    return;
  }
  const int32_t bytes = static_cast<int32_t>((int64_t{n} + 7) / 8);
  if (bytes > capacity_) {
    // Grown by half as much again at least: a record bitmap grows one bit
    // at a time, and a copy of the whole array per bit is quadratic.
    const auto capacity = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{capacity_} + capacity_ / 2, bytes, INT32_MAX / 8 + 1));
    if (bits_ == nullptr) {
      bits_ = static_cast<uint8_t*>(EngineMemoryManager().AllocMem(capacity));
    } else {
      EngineMemoryManager().ReallocMemAndClear(bits_, capacity);
    }
    capacity_ = capacity;
  }
  if (n < bit_count_) {
    // Every bit past the end stays clear, so growing again clears nothing.
    std::memset(bits_ + bytes, 0, static_cast<size_t>(ByteCount() - bytes));
    bit_count_ = n;
    ClearPadding();
    set_bit_count_ = CountSetBits();
    return;
  }
  bit_count_ = n;
}

bool TRZBitsArray::GetBit(int32_t n) const {
  if (n >= bit_count_) {
    throw ERZException::CreateFmt(10394, "Invalid bit no = %d, number of bits = %d", n, bit_count_);
  }
  return TestBufferBit(n, bits_);
}

void TRZBitsArray::SetBit(int32_t n, bool value) {
  if (n >= bit_count_) {
    throw ERZException::CreateFmt(10395, "Invalid bit no = %d, number of bits = %d", n, bit_count_);
  }
  if (TestBufferBit(n, bits_) == value) return;
  SetBufferBit(value, n, bits_);
  set_bit_count_ += value ? 1 : -1;
}

void TRZBitsArray::SetAllBits() {
  if (bit_count_ == 0) return;
  std::memset(bits_, 0xFF, static_cast<size_t>(ByteCount()));
  ClearPadding();
  set_bit_count_ = bit_count_;
}

bool TRZBitsArray::FindFirst(bool value, int32_t& index) const {
  for (int32_t i = 0; i < bit_count_; ++i) {
    if (TestBufferBit(i, bits_) == value) {
      index = i;
      return true;
    }
  }
  return false;
}

bool TRZBitsArray::FindSetBit(bool first, bool forward, int32_t from_index, int32_t& index) const {
  int64_t i =
      first ? (forward ? 0 : int64_t{bit_count_} - 1) : int64_t{from_index} + (forward ? 1 : -1);
  if (i < 0 || i >= bit_count_) return false;
  // Record bitmaps are large and sparse: runs of zero words are skipped.
  int64_t byte = i / 8;
  uint32_t bits = bits_[byte];
  bits &= forward ? (0xFFu << (i % 8)) : (0xFFu >> (7 - i % 8));
  const int64_t bytes = ByteCount();
  const auto zero_word = [this](int64_t at) {
    uint64_t word;
    std::memcpy(&word, bits_ + at, sizeof(word));
    return word == 0;
  };
  while (bits == 0) {
    if (forward) {
      ++byte;
      while (byte + 8 <= bytes && zero_word(byte)) byte += 8;
    } else {
      --byte;
      while (byte >= 7 && zero_word(byte - 7)) byte -= 8;
    }
    if (byte < 0 || byte >= bytes) return false;
    bits = bits_[byte];
  }
  const int32_t bit = forward ? std::countr_zero(bits) : 31 - std::countl_zero(bits);
  if (byte * 8 + bit >= bit_count_) return false;
  index = static_cast<int32_t>(byte * 8 + bit);
  return true;
}

int32_t TRZBitsArray::IndexOfNthSetBit(int32_t n) const {
  if (n >= set_bit_count_) {
    throw ERZException::CreateFmt(10428, "Invalid bit no = %d, number of bits = %d", n,
                                  set_bit_count_);
  }
  if (set_bit_count_ == bit_count_) return n;
  int32_t seen = 0;
  int32_t byte = 0;
  while (seen + std::popcount(bits_[byte]) <= n) seen += std::popcount(bits_[byte++]);
  for (int32_t i = byte * 8;; ++i) {
    if (TestBufferBit(i, bits_) && seen++ == n) return i;
  }
}

int32_t TRZBitsArray::GetSetBitOrdinal(int32_t n) const {
  if (n >= bit_count_) {
    throw ERZException::CreateFmt(10429, "Invalid bit no = %d, number of bits = %d", n, bit_count_);
  }
  if (set_bit_count_ == bit_count_) return n;
  int32_t count = 0;
  for (int32_t byte = 0; byte < n / 8; ++byte) count += std::popcount(bits_[byte]);
  for (int32_t i = n / 8 * 8; i <= n; ++i) count += TestBufferBit(i, bits_) ? 1 : 0;
  return count - 1;
}

void TRZBitsArray::SaveToStream(plat::TStream& stream) const {
  WriteStreamChecked(&bit_count_, 4, stream, 10398);
  WriteStreamChecked(&set_bit_count_, 4, stream, 10427);
  if (bit_count_ > 0) {
    if (bits_ == nullptr) throw ERZException(10399, "Nil pointer occured");
    WriteStreamChecked(bits_, ByteCount(), stream, 10400);
  }
}

void TRZBitsArray::LoadFromStream(plat::TStream& stream) {
  int32_t bit_count, stored_set_count;
  ReadStreamChecked(&bit_count, 4, stream, 10401);
  ReadStreamChecked(&stored_set_count, 4, stream, 10426);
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
  SetSize(0);
  if (bit_count == 0) return;
  SetSize(bit_count);
  std::memcpy(bits_, loaded.data(), loaded.size());
  ClearPadding();
  // The stored count is not trusted: a wrong one would misplace every ordinal.
  set_bit_count_ = CountSetBits();
}

// ---------------------------------------------------------------------------

bool TestBufferBit(int32_t n, const uint8_t* buffer) {
  return (buffer[n / 8] & (1u << (n % 8))) != 0;
}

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
  while (!next.compare_exchange_weak(number, (number + 1) % kNumbers)) {
  }
  return std::string(prefix) + std::to_string(number);
}

}  // namespace rz
