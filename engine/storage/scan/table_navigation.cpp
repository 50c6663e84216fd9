// How a cursor moves over a table, counts and numbers its records and
// finds one by an expression or a key. Restricted cursors lean on their
// record bitmap; when the bitmap cannot serve (an index too deep for
// index positions) they walk the visible records instead.

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/scan_search_condition.h"
#include "engine/storage/btree/record_index.h"
#include "engine/storage/database_data.h"
#include "engine/storage/record_bitmap.h"
#include "engine/storage/table_data.h"

namespace rz {

namespace {

using Guard = std::lock_guard<plat::CriticalSection>;

// Swaps a scratch buffer in for the cursor's record buffer and keeps its
// position; both come back when the scope ends.
class CursorStateScope {
 public:
  // The initialisers read the cursor's buffer, address and flags before the body swaps the buffer,
  // so what is kept is the caller's state. The scratch buffer starts zeroed and does not hold the
  // current record until something is read into it.
  explicit CursorStateScope(TRZCursor& cursor)
      : cursor_(cursor),
        scratch_(static_cast<size_t>(cursor.MemoryRecordSize()) + 7),
        buffer_(cursor.RecordBuffer()),
        address_(cursor.CurrentAddress()),
        bof_(cursor.Bof()),
        eof_(cursor.Eof()) {
    cursor.SetRecordBuffer(scratch_.data());
  }
  // Runs on an exception too, so a walk that throws still leaves the cursor where it stood. The
  // caller's buffer goes back before the scratch memory is freed.
  ~CursorStateScope() {
    cursor_.SetRecordBuffer(buffer_);
    cursor_.SetCurrentAddress(address_);
    cursor_.SetBofEof(bof_, eof_);
  }
  // A copy would restore the same cursor a second time, perhaps after it had moved on.
  CursorStateScope(const CursorStateScope&) = delete;
  CursorStateScope& operator=(const CursorStateScope&) = delete;

 private:
  TRZCursor& cursor_;
  std::vector<uint8_t> scratch_;
  uint8_t* buffer_;
  TRZRecordAddress address_;
  bool bof_;
  bool eof_;
};

}  // namespace

void TRZTableData::ReadRecord(int32_t session_id, RecordRequest& request,
                              TRZIndexPositionCache* cache) {
  if (record_manager_ == nullptr) throw ERZException(10015, "Nil pointer occured");
  if (index_manager_ == nullptr) throw ERZException(10380, "Nil pointer occured");
  if (request.record_buffer == nullptr) throw ERZException(10016, "Nil pointer occured");
  // Only a move needs an index to find its neighbour. A current read goes by the record's address,
  // and an index id of -1 means stored order, so both go straight to the record manager.
  if (request.index_id != -1 && request.mode != kRequestCurrent) {
    index_manager_->LocateRecordInIndex(session_id, request, ChangeCounter(), cache);
  } else {
    record_manager_->GetRecord(session_id, request);
  }
}

// The record lies inside the cursor's range on its active index.
static bool RecordInRange(TRZTableData& table, const TRZCursor& cursor, const uint8_t* record) {
  // A range bounds keys of the active index; without one there is no key order to compare in, and
  // every record passes.
  if (!cursor.HasRange() || !cursor.HasIndex()) return true;
  const TRZCursor::Range& range = cursor.KeyRange();
  TRZIndex& index = table.IndexManager().GetIndex(cursor.ActiveIndexId());
  if (range.start_key != nullptr) {
    const int32_t c = index.CompareRecordKeys(record, range.start_key, range.start_field_count);
    // Only the bound's own fields are compared, so a short bound speaks for every key that begins
    // with it: an exclusive start of (5) drops (5, 'a') because c is 0, while an inclusive one
    // keeps it.
    if (range.start_exclusive ? c <= 0 : c < 0) return false;
  }
  if (range.end_key != nullptr) {
    const int32_t c = index.CompareRecordKeys(record, range.end_key, range.end_field_count);
    if (range.end_exclusive ? c >= 0 : c > 0) return false;
  }
  return true;
}

// Tests the record lying in the cursor's buffer, so the caller must have read it there first. The
// range, the filter, the query condition and the dataset's test must all pass, and the first
// failure ends the check.
bool TRZTableData::RecordMatchesFilter(TRZCursor& cursor) {
  const uint8_t* record = cursor.RecordBuffer();
  if (!RecordInRange(*this, cursor, record)) return false;
  for (TRZExpression* expression : {cursor.FilterExpression(), cursor.QueryCondition()}) {
    if (expression == nullptr) continue;
    expression->SetRecordBuffer(record, false);
    if (!expression->GetBooleanValue()) return false;
  }
  return cursor.RecordTest() == nullptr || cursor.RecordTest()();
}

// A bitmap serves navigation only in the order the cursor reads in.
static bool BitmapServes(const TRZCursor& cursor, const TRZRecordBitmap* bitmap) {
  if (bitmap == nullptr || !bitmap->Valid()) return false;
  if (!cursor.HasIndex()) return !bitmap->IndexPositionMode();
  return bitmap->IndexPositionMode() && bitmap->IndexId() == cursor.ActiveIndexId();
}

// Looser than BitmapServes: a count does not depend on order, so a bitmap of record ids can count
// for a cursor that reads along an index.
static bool BitmapCounts(const TRZCursor& cursor, const TRZRecordBitmap* bitmap) {
  // Distinct keys are thinned by index position only.
  return bitmap != nullptr && bitmap->Valid() &&
         (!cursor.HasKeyFields() || bitmap->IndexPositionMode());
}

// Fills the cursor's bitmap when it is outdated or, for a restricted
// cursor, not valid.
static void EnsureBitmap(TRZTableData& table, TRZCursor& cursor) {
  TRZRecordBitmap* bitmap = cursor.Bitmap();
  if (bitmap == nullptr) return;
  // A valid bitmap is refilled only when outdated, an invalid one only for a restricted cursor, as
  // an unrestricted one counts and numbers its records without it.
  if (bitmap->Valid() ? !bitmap->IsOutdated() : !cursor.IsRestricted()) return;
  RestartBitmapFor(table, cursor, *bitmap);
  // Scan returns at once on an empty table, before it would mark the bitmap valid, so the freshly
  // restarted bitmap is marked here.
  if (table.RecordManager()->RecordCount() == 0) {
    bitmap->SetValid(true);
    return;
  }
  CursorStateScope scope(cursor);
  cursor.SetBofEof(true, false);
  // The scan keeps one record per distinct key itself.
  table.Scan(cursor, nullptr, true, bitmap, nullptr, true, true, nullptr);
}

// Visits the cursor's visible records in its order until visit returns
// false; the cursor's buffer and position are kept.
static void ForEachVisible(TRZTableData& table, TRZCursor& cursor,
                           const std::function<bool(const TRZRecordAddress&)>& visit) {
  CursorStateScope scope(cursor);
  // Standing before the first record makes the first GetRecord below restart its search instead of
  // going on from the cursor's old place.
  cursor.SetBofEof(true, false);
  while (table.GetRecord(cursor, kRequestNext) == kRecordDelivered) {
    if (!visit(cursor.CurrentAddress())) return;
  }
}

// A cursor restricted by a range alone, standing inside it, steps along
// its index: a range is one stretch of index order, so the neighbour entry
// is either in it or past its end. Nothing when this does not apply.
static std::optional<uint8_t> StepInsideRange(TRZTableData& table, TRZCursor& cursor,
                                              uint8_t mode) {
  // A filter or distinct keys may require skipping neighbours, and from Bof or Eof the next entry
  // would be the index's first or last, not the range's. A bitmap in the cursor's order answers by
  // itself. The buffer must hold the current record, as its key decides whether the cursor stands
  // inside the range.
  if (cursor.HasFilter() || cursor.HasKeyFields() || !cursor.HasIndex() || cursor.Bof() ||
      cursor.Eof() || BitmapServes(cursor, cursor.Bitmap()) ||
      !RecordInRange(table, cursor, cursor.RecordBuffer())) {
    return std::nullopt;
  }
  RecordRequest request{mode, cursor.ActiveIndexId(), cursor.CurrentAddress(),
                        cursor.RecordBuffer()};
  table.ReadRecord(cursor.SessionId(), request, cursor.PositionCache());
  const bool forward = mode == kRequestNext;
  if (request.result == kNoRecordAfter || request.result == kNoRecordBefore) {
    return forward ? kNoRecordAfter : kNoRecordBefore;
  }
  if (request.result != kRecordDelivered) return std::nullopt;
  // With a range of 10 to 20, a step forward from 20 may read 21, which fails the end bound and is
  // reported as the end. The cursor's address has not been changed yet, so it still names 20.
  if (!RecordInRange(table, cursor, cursor.RecordBuffer())) {
    // The buffer must keep the record the cursor stands on.
    RecordRequest current{kRequestCurrent, -1, cursor.CurrentAddress(), cursor.RecordBuffer()};
    table.RecordManager()->GetRecord(cursor.SessionId(), current);
    return forward ? kNoRecordAfter : kNoRecordBefore;
  }
  // Bof and Eof need no update: the check at the top let through only a cursor with both unset.
  cursor.SetCurrentAddress(request.address);
  return kRecordDelivered;
}

uint8_t TRZTableData::GetRecord(TRZCursor& cursor, uint8_t mode) {
  // Scan, GetRecordCount and the walks take this same lock while a caller here already holds it,
  // so it must allow re-entry by its holder.
  Guard guard(database_.DatabaseLock());
  if (record_manager_->RecordCount() == 0) return kNoRecordAfter;
  const int32_t session_id = cursor.SessionId();
  const bool on_record = !cursor.Bof() && !cursor.Eof();
  if (mode != kRequestCurrent && cursor.IsRestricted()) {
    const bool forward = mode == kRequestNext;
    // Nothing lies beyond the end the cursor already stands at.
    if (forward ? cursor.Eof() : cursor.Bof()) return forward ? kNoRecordAfter : kNoRecordBefore;
    if (std::optional<uint8_t> stepped = StepInsideRange(*this, cursor, mode)) return *stepped;
    // Collect turns the key buffer into a strict bound over the distinct fields, so it must hold
    // the current record before the scan. Standing on (5, 'b') with one distinct field, a forward
    // move looks for keys above 5 and passes over (5, 'c').
    if (cursor.HasKeyFields() && on_record) {
      RecordRequest current{kRequestCurrent, -1, cursor.CurrentAddress(), cursor.KeyBuffer()};
      record_manager_->GetRecord(session_id, current);
      if (current.result != kRecordDelivered) return kNoSuchRecord;
    }
    TRZRecordAddress found;
    // A cursor not on a record restarts from the end it stands at; otherwise the search goes on
    // past its current address. A miss leaves position and flags as they were, and only the result
    // tells the caller.
    if (!Scan(cursor, nullptr, false, cursor.Bitmap(), &found, forward, !on_record, nullptr)) {
      return forward ? kNoRecordAfter : kNoRecordBefore;
    }
    RecordRequest request{kRequestCurrent, -1, found, cursor.RecordBuffer()};
    ReadRecord(session_id, request, cursor.PositionCache());
    if (request.result == kRecordDelivered) {
      cursor.SetCurrentAddress(found);
      cursor.SetBofEof(false, false);
    }
    return request.result;
  }
  RecordRequest request{mode,
                        cursor.ActiveIndexId(),
                        cursor.CurrentAddress(),
                        cursor.RecordBuffer(),
                        cursor.Bof(),
                        cursor.Eof()};
  if (mode == kRequestCurrent) request.index_id = -1;
  ReadRecord(session_id, request, cursor.PositionCache());
  // Restricted moves have returned above, so this concerns a current read: a record that no longer
  // passes the restrictions is reported as missing and the position is kept, though the buffer has
  // already been read into.
  if (request.result == kRecordDelivered && cursor.IsRestricted() && !RecordMatchesFilter(cursor)) {
    return kNoSuchRecord;
  }
  // Set whatever the result, so that a move past either end passes its new Bof or Eof on to the
  // cursor.
  cursor.SetCurrentAddress(request.address);
  cursor.SetBofEof(request.bof, request.eof);
  return request.result;
}

int64_t TRZTableData::GetRecordCount(TRZCursor& cursor) {
  Guard guard(database_.DatabaseLock());
  if (!cursor.IsRestricted()) return GetPhysicalRecordCount(cursor);
  EnsureBitmap(*this, cursor);
  if (BitmapCounts(cursor, cursor.Bitmap())) return cursor.Bitmap()->GetRecordCount();
  int64_t count = 0;
  ForEachVisible(*this, cursor, [&](const TRZRecordAddress&) {
    ++count;
    return true;
  });
  return count;
}

// Distinct keys are refused because Scan hands over each match as it meets it, before the bitmap
// is thinned to one record per key. True means the visit was made, even if nothing matched.
// Matches may come in the order of another index, not the cursor's, and the same walk fills the
// cursor's bitmap.
bool TRZTableData::VisitMatches(TRZCursor& cursor, const TRZMatchVisit& visit) {
  if (cursor.HasKeyFields()) return false;
  Guard guard(database_.DatabaseLock());
  Scan(cursor, nullptr, true, cursor.Bitmap(), nullptr, true, true, nullptr, &visit);
  return true;
}

void TRZTableData::SetRecNo(TRZCursor& cursor, int64_t rec_no) {
  Guard guard(database_.DatabaseLock());
  // For a restricted cursor the count also refreshes the bitmap, which the branches below rely on.
  const int64_t count = GetRecordCount(cursor);
  if (count == 0) return;
  // Numbers start at 1 and are forced into range: with 10 records, 0 goes to the first and 12 to
  // the tenth.
  rec_no = std::clamp<int64_t>(rec_no, 1, count);
  const int32_t session_id = cursor.SessionId();
  TRZRecordBitmap* bitmap = cursor.Bitmap();
  TRZRecordAddress address;
  if (!cursor.IsRestricted()) {
    if (cursor.HasIndex()) {
      address =
          index_manager_->GetIndex(cursor.ActiveIndexId()).GetRecordByRecNo(session_id, rec_no);
    } else {
      // This moves the cursor itself; its address is read back so that all branches share the
      // ending.
      SetPhysicalRecNo(cursor, rec_no);
      address = cursor.CurrentAddress();
    }
  } else if (BitmapServes(cursor, bitmap) && cursor.HasIndex()) {
    TRZKeyPath path;
    // The bitmap turns the number into a position in the index, and the index turns that into a
    // record address.
    bitmap->GetIndexPositionByRecNo(cursor.ActiveIndexId(), path, rec_no);
    address = index_manager_->GetIndex(cursor.ActiveIndexId()).GetRecordAtKeyPath(session_id, path);
  } else if (BitmapServes(cursor, bitmap)) {
    address = bitmap->GetRecordIdByRecNo(rec_no);
  } else {
    int64_t n = 0;
    ForEachVisible(*this, cursor, [&](const TRZRecordAddress& visible) {
      address = visible;
      // For number 3 the walk goes on after the first and second record and stops at the third.
      // The address is copied out because the walk puts the cursor back when it ends.
      return ++n < rec_no;
    });
  }
  cursor.SetCurrentAddress(address);
  cursor.SetBofEof(false, false);
}

// The inverse of SetRecNo. The answer is -1 when the cursor is on no record, its record can no
// longer be read, or the walk does not meet it among the visible ones.
int64_t TRZTableData::GetRecNo(TRZCursor& cursor) {
  Guard guard(database_.DatabaseLock());
  if (cursor.Bof() || cursor.Eof() || record_manager_->RecordCount() == 0) return -1;
  const int32_t session_id = cursor.SessionId();
  const TRZRecordAddress address = cursor.CurrentAddress();
  if (cursor.IsRestricted()) EnsureBitmap(*this, cursor);
  TRZRecordBitmap* bitmap = cursor.Bitmap();
  // Read into a buffer of its own, leaving the cursor's untouched; the index searches below need
  // the record's key.
  std::vector<uint8_t> record(static_cast<size_t>(cursor.MemoryRecordSize()) + 7);
  RecordRequest current{kRequestCurrent, -1, address, record.data()};
  record_manager_->GetRecord(session_id, current);
  if (current.result != kRecordDelivered) return -1;
  if (cursor.IsRestricted() && !BitmapServes(cursor, bitmap)) {
    int64_t n = 0;
    bool found = false;
    ForEachVisible(*this, cursor, [&](const TRZRecordAddress& visible) {
      ++n;
      found = visible == address;
      return !found;
    });
    return found ? n : -1;
  }
  if (cursor.HasIndex()) {
    TRZIndex& index = index_manager_->GetIndex(cursor.ActiveIndexId());
    if (!cursor.IsRestricted()) return index.GetRecNoOfRecord(session_id, address, record.data());
    TRZKeyPath path;
    // The record was just read, so an index without an entry for it disagrees with the table,
    // which is an error and not a missing record.
    if (!index.FindRecordKeyPath(session_id, address, path, record.data())) {
      throw ERZException(20253, "Cannot retreive record for index");
    }
    return bitmap->GetRecNoByIndexPosition(cursor.ActiveIndexId(), path);
  }
  if (cursor.IsRestricted()) return bitmap->GetRecNoByRecordId(address);
  return GetPhysicalRecNo(cursor);
}

// Locate and FindKey: a restarting forward scan; found, the cursor stands
// on the record, else it is where it was.
static bool LocateBy(TRZTableData& table, TRZCursor& cursor, TRZExpression* expression,
                     const TRZScanSearchCondition* key_condition) {
  TRZRecordAddress found;
  // No bitmap is passed: a restarting scan along another index would fill it with the matches of
  // this search alone and mark it valid for later moves. The cursor's own filter and range still
  // apply, as Scan collects them itself.
  if (!table.Scan(cursor, expression, false, nullptr, &found, true, true, key_condition)) {
    return false;
  }
  cursor.SetCurrentAddress(found);
  cursor.SetBofEof(false, false);
  return true;
}

bool TRZTableData::Locate(TRZCursor& cursor, TRZExpression* expression) {
  if (expression == nullptr) throw ERZException(10272, "Nil pointer occured");
  Guard guard(database_.DatabaseLock());
  if (!LocateBy(*this, cursor, expression, nullptr)) return false;
  // LocateBy sets only the position, so the record is brought into the cursor's buffer here;
  // FindKey does not do this.
  GetRecord(cursor, kRequestCurrent);
  return true;
}

bool TRZTableData::FindKey(TRZCursor& cursor, TRZScanConditionCode code) {
  Guard guard(database_.DatabaseLock());
  TRZScanSearchCondition condition(true);
  condition.BorrowKeyBuffer(cursor.KeySearchBuffer(), cursor.MemoryRecordSize() + 7);
  // Fewer fields than the index has make a search by the key's leading part.
  condition.SetKeyFieldCount(cursor.KeySearchFieldCount());
  condition.SetCode(code);
  // With no active index the id is -1, and Scan throws 20258 unless the table is empty, where it
  // returns false first.
  condition.SetIndexId(cursor.ActiveIndexId());
  // The scan runs forward from the start, so on an ascending index with keys 10, 20 and 30,
  // greater or equal 15 finds 20, but less than 25 finds 10.
  return LocateBy(*this, cursor, nullptr, &condition);
}

}  // namespace rz
