/*
 * Works on one record page in place, going by the presence bits alone: a slot's bytes mean
 * something only while its bit is set. The ordered look-ups and the k-th record are all found by
 * Scan, which tests slots through Occupied in either direction. A change marks the page dirty and
 * moves no other record, so an address holds until its record is deleted.
 */
#include "engine/storage/disk_table/record_page.h"

#include <algorithm>
#include <cstring>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"

namespace rz {

int32_t RecordsPerPageFor(int32_t data_size, int32_t stored_size) {
  // (D - 1) / (S + 1/8) in whole numbers: 8 (D - 1) / (8 S + 1).
  if (stored_size <= 0 || data_size <= 1) return 0;
  // The 1/8 is a record's own bitmap bit, and the byte taken off D covers rounding the bitmap up.
  // With D = 4056 and S = 100, 32440 / 801 gives 40 records: 5 bitmap bytes and 4000 slot bytes
  // fit.
  return static_cast<int32_t>(int64_t{8} * (data_size - 1) / (int64_t{8} * stored_size + 1));
}

TRZSmallRecordPage::TRZSmallRecordPage(TRZPage& page, int32_t records_per_page, int32_t stored_size)
    : page_(page),
      stored_size_(stored_size),
      records_per_page_(records_per_page),
      bitmap_size_((records_per_page + 7) / 8) {
  if (records_per_page <= 0 || stored_size <= 0 ||
      bitmap_size_ + int64_t{records_per_page} * stored_size > page.GetDataSize()) {
    throw ERZException(20140, "Invalid number of records on page");
  }
}

bool TRZSmallRecordPage::Occupied(int32_t slot) const {
  return slot >= 0 && slot < records_per_page_ && TestBufferBit(slot, page_.GetData());
}

int32_t TRZSmallRecordPage::Scan(int32_t from, int32_t step) const {
  for (int32_t slot = from; slot >= 0 && slot < records_per_page_; slot += step) {
    if (Occupied(slot)) return slot;
  }
  return -1;
}

TRZRecordAddress TRZSmallRecordPage::AddRecord(const uint8_t* stored) {
  for (int32_t slot = 0; slot < records_per_page_; ++slot) {
    if (Occupied(slot)) continue;
    SetBufferBit(true, slot, page_.GetData());
    std::memcpy(Slot(slot), stored, static_cast<size_t>(stored_size_));
    page_.SetDirty(true);
    return AddressOf(slot);
  }
  throw ERZException(20141, "Cannot add record to page. Page is full");
}

bool TRZSmallRecordPage::UpdateRecord(const uint8_t* stored, int32_t slot) {
  if (!Occupied(slot)) return false;
  std::memcpy(Slot(slot), stored, static_cast<size_t>(stored_size_));
  page_.SetDirty(true);
  return true;
}

bool TRZSmallRecordPage::DeleteRecord(int32_t slot) {
  if (!Occupied(slot)) return false;
  // Only the bit goes; the bytes stay until AddRecord, which takes the lowest free slot, reuses
  // the slot and its address.
  SetBufferBit(false, slot, page_.GetData());
  page_.SetDirty(true);
  return true;
}

TRZRecordAddress TRZSmallRecordPage::FirstRecord() const {
  const int32_t slot = Scan(0, 1);
  if (slot < 0) throw ERZException(20143, "Record not found");
  return AddressOf(slot);
}

TRZRecordAddress TRZSmallRecordPage::LastRecord() const {
  const int32_t slot = Scan(records_per_page_ - 1, -1);
  if (slot < 0) throw ERZException(20144, "Record not found");
  return AddressOf(slot);
}

bool TRZSmallRecordPage::NextRecord(TRZRecordAddress& address) const {
  const int32_t slot = Scan(address.slot + 1, 1);
  if (slot < 0) return false;
  address = AddressOf(slot);
  return true;
}

bool TRZSmallRecordPage::PriorRecord(TRZRecordAddress& address) const {
  // Scan gives up at once on a start out of range, so an address past the end is brought back
  // first: with 40 slots, slot 100 scans from 39.
  const int32_t slot = Scan(std::min<int32_t>(address.slot, records_per_page_) - 1, -1);
  if (slot < 0) return false;
  address = AddressOf(slot);
  return true;
}

TRZRecordAddress TRZSmallRecordPage::RecordByIndex(int32_t k) const {
  for (int32_t slot = Scan(0, 1); slot >= 0; slot = Scan(slot + 1, 1)) {
    // With slots 0, 3 and 5 occupied, k = 1 answers slot 3.
    if (k-- == 0) return AddressOf(slot);
  }
  throw ERZException(20146, "Record not found");
}

int32_t TRZSmallRecordPage::CountRecords() const { return CountBefore(records_per_page_); }

bool TRZSmallRecordPage::MarksPastLastSlot() const {
  // Occupied is false for these slots, so the raw bits are tested: 42 slots have 6 bitmap bytes,
  // leaving bits 42 to 47.
  for (int32_t i = records_per_page_; i < bitmap_size_ * 8; ++i) {
    if (TestBufferBit(i, page_.GetData())) return true;
  }
  return false;
}

int32_t TRZSmallRecordPage::CountBefore(int32_t slot) const {
  int32_t count = 0;
  for (int32_t i = 0; i < slot && i < records_per_page_; ++i) count += Occupied(i) ? 1 : 0;
  return count;
}

}  // namespace rz
