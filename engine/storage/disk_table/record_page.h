#pragma once

// The slot format of a "TableRecord Page" (type 10): a presence bitmap of
// ceil(N / 8) bytes (bit i set = slot i holds a record), then N slots of
// the stored record size S. N and S are fixed for a table; the rest of the
// data area is unused.

#include <cstdint>

#include "engine/storage/page.h"
#include "engine/storage/record_manager.h"

namespace rz {

inline constexpr uint8_t kRecordPageType = 10;

// The most records of stored size S a data area of D bytes takes with
// their bitmap: trunc((D - 1) / (S + 0.125)).
int32_t RecordsPerPageFor(int32_t data_size, int32_t stored_size);

// A view over one loaded record page; it owns nothing. Slot numbers past N
// hold no record.
class TRZSmallRecordPage {
 public:
  // 20140 when the bitmap and the slots do not fit the data area.
  TRZSmallRecordPage(TRZPage& page, int32_t records_per_page, int32_t stored_size);

  // The first free slot takes the record; 20141 when none is free.
  TRZRecordAddress AddRecord(const uint8_t* stored);
  // False, changing nothing, for an empty slot.
  bool UpdateRecord(const uint8_t* stored, int32_t slot);
  bool DeleteRecord(int32_t slot);
  // The slot's stored bytes in the page; null for an empty slot.
  const uint8_t* StoredRecord(int32_t slot) const { return Occupied(slot) ? Slot(slot) : nullptr; }
  // The lowest (highest) occupied slot; 20143 (20144) when none is.
  TRZRecordAddress FirstRecord() const;
  TRZRecordAddress LastRecord() const;
  // The nearest occupied slot after (before) the address's; false when none.
  bool NextRecord(TRZRecordAddress& address) const;
  bool PriorRecord(TRZRecordAddress& address) const;
  // The k-th occupied slot from 0; 20146 when there are fewer.
  TRZRecordAddress RecordByIndex(int32_t k) const;
  int32_t CountRecords() const;
  // Whether the bitmap marks a slot past the last one, which would lie
  // outside the page's slots: only damage sets such a bit.
  bool MarksPastLastSlot() const;
  // Occupied slots below slot.
  int32_t CountBefore(int32_t slot) const;
  bool Occupied(int32_t slot) const;

 private:
  // The nearest occupied slot from `from` on in the direction; -1 when none.
  int32_t Scan(int32_t from, int32_t step) const;
  uint8_t* Slot(int32_t slot) const { return page_.GetData() + bitmap_size_ + slot * stored_size_; }
  TRZRecordAddress AddressOf(int32_t slot) const {
    return {page_.PageNumber(), static_cast<uint16_t>(slot)};
  }

  TRZPage& page_;
  int32_t stored_size_;
  int32_t records_per_page_;
  int32_t bitmap_size_;
};

}  // namespace rz
