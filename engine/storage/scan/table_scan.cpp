// Planning and running a scan: conditions are gathered from every source
// (a Locate expression or key, the filter, the query condition, the range,
// the distinct key), key conditions derived from the expressions, merged
// per index (a contradiction ends the scan at once), the cheapest one or
// two chosen, and the table walked in stored order or along an index.
//
// A chosen condition derived from an SQL comparison must not deliver NULL
// keys. NULL sorts first in an ascending column and last in a descending
// one, so a range bounded on that side of its first column never reaches
// them; any other range keeps its conjuncts attached and the records tested.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/scan_search_condition.h"
#include "engine/storage/btree/record_index.h"
#include "engine/storage/database_data.h"
#include "engine/storage/record_bitmap.h"
#include "engine/storage/scan/scan_condition_merge.h"
#include "engine/storage/scan/table_scan_run.h"
#include "engine/storage/table_data.h"

namespace rz {

namespace {

using Code = TRZScanConditionCode;

// Index entries whose record pages a walk along another index reads in
// together: a member's lines, a day's slips.
constexpr size_t kReadAheadRecords = 64;

bool IsKeyCondition(const TRZScanSearchCondition& condition) {
  return condition.Expression() == nullptr;
}

// Codes read in index order: a lower bound keeps the range off the index's
// start, an upper bound off its end.
bool IsLowerBound(Code code) {
  return code == Code::kEqual || code == Code::kGreater || code == Code::kGreaterOrEqual;
}
bool IsUpperBound(Code code) {
  return code == Code::kEqual || code == Code::kLess || code == Code::kLessOrEqual;
}

TRZIndexBound BoundOf(const TRZScanSearchCondition& condition) {
  return {condition.Code(), condition.KeyBuffer(), condition.KeyFieldCount()};
}

}  // namespace

void ScanRun::AddKeyCondition(const uint8_t* key, int32_t field_count, Code code, int32_t size) {
  auto condition = std::make_unique<TRZScanSearchCondition>(true);
  condition->BorrowKeyBuffer(const_cast<uint8_t*>(key), size);
  condition->SetKeyFieldCount(field_count);
  condition->SetCode(code);
  condition->SetIndexId(cursor_.ActiveIndexId());
  conditions_.Add(std::move(condition));
}

void ScanRun::Collect(TRZExpression* expression, const TRZScanSearchCondition* key_condition) {
  own_conditions_ = fill_ && expression == nullptr && key_condition == nullptr &&
                    (restart_ || cursor_.Bof() || cursor_.Eof());
  if (key_condition != nullptr) {
    if (key_condition->IndexId() == -1) {
      throw ERZException(20258,
                         "No active index is set for Key search. Set Table.IndexName to the "
                         "index on search fields.");
    }
    auto copy = std::make_unique<TRZScanSearchCondition>(true);
    copy->BorrowKeyBuffer(key_condition->KeyBuffer(), key_condition->KeySize());
    copy->SetKeyFieldCount(key_condition->KeyFieldCount());
    copy->SetCode(key_condition->Code());
    copy->SetIndexId(key_condition->IndexId());
    conditions_.Add(std::move(copy));
  }
  for (TRZExpression* e : {expression, cursor_.FilterExpression(), cursor_.QueryCondition()}) {
    if (e != nullptr) conditions_.AddExpression(e);
  }
  const int32_t size = cursor_.MemoryRecordSize() + 6;
  const TRZCursor::Range& range = cursor_.KeyRange();
  if (cursor_.HasIndex()) {
    if (range.start_key != nullptr) {
      AddKeyCondition(range.start_key, range.start_field_count,
                      range.start_exclusive ? Code::kGreater : Code::kGreaterOrEqual, size);
    }
    if (range.end_key != nullptr) {
      AddKeyCondition(range.end_key, range.end_field_count,
                      range.end_exclusive ? Code::kLess : Code::kLessOrEqual, size);
    }
    if (cursor_.HasKeyFields() && !cursor_.Bof() && !cursor_.Eof() && !restart_) {
      AddKeyCondition(cursor_.KeyBuffer(), cursor_.DistinctKeyFieldCount(),
                      forward_ ? Code::kGreater : Code::kLess, size);
    }
  }
}

bool ScanRun::Merge() {
  std::vector<int32_t> kept;
  std::vector<bool> dropped(conditions_.Count(), false);
  for (int32_t b = 0; b < conditions_.Count(); ++b) {
    TRZScanSearchCondition& nb = conditions_.Item(b);
    if (!IsKeyCondition(nb) || nb.Code() == Code::kNone) continue;
    bool b_dropped = false;
    for (int32_t a : kept) {
      if (dropped[a]) continue;
      TRZScanSearchCondition& na = conditions_.Item(a);
      if (na.IndexId() != nb.IndexId()) continue;
      const int32_t m = std::min(na.KeyFieldCount(), nb.KeyFieldCount());
      const int32_t c = Index(na.IndexId()).CompareRecordKeys(na.KeyBuffer(), nb.KeyBuffer(), m);
      const bool a_longer = na.KeyFieldCount() >= nb.KeyFieldCount();
      const TRZConditionMerge outcome =
          MergeTwoConditions(na.Code(), na.KeyFieldCount(), nb.Code(), nb.KeyFieldCount(),
                             c < 0   ? -1
                             : c > 0 ? 1
                                     : 0);
      switch (outcome) {
        case TRZConditionMerge::kEmpty:
          return false;
        case TRZConditionMerge::kKeepA:
          b_dropped = true;
          break;
        case TRZConditionMerge::kKeepB:
          dropped[a] = true;
          break;
        case TRZConditionMerge::kShorter:
        case TRZConditionMerge::kLonger: {
          const bool keep_a = a_longer == (outcome == TRZConditionMerge::kLonger);
          if (keep_a) {
            b_dropped = true;
          } else {
            dropped[a] = true;
          }
          break;
        }
        case TRZConditionMerge::kEqual:
          na.SetCode(Code::kEqual);
          b_dropped = true;
          break;
        case TRZConditionMerge::kBoth:
          break;
      }
      if (b_dropped) break;
    }
    if (b_dropped) {
      dropped[b] = true;
    } else {
      kept.push_back(b);
    }
  }
  for (int32_t i = conditions_.Count() - 1; i >= 0; --i) {
    if (dropped[i]) conditions_.Delete(i);
  }
  return true;
}

bool ScanRun::NeedsRecordTest() const {
  if (cursor_.RecordTest() != nullptr) return true;
  for (int32_t i = 0; i < conditions_.Count(); ++i) {
    if (i == first_ || i == second_) continue;
    const TRZScanSearchCondition& condition = conditions_.Item(i);
    if (condition.Derived()) continue;
    if (condition.Expression() != nullptr && condition.Expression()->IsEmpty()) continue;
    return true;
  }
  return false;
}

bool ScanRun::MayDetach() const {
  bool off_nulls = false;
  bool excludes_null = false;
  for (int32_t i : {first_, second_}) {
    if (i == -1) continue;
    const TRZScanSearchCondition& condition = conditions_.Item(i);
    const TRZIndexDef* def = table_.IndexManager().IndexDefs().FindByObjectId(condition.IndexId());
    const bool nulls_last =
        def != nullptr && def->GetColumnCount() > 0 && def->GetColumn(0).descending;
    off_nulls =
        off_nulls || (nulls_last ? IsUpperBound(condition.Code()) : IsLowerBound(condition.Code()));
    excludes_null = excludes_null || condition.NullKeysExcluded();
  }
  return off_nulls || !excludes_null;
}

double ScanRun::EstimateCost(int32_t first, int32_t second) {
  const TRZScanSearchCondition& a = conditions_.Item(first);
  const TRZScanSearchCondition& b = conditions_.Item(second == -1 ? first : second);
  TRZIndex& index = Index(a.IndexId());
  const double page = table_.PageStore()->PageSize();
  const double entry = page / std::max(1, index.GetMaxEntriesPerPage());
  const double record = table_.FieldManager().FieldDefs().GetStoredRecordSize();
  const double n = static_cast<double>(index.EstimateRangeRecordCount(
      session_id_, BoundOf(a), BoundOf(b), table_.RecordManager()->RecordCount()));
  const bool other_order = cursor_.HasIndex() && cursor_.ActiveIndexId() != a.IndexId();
  double cost = n * entry / page;
  const int32_t saved_first = first_, saved_second = second_;
  first_ = first;
  second_ = second;
  const bool reads = NeedsRecordTest();
  first_ = saved_first;
  second_ = saved_second;
  if (reads || other_order) cost += record / page * n;
  if (other_order) cost += n * entry / page;
  return cost;
}

double ScanRun::EstimateFullScanCost() {
  // The records the walk still has ahead: all of them for a scan that
  // starts at either end, wherever the cursor stood before.
  const auto count = static_cast<double>(table_.RecordManager()->RecordCount());
  double remaining = count;
  if (!restart_ && !cursor_.Bof() && !cursor_.Eof()) {
    const auto before = static_cast<double>(
        table_.RecordManager()->GetApproxRecNo(session_id_, cursor_.CurrentAddress()));
    remaining = forward_ ? count - before : before;
  }
  if (cursor_.HasIndex()) return remaining;
  return remaining * table_.FieldManager().FieldDefs().GetStoredRecordSize() /
         table_.PageStore()->PageSize();
}

void ScanRun::Choose() {
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < conditions_.Count(); ++i) {
    if (IsKeyCondition(conditions_.Item(i))) keys.push_back(i);
  }
  if (keys.empty()) return;
  const TRZIndexDefs& defs = table_.IndexManager().IndexDefs();
  // An equality on a unique one-column index is one lookup.
  for (int32_t i : keys) {
    const TRZScanSearchCondition& condition = conditions_.Item(i);
    const TRZIndexDef* def = defs.FindByObjectId(condition.IndexId());
    if (condition.Code() == Code::kEqual && def != nullptr && def->GetColumnCount() == 1 &&
        (def->Unique() || def->Primary())) {
      first_ = i;
      return;
    }
  }
  if (keys.size() == 1 && conditions_.Item(keys[0]).IndexId() == cursor_.ActiveIndexId()) {
    first_ = keys[0];
    return;
  }
  // The estimates read the indexes, a tenth of a kept statement's run: a
  // scan over the cursor's own conditions of the same kinds as the last
  // one, on a table unchanged since, keeps the last choice, as a kept
  // statement run again with new values keeps its plan.
  std::vector<int32_t> made_for;
  if (own_conditions_) {
    made_for = ChoiceMadeFor();
    const TRZCursor::ScanChoice& kept = cursor_.KeptScanChoice();
    if (kept.made_for == made_for) {
      first_ = kept.first;
      second_ = kept.second;
      return;
    }
  }
  double best = static_cast<double>(table_.RecordManager()->RecordCount());
  int32_t best_first = -1, best_second = -1;
  for (size_t k = 0; k < keys.size(); ++k) {
    int32_t pair = -1;
    if (k + 1 < keys.size() &&
        conditions_.Item(keys[k]).IndexId() == conditions_.Item(keys[k + 1]).IndexId()) {
      pair = keys[k + 1];
    }
    const double cost = EstimateCost(keys[k], pair);
    if (cost < best) {
      best = cost;
      best_first = keys[k];
      best_second = pair;
    }
    if (pair != -1) ++k;
  }
  const bool full_scan = best_first == -1 ||
                         (table_.PageStore()->PageSize() != 0 && EstimateFullScanCost() < best);
  if (!full_scan) {
    first_ = best_first;
    second_ = best_second;
  }
  if (own_conditions_) cursor_.KeptScanChoice() = {std::move(made_for), first_, second_};
}

std::vector<int32_t> ScanRun::ChoiceMadeFor() {
  std::vector<int32_t> made_for{table_.ChangeCounter(), forward_ ? 1 : 0, cursor_.ActiveIndexId()};
  for (int32_t i = 0; i < conditions_.Count(); ++i) {
    const TRZScanSearchCondition& condition = conditions_.Item(i);
    made_for.insert(made_for.end(),
                    {condition.IndexId(), static_cast<int32_t>(condition.Code()),
                     condition.KeyFieldCount(), condition.Expression() != nullptr ? 1 : 0});
  }
  return made_for;
}

bool ScanRun::ReadInto(const TRZRecordAddress& address, uint8_t* buffer, bool listed) {
  RecordRequest request{kRequestCurrent, -1, address, buffer};
  request.listed = listed;
  table_.RecordManager()->GetRecord(session_id_, request);
  return request.result == kRecordDelivered;
}

bool ScanRun::MatchesConditions(const uint8_t* record) {
  for (int32_t i = 0; i < conditions_.Count(); ++i) {
    if (i == first_ || i == second_) continue;
    TRZScanSearchCondition& condition = conditions_.Item(i);
    if (TRZExpression* expression = condition.Expression()) {
      if (expression->IsEmpty()) continue;
      expression->SetRecordBuffer(record, false);
      if (!expression->GetBooleanValue()) return false;
      continue;
    }
    const int32_t s =
        Index(condition.IndexId())
            .CompareRecordKeys(record, condition.KeyBuffer(), condition.KeyFieldCount());
    bool fits = false;
    switch (condition.Code()) {
      case Code::kNone:
        fits = false;
        break;
      case Code::kEqual:
        fits = s == 0;
        break;
      case Code::kLess:
        fits = s < 0;
        break;
      case Code::kGreater:
        fits = s > 0;
        break;
      case Code::kLessOrEqual:
        fits = s <= 0;
        break;
      case Code::kGreaterOrEqual:
        fits = s >= 0;
        break;
    }
    if (!fits) return false;
  }
  if (cursor_.RecordTest() == nullptr) return true;
  // The dataset's test reads the cursor's record buffer.
  uint8_t* own = cursor_.RecordBuffer();
  cursor_.SetRecordBuffer(const_cast<uint8_t*>(record));
  const bool passed = cursor_.RecordTest()();
  cursor_.SetRecordBuffer(own);
  return passed;
}

void ScanRun::Include(const TRZRecordAddress& address, const TRZKeyPath* active_path,
                      const uint8_t* record) {
  if (visit_ != nullptr) (*visit_)(address, record);
  if (bitmap_ == nullptr) return;
  if (bitmap_->IndexPositionMode()) {
    if (active_path != nullptr) bitmap_->IncludeIndexPosition(bitmap_->IndexId(), *active_path);
  } else {
    bitmap_->IncludeRecord(address);
  }
}

bool ScanRun::ScanRecords(TRZRecordAddress* found) {
  RecordRequest request{forward_ ? kRequestNext : kRequestPrior, cursor_.ActiveIndexId(),
                        cursor_.CurrentAddress(), scratch_.data()};
  request.bof = restart_ ? forward_ : cursor_.Bof();
  request.eof = restart_ ? !forward_ : cursor_.Eof();
  // A walk in stored order tests each record where it lies: most records a
  // condition meets fail it, and only a match is copied, by whoever keeps
  // it. The dataset's own test reads the cursor's record buffer, which may
  // be written, so it gets a copy.
  request.in_place = request.index_id == -1 && cursor_.RecordTest() == nullptr;
  TRZIndexPositionCache cache;
  bool matched = false;
  // Answers whether the walk goes on.
  auto visit = [&](const RecordRequest& read) {
    const uint8_t* record = read.in_place ? read.record : scratch_.data();
    if (!MatchesConditions(record)) return true;
    Include(read.address, cursor_.HasIndex() ? &cache.path : nullptr, record);
    if (fill_) return true;
    if (found != nullptr) *found = read.address;
    matched = true;
    return false;
  };
  if (request.index_id == -1) {
    table_.RecordManager()->WalkRecords(session_id_, request, visit);
    return matched;
  }
  do {
    table_.ReadRecord(session_id_, request, &cache);
  } while (request.result == kRecordDelivered && visit(request));
  return matched;
}

bool ScanRun::ScanActiveIndex(TRZRecordAddress* found) {
  TRZIndex& index = Index(cursor_.ActiveIndexId());
  TRZRecordAddress address = cursor_.CurrentAddress();
  std::vector<uint8_t> current(scratch_.size());
  if (!restart_ && !ReadInto(address, current.data())) return false;
  const TRZScanSearchCondition& first = conditions_.Item(first_);
  std::optional<TRZIndexBound> other;
  if (second_ != -1) other = BoundOf(conditions_.Item(second_));
  TRZIndexBound lower = BoundOf(first);
  const TRZIndexBound* start = &lower;
  const TRZIndexBound* end = other ? &*other : nullptr;
  if (other && (TRZIndex::GetScanConditionDirection(lower) < 0) != forward_) std::swap(start, end);
  const bool test = NeedsRecordTest();
  TRZIndexScanState state;
  for (bool from_start = restart_; index.ScanNext(session_id_, from_start, &state, address,
                                                  current.data(), end, start, forward_);
       from_start = false) {
    if (test || visit_ != nullptr) {
      if (!ReadInto(address, scratch_.data(), true)) continue;
      if (test && !MatchesConditions(scratch_.data())) continue;
    }
    Include(address, &state.current_path, scratch_.data());
    if (!fill_) {
      if (found != nullptr) *found = address;
      return true;
    }
  }
  return false;
}

bool ScanRun::ScanOtherIndex(TRZRecordAddress* found) {
  const TRZScanSearchCondition& first = conditions_.Item(first_);
  TRZIndex& chosen = Index(first.IndexId());
  TRZIndex* active = cursor_.HasIndex() ? &Index(cursor_.ActiveIndexId()) : nullptr;
  std::optional<TRZIndexBound> other;
  if (second_ != -1) other = BoundOf(conditions_.Item(second_));
  TRZIndexBound lower = BoundOf(first);
  const TRZIndexBound* start = &lower;
  const TRZIndexBound* end = other ? &*other : nullptr;
  if (other && TRZIndex::GetScanConditionDirection(lower) > 0) std::swap(start, end);
  // Where the cursor stands, in its own order. Stored order is the record
  // addresses' own, so a record that is gone since the cursor stood on it
  // (deleted by another statement or process) still has its neighbours
  // there; only an active index needs the record to place it.
  const TRZRecordAddress here = cursor_.CurrentAddress();
  TRZKeyPath here_path;
  if (!restart_ && active != nullptr) {
    std::vector<uint8_t> current(scratch_.size());
    if (!ReadInto(here, current.data())) return false;
    if (!active->FindRecordKeyPath(session_id_, here, here_path, current.data())) {
      throw ERZException::CreateFmt(10387,
                                    "Cannot find record position in index %d, RecordID = %d %d",
                                    cursor_.ActiveIndexId(), here.page_no, int32_t{here.slot});
    }
  }
  bool have = false;
  TRZRecordAddress best;
  TRZKeyPath best_path;
  // A restarting walk meets every match: it fills the bitmap on the way,
  // so that the moves after it need no walk of their own.
  const bool completes_bitmap = restart_ && bitmap_ != nullptr;
  if (completes_bitmap && !fill_) RestartBitmapFor(table_, cursor_, *bitmap_);
  TRZIndexScanState state;
  // The entries are taken a batch at a time and the record pages of the
  // batch read in together before its records are: the records of one key
  // (a member's lines) lie scattered over the table, and read one by one
  // each would cost the file a read of its own.
  std::vector<TRZRecordAddress> batch;
  bool from_start = true;
  bool more = true;
  while (more) {
    batch.clear();
    TRZRecordAddress next;
    while (batch.size() < kReadAheadRecords &&
           (more = chosen.ScanNext(session_id_, from_start, &state, next, nullptr, end, start,
                                   true))) {
      batch.push_back(next);
      from_start = false;
    }
    if (batch.size() > 1) table_.RecordManager()->ReadAheadRecords(session_id_, batch);
    for (const TRZRecordAddress& address : batch) {
      if (!ReadInto(address, scratch_.data(), true) || !MatchesConditions(scratch_.data())) {
        continue;
      }
      TRZKeyPath path;
      if (active != nullptr &&
          !active->FindRecordKeyPath(session_id_, address, path, scratch_.data())) {
        throw ERZException::CreateFmt(
            10432, "Cannot find record position in index %d, RecordID = %d %d",
            cursor_.ActiveIndexId(), address.page_no, int32_t{address.slot});
      }
      Include(address, active != nullptr ? &path : nullptr, scratch_.data());
      if (fill_) continue;
      // c > 0: the match lies after b in the cursor's order.
      auto compare = [&](const TRZRecordAddress& a, const TRZKeyPath& a_path,
                         const TRZRecordAddress& b, const TRZKeyPath& b_path) {
        return active != nullptr ? active->CompareKeyPaths(&a_path, &b_path)
                                 : table_.RecordManager()->CompareRecordAddresses(a, b);
      };
      if (!restart_) {
        const int32_t c = compare(address, path, here, here_path);
        if (forward_ ? c <= 0 : c >= 0) continue;
      }
      if (have) {
        const int32_t c = compare(address, path, best, best_path);
        if (forward_ ? c >= 0 : c <= 0) continue;
      }
      have = true;
      best = address;
      best_path.Assign(path);
    }
  }
  if (completes_bitmap) bitmap_->SetValid(true);
  if (have && found != nullptr) *found = best;
  return have;
}

bool ScanRun::Run(TRZRecordAddress* found) {
  if (first_ == -1) {
    if (std::optional<bool> answer = ScanIndexKeys()) return *answer;
    return ScanRecords(found);
  }
  if (first_ >= conditions_.Count()) {
    throw ERZException::CreateFmt(10382, "Invalid condition number = %d, count = %d", first_,
                                  conditions_.Count());
  }
  if (cursor_.HasIndex() && conditions_.Item(first_).IndexId() == cursor_.ActiveIndexId()) {
    return ScanActiveIndex(found);
  }
  return ScanOtherIndex(found);
}

namespace {

// The answer of a valid bitmap kept in the cursor's order; none when its
// order is not the cursor's.
std::optional<bool> FindInBitmap(TRZTableData& table, TRZCursor& cursor, TRZRecordBitmap& bitmap,
                                 TRZRecordAddress* found, bool forward, bool restart) {
  const int32_t session_id = cursor.SessionId();
  TRZRecordAddress address;
  if (!cursor.HasIndex()) {
    if (bitmap.IndexPositionMode()) return std::nullopt;
    if (!bitmap.FindIncludedRecord(restart, forward, address, cursor.CurrentAddress())) {
      return false;
    }
  } else {
    if (!bitmap.IndexPositionMode() || bitmap.IndexId() != cursor.ActiveIndexId()) {
      return std::nullopt;
    }
    TRZIndex& index = table.IndexManager().GetIndex(cursor.ActiveIndexId());
    TRZKeyPath from;
    if (!restart) {
      std::vector<uint8_t> record(static_cast<size_t>(cursor.MemoryRecordSize()) + 7);
      RecordRequest request{kRequestCurrent, -1, cursor.CurrentAddress(), record.data()};
      table.RecordManager()->GetRecord(session_id, request);
      if (request.result != kRecordDelivered) {
        throw ERZException(20252, "Record not found");
      }
      if (!index.FindRecordKeyPath(session_id, cursor.CurrentAddress(), from, record.data())) {
        throw ERZException(20253, "Cannot retreive record for index");
      }
    }
    TRZKeyPath path;
    if (!bitmap.FindIncludedIndexPosition(restart, forward, cursor.ActiveIndexId(), path, from)) {
      return false;
    }
    address = index.GetRecordAtKeyPath(session_id, path);
  }
  if (found != nullptr) *found = address;
  return true;
}

}  // namespace

void RestartBitmapFor(TRZTableData& table, TRZCursor& cursor, TRZRecordBitmap& bitmap) {
  int32_t depth = 1;
  if (cursor.HasIndex()) {
    TRZKeyPath first;
    auto* index =
        dynamic_cast<TRZBTreeRecordIndex*>(&table.IndexManager().GetIndex(cursor.ActiveIndexId()));
    if (index != nullptr && index->GoFirst(cursor.SessionId(), first)) depth = first.Count();
  }
  bitmap.Restart(table.ChangeCounter(), cursor.ActiveIndexId(), depth);
  if (!bitmap.IndexPositionMode()) bitmap.SetSize(table.GetRecordIdLimit(cursor.SessionId()));
}

bool TRZTableData::Scan(TRZCursor& cursor, TRZExpression* expression, bool fill,
                        TRZRecordBitmap* bitmap, TRZRecordAddress* found, bool forward,
                        bool restart, const TRZScanSearchCondition* key_condition,
                        const TRZMatchVisit* visit) {
  std::lock_guard<plat::CriticalSection> guard(database_.DatabaseLock());
  if (record_manager_->RecordCount() == 0) return false;
  if (bitmap != nullptr) {
    if (fill || bitmap->IsOutdated()) RestartBitmapFor(*this, cursor, *bitmap);
    if (!fill && expression == nullptr && key_condition == nullptr && bitmap->Valid()) {
      std::optional<bool> answer = FindInBitmap(*this, cursor, *bitmap, found, forward, restart);
      if (answer) return *answer;
    }
  }
  ScanRun run(*this, cursor, bitmap, fill, forward, restart);
  run.VisitEachMatch(visit);
  run.Collect(expression, key_condition);
  TRZScanSearchConditionArray& conditions = run.Conditions();
  conditions.DeriveIndexConditions(index_manager_->IndexDefs(), cursor.SessionId());
  if (!run.Merge()) {
    if (fill && bitmap != nullptr) bitmap->SetValid(true);
    return false;
  }
  run.Choose();
  conditions.KeepChosenConditions(run.First(), run.Second());
  const bool detach = run.MayDetach();
  if (detach) conditions.DetachCoveredConjuncts(run.First(), run.Second());
  bool result = false;
  try {
    result = run.Run(found);
  } catch (...) {
    if (detach) conditions.ReattachCoveredConjuncts(run.First(), run.Second());
    throw;
  }
  if (detach) conditions.ReattachCoveredConjuncts(run.First(), run.Second());
  if (fill && bitmap != nullptr) bitmap->SetValid(true);
  if (restart && bitmap != nullptr && bitmap->Valid() && cursor.HasKeyFields()) {
    // Only the first record of each distinct key stays.
    if (bitmap->IndexPositionMode()) {
      index_manager_->GetIndex(cursor.ActiveIndexId())
          .FillRecordBitmap(cursor.SessionId(), bitmap, cursor.DistinctKeyFieldCount());
    } else {
      bitmap->Reset();
    }
  }
  return result;
}

}  // namespace rz
