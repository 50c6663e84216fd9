#pragma once

// Which records a restricted cursor sees, so that counting, numbering and
// repeated moves cost one pass over the table instead of one per call.
//
// In record-ID mode bit n stands for record ID n of the table. In
// index-position mode bit n stands for the entry of an index whose key path
// reads as n (TRZKeyPath::GetApproxRecNo): positions grow as
// (entries per page + 1) ^ depth, so a deep index would need a huge array.
// Such a bitmap is never built: past kMaxIndexPositionBits the bitmap
// overflows, stops being valid and the cursor falls back to scanning (a
// bitmap of record IDs still counts its records).

#include <cstdint>

#include "engine/base/containers.h"
#include "engine/storage/btree/key_path.h"
#include "engine/storage/btree/record_index.h"
#include "engine/storage/record_manager.h"

namespace rz {

class TRZTableData;

class TRZRecordBitmap : public TRZIndexPositionSet {
 public:
  static constexpr int64_t kMaxIndexPositionBits = int64_t{1} << 26;

  // Raises 10425 without a table.
  explicit TRZRecordBitmap(TRZTableData* table);

  void SetSize(int64_t bit_count);
  // Not valid, size 0, record-ID mode.
  void Reset();
  // Emptied and stamped with the change counter; index-position mode for
  // an index ID other than -1 unless that index is too deep for it.
  void Restart(int32_t change_counter, int32_t index_id, int32_t index_depth);
  bool IsOutdated() const;
  int64_t GetRecordCount() const { return bits_.SetBitCount(); }
  // Record-ID mode: sets / clears the record's bit; index-position mode:
  // resets the bitmap, since other records' positions may have moved.
  void IncludeRecord(const TRZRecordAddress& address);
  void ExcludeRecord(const TRZRecordAddress& address);
  void IncludeIndexPosition(int32_t index_id, const TRZKeyPath& path);
  void ExcludeIndexPosition(int32_t index_id, const TRZKeyPath& path) override;
  bool IsIndexPositionIncluded(int32_t index_id, const TRZKeyPath& path) override;
  void IncludeAll();
  // 1-based numbers among the set bits.
  int64_t GetRecNoByRecordId(const TRZRecordAddress& address);
  int64_t GetRecNoByIndexPosition(int32_t index_id, const TRZKeyPath& path);
  TRZRecordAddress GetRecordIdByRecNo(int64_t rec_no);
  void GetIndexPositionByRecNo(int32_t index_id, TRZKeyPath& path, int64_t rec_no);
  // The set bit after (forward) or before the given one; the first (last)
  // set bit with first.
  bool FindIncludedRecord(bool first, bool forward, TRZRecordAddress& found,
                          const TRZRecordAddress& from);
  bool FindIncludedIndexPosition(bool first, bool forward, int32_t index_id, TRZKeyPath& found,
                                 const TRZKeyPath& from);

  // The bound on index positions; tests lower it.
  void SetMaxIndexPositionBits(int64_t bits) { max_index_position_bits_ = bits; }

  bool Valid() const { return valid_ && !overflowed_; }
  void SetValid(bool valid) { valid_ = valid; }
  bool IndexPositionMode() const { return index_position_mode_; }
  int32_t IndexId() const { return index_id_; }
  int32_t Stamp() const { return stamp_; }
  void SetStamp(int32_t stamp) { stamp_ = stamp; }

 private:
  int64_t PositionOf(int32_t index_id, const TRZKeyPath& path);
  int32_t MaxEntries(int32_t index_id);
  // Grows the array to hold bit n; false (and overflowed) past the limit.
  bool Cover(int64_t n);
  int64_t RecordIdOf(const TRZRecordAddress& address);
  // 1 + the set bits before bit n.
  int64_t RecNoOfBit(int64_t n) const;

  TRZBitsArray bits_;
  TRZTableData* table_;
  bool valid_ = false;
  bool overflowed_ = false;
  bool index_position_mode_ = false;
  int32_t index_id_ = -1;
  int32_t stamp_ = -1;
  int64_t max_index_position_bits_ = kMaxIndexPositionBits;
};

// Empties the cursor's bitmap, stamped with the table's change counter, in
// the order the cursor reads in (index positions of its active index when
// the index is shallow enough).
void RestartBitmapFor(TRZTableData& table, TRZCursor& cursor, TRZRecordBitmap& bitmap);

}  // namespace rz
