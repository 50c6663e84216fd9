/*
 * Packs page numbers into small bit sets and decides which set answers for a reader's gap in
 * commits. Next builds the record a commit stores from the previous one, and ChangedAfter reads it
 * back against two counter values; both treat the counters as unsigned, so that wrapping does no
 * harm.
 */
#include "engine/storage/disk/changed_pages.h"

#include <bit>

#include "engine/base/byte_order.h"

namespace rz {

TRZPageMarks TRZPageMarks::Load(const uint8_t* bytes) {
  TRZPageMarks marks;
  // Lowest byte first in storage: bytes[0] is shifted in last and becomes the low 8 bits.
  for (int i = kStoredSize - 1; i >= 0; --i) marks.bits_ = marks.bits_ << 8 | bytes[i];
  return marks;
}

void TRZPageMarks::Store(uint8_t* bytes) const {
  for (int i = 0; i < kStoredSize; ++i) bytes[i] = static_cast<uint8_t>(bits_ >> (8 * i));
}

int32_t TRZPageMarks::Count() const { return std::popcount(bits_); }

int TRZPageMarks::Bit(int32_t page_number) {
  // Neighbouring pages, which one commit often writes together, spread
  // over the bits.
  const uint32_t mixed = static_cast<uint32_t>(page_number) * 0x9E3779B1u;
  // Scales the 32-bit hash to 0 to 55 without a division: page 1 gives bit 34, page 2 bit 13.
  return static_cast<int>((uint64_t{mixed} * kBits) >> 32);
}

TRZChangedPages TRZChangedPages::Load(const uint8_t* bytes) {
  TRZChangedPages record;
  record.since_ = LoadValue<int32_t>(bytes);
  record.up_to_ = LoadValue<int32_t>(bytes + 4);
  record.last_ = TRZPageMarks::Load(bytes + 8);
  record.all_ = TRZPageMarks::Load(bytes + 8 + TRZPageMarks::kStoredSize);
  return record;
}

void TRZChangedPages::Store(uint8_t* bytes) const {
  StoreValue(since_, bytes);
  StoreValue(up_to_, bytes + 4);
  last_.Store(bytes + 8);
  all_.Store(bytes + 8 + TRZPageMarks::kStoredSize);
}

TRZChangedPages TRZChangedPages::Next(int32_t counter, const TRZPageMarks& written) const {
  TRZChangedPages next;
  next.since_ = counter;
  // A record from 10 to 12 extended at counter 12 runs from 10 to 13; at counter 15 it restarts as
  // 15 to 16.
  if (up_to_ == counter && !all_.Crowded()) {
    next.since_ = since_;
    next.all_ = all_;
  }
  next.all_.Merge(written);
  next.last_ = written;
  // Readers only compare counters for equality: they wrap.
  next.up_to_ = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1);
  return next;
}

std::optional<TRZPageMarks> TRZChangedPages::ChangedAfter(int32_t read_at, int32_t now) const {
  if (up_to_ != now) return std::nullopt;
  if (read_at == now) return TRZPageMarks();
  if (static_cast<uint32_t>(read_at) + 1 == static_cast<uint32_t>(now)) return last_;
  // Within the run from since to now, wrapping or not.
  const uint32_t from = static_cast<uint32_t>(since_);
  // With since 10 and now 13, a reader at 11 gives 1 > 3 and is covered; one at 8 wraps to a huge
  // difference and is not.
  if (static_cast<uint32_t>(read_at) - from > static_cast<uint32_t>(now) - from) {
    return std::nullopt;
  }
  return all_;
}

}  // namespace rz
