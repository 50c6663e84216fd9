/*
 * Answers cursor questions about a restricted set of records (how many, which number, which comes
 * next) with operations on a bit array. Restart empties the array and picks the mode; the Include
 * methods then set bits, growing the array through Cover, and the caller ends with SetValid, since
 * Restart leaves the bitmap not valid. Key paths become bit numbers in PositionOf. Passing a size
 * limit sets overflowed_, which holds Valid() at false until the next Reset.
 */
#include "engine/storage/record_bitmap.h"

#include <cmath>

#include "engine/base/rz_exception.h"
#include "engine/storage/table_data.h"

namespace rz {

TRZRecordBitmap::TRZRecordBitmap(TRZTableData* table) : table_(table) {
  if (table == nullptr) throw ERZException(10425, "Nil pointer occured");
}

void TRZRecordBitmap::SetSize(int64_t bit_count) {
  // Cover grows the array or refuses a size past the limit; the SetSize below is what shrinks it
  // when bit_count is less than the current size.
  if (!Cover(bit_count - 1)) return;
  bits_.SetSize(static_cast<int32_t>(bit_count));
}

void TRZRecordBitmap::Reset() {
  valid_ = false;
  overflowed_ = false;
  index_position_mode_ = false;
  index_id_ = -1;
  bits_.SetSize(0);
}

void TRZRecordBitmap::Restart(int32_t change_counter, int32_t index_id, int32_t index_depth) {
  Reset();
  stamp_ = change_counter;
  if (index_id == -1) return;
  // Computed in double because the power can outgrow an integer. With 99 entries per page and the
  // default limit of 67,108,864, depth 3 gives 1,000,000 positions and index-position mode, while
  // depth 4 gives 100,000,000 and the bitmap stays in record-ID mode.
  const double positions = std::pow(static_cast<double>(MaxEntries(index_id)) + 1, index_depth);
  if (positions >= static_cast<double>(max_index_position_bits_)) return;
  index_position_mode_ = true;
  index_id_ = index_id;
}

bool TRZRecordBitmap::IsOutdated() const { return table_->ChangeCounter() != stamp_; }

bool TRZRecordBitmap::Cover(int64_t n) {
  if (n < bits_.BitCount()) return true;
  if (n >= max_index_position_bits_ && index_position_mode_) {
    overflowed_ = true;
    return false;
  }
  // The size n + 1 has to fit in int32_t, so the highest bit that can be held is INT32_MAX - 1.
  if (n >= INT32_MAX) {
    overflowed_ = true;
    return false;
  }
  bits_.SetSize(static_cast<int32_t>(n + 1));
  return true;
}

int64_t TRZRecordBitmap::RecordIdOf(const TRZRecordAddress& address) {
  return table_->RecordAddressToRecordId(address);
}

int32_t TRZRecordBitmap::MaxEntries(int32_t index_id) {
  return table_->IndexManager().GetIndex(index_id).GetMaxEntriesPerPage();
}

int64_t TRZRecordBitmap::PositionOf(int32_t index_id, const TRZKeyPath& path) {
  const int32_t max_entries = MaxEntries(index_id);
  if (std::pow(static_cast<double>(max_entries) + 1, path.Count()) >=
      static_cast<double>(max_index_position_bits_)) {
    overflowed_ = true;
    return -1;
  }
  return path.GetApproxRecNo(max_entries);
}

void TRZRecordBitmap::IncludeRecord(const TRZRecordAddress& address) {
  if (index_position_mode_) {
    Reset();
    return;
  }
  const int64_t id = RecordIdOf(address);
  if (Cover(id)) bits_.SetBit(static_cast<int32_t>(id), true);
}

void TRZRecordBitmap::ExcludeRecord(const TRZRecordAddress& address) {
  if (index_position_mode_) {
    Reset();
    return;
  }
  const int64_t id = RecordIdOf(address);
  if (id < bits_.BitCount()) bits_.SetBit(static_cast<int32_t>(id), false);
}

void TRZRecordBitmap::IncludeIndexPosition(int32_t index_id, const TRZKeyPath& path) {
  const int64_t n = PositionOf(index_id, path);
  // Cover takes a negative n as already covered, so the -1 of a path that is too deep must be
  // stopped before it.
  if (n >= 0 && Cover(n)) bits_.SetBit(static_cast<int32_t>(n), true);
}

void TRZRecordBitmap::ExcludeIndexPosition(int32_t index_id, const TRZKeyPath& path) {
  const int64_t n = PositionOf(index_id, path);
  if (n >= 0 && n < bits_.BitCount()) bits_.SetBit(static_cast<int32_t>(n), false);
}

bool TRZRecordBitmap::IsIndexPositionIncluded(int32_t index_id, const TRZKeyPath& path) {
  const int64_t n = PositionOf(index_id, path);
  return n >= 0 && n < bits_.BitCount() && bits_.GetBit(static_cast<int32_t>(n));
}

// Works on the current size and does not grow the array, so SetSize has to come first.
void TRZRecordBitmap::IncludeAll() { bits_.SetAllBits(); }

int64_t TRZRecordBitmap::GetRecNoByRecordId(const TRZRecordAddress& address) {
  const int64_t id = RecordIdOf(address);
  if (id >= bits_.BitCount()) return bits_.SetBitCount() + 1;
  return RecNoOfBit(id);
}

int64_t TRZRecordBitmap::GetRecNoByIndexPosition(int32_t index_id, const TRZKeyPath& path) {
  const int64_t n = PositionOf(index_id, path);
  if (n < 0 || n >= bits_.BitCount()) return bits_.SetBitCount() + 1;
  return RecNoOfBit(n);
}

// With bits 2 and 5 set, bit 5 gets number 2, and so does the clear bit 4: the number it would
// have if it were included.
int64_t TRZRecordBitmap::RecNoOfBit(int64_t n) const {
  const auto bit = static_cast<int32_t>(n);
  // The ordinal counts bit n itself only when it is set.
  return int64_t{bits_.GetSetBitOrdinal(bit)} + (bits_.GetBit(bit) ? 1 : 2);
}

TRZRecordAddress TRZRecordBitmap::GetRecordIdByRecNo(int64_t rec_no) {
  return table_->RecordIdToRecordAddress(bits_.IndexOfNthSetBit(static_cast<int32_t>(rec_no - 1)));
}

void TRZRecordBitmap::GetIndexPositionByRecNo(int32_t index_id, TRZKeyPath& path, int64_t rec_no) {
  path.SetApproxRecNo(bits_.IndexOfNthSetBit(static_cast<int32_t>(rec_no - 1)),
                      MaxEntries(index_id));
}

bool TRZRecordBitmap::FindIncludedRecord(bool first, bool forward, TRZRecordAddress& found,
                                         const TRZRecordAddress& from) {
  int32_t from_bit = 0;
  if (!first) {
    const int64_t id = RecordIdOf(from);
    if (id >= bits_.BitCount()) {
      if (forward) return false;
      // Seen from past the end, the nearest set bit backward is the last one in the array, so this
      // becomes a search for the last bit.
      return FindIncludedRecord(true, false, found, from);
    }
    from_bit = static_cast<int32_t>(id);
  }
  int32_t bit = 0;
  if (!bits_.FindSetBit(first, forward, from_bit, bit)) return false;
  found = table_->RecordIdToRecordAddress(bit);
  return true;
}

bool TRZRecordBitmap::FindIncludedIndexPosition(bool first, bool forward, int32_t index_id,
                                                TRZKeyPath& found, const TRZKeyPath& from) {
  int32_t from_bit = 0;
  if (!first) {
    const int64_t n = PositionOf(index_id, from);
    // PositionOf has set overflowed_ here, so Valid() tells this false from a plain end of the
    // set.
    if (n < 0) return false;
    if (n >= bits_.BitCount()) {
      if (forward) return false;
      return FindIncludedIndexPosition(true, false, index_id, found, from);
    }
    from_bit = static_cast<int32_t>(n);
  }
  int32_t bit = 0;
  if (!bits_.FindSetBit(first, forward, from_bit, bit)) return false;
  found.SetApproxRecNo(bit, MaxEntries(index_id));
  return true;
}

}  // namespace rz
