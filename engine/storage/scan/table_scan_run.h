#pragma once

// The planner and runner behind TRZTableData::Scan, for one scan: gathers
// the conditions, merges them per index, chooses the cheapest one or two
// and walks the table. Kept apart so that its choices can be examined.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/expressions/expression.h"
#include "engine/expressions/scan_search_condition.h"
#include "engine/storage/btree/record_index.h"
#include "engine/storage/record_bitmap.h"
#include "engine/storage/table_data.h"

namespace rz {

class ScanRun {
 public:
  ScanRun(TRZTableData& table, TRZCursor& cursor, TRZRecordBitmap* bitmap, bool fill, bool forward,
          bool restart)
      : table_(table),
        cursor_(cursor),
        session_id_(cursor.SessionId()),
        bitmap_(bitmap),
        fill_(fill),
        forward_(forward),
        restart_(restart),
        scratch_(static_cast<size_t>(cursor.MemoryRecordSize()) + 7) {}

  // The key condition, the expression, the cursor's filter and query
  // condition, its range and distinct key.
  void Collect(TRZExpression* expression, const TRZScanSearchCondition* key_condition);
  // Key conditions of one index merged pairwise; false on a contradiction
  // (no record can match).
  bool Merge();
  // First() and Second(): the chosen conditions, -1 for none.
  void Choose();
  // The chosen conditions bound the walk; the others test each record.
  bool Run(TRZRecordAddress* found);

  // Each match met (in fill) goes to visit as well.
  void VisitEachMatch(const TRZMatchVisit* visit) { visit_ = visit; }
  TRZScanSearchConditionArray& Conditions() { return conditions_; }
  int32_t& First() { return first_; }
  int32_t& Second() { return second_; }
  // Whether the conjuncts the chosen conditions stand for can leave the
  // record test.
  bool MayDetach() const;

 private:
  TRZIndex& Index(int32_t index_id) { return table_.IndexManager().GetIndex(index_id); }
  void AddKeyCondition(const uint8_t* key, int32_t field_count, TRZScanConditionCode code,
                       int32_t size);
  bool NeedsRecordTest() const;
  // What a choice over the cursor's own conditions depends on besides
  // their values (TRZCursor::ScanChoice).
  std::vector<int32_t> ChoiceMadeFor();
  bool MatchesConditions(const uint8_t* record);
  // False when no record is there; listed: the address is an index
  // entry's (RecordRequest::listed).
  bool ReadInto(const TRZRecordAddress& address, uint8_t* buffer, bool listed = false);
  double EstimateCost(int32_t first, int32_t second);
  double EstimateFullScanCost();
  bool ScanRecords(TRZRecordAddress* found);
  bool ScanActiveIndex(TRZRecordAddress* found);
  // The chosen index is not the one the cursor reads in: every match is
  // visited and the nearest one in the cursor's order is the result.
  bool ScanOtherIndex(TRZRecordAddress* found);
  // A whole walk in stored order whose conditions read only columns one
  // index holds tests that index's entries instead of the records, and
  // reads the records of its matches alone (index_key_scan.cpp). Nothing
  // when no index serves, or when too many entries hold their value cut
  // to answer alone.
  std::optional<bool> ScanIndexKeys();
  // A match: into the bitmap, and to the visitor with its record.
  void Include(const TRZRecordAddress& address, const TRZKeyPath* active_path,
               const uint8_t* record);

  TRZTableData& table_;
  TRZCursor& cursor_;
  int32_t session_id_;
  TRZRecordBitmap* bitmap_;
  bool fill_;
  bool forward_;
  bool restart_;
  TRZScanSearchConditionArray conditions_;
  int32_t first_ = -1;
  int32_t second_ = -1;
  std::vector<uint8_t> scratch_;
  const TRZMatchVisit* visit_ = nullptr;
  // The scan fills the cursor's rows from its own conditions alone.
  bool own_conditions_ = false;
};

}  // namespace rz
