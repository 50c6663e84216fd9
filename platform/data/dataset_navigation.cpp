// The buffer window of TDataSet: reading records into buffers around the
// cursor, moving through them, and bookmarks and searches that use the
// temporary buffer.
#include <algorithm>
#include <optional>

#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/dataset.h"
#include "platform/data/variant_convert.h"
#include "platform/text/collation.h"

namespace plat {

void TDataSet::UpdateBufferCount() {
  int32_t count = 1;
  for (TDataSource* source : data_sources_) {
    for (TDataLink* link : source->DataLinks()) count = std::max(count, link->BufferCount());
  }
  SetBufferCount(count);
}

void TDataSet::SetBufferCount(int32_t count) {
  if (count == buffer_count_ && !buffers_.empty()) return;
  // Shrinking drops unused buffers, then records after the active one, then
  // records before it, so that the active record (maybe being edited) stays.
  while (buffer_count_ > count) {
    // Going from 5 full buffers to 3 with row 3 active drops row 4 first, then row 0. The old rows
    // 1 to 3 remain, and the active index becomes 2.
    int32_t drop = buffered_count_ < buffer_count_        ? buffer_count_ - 1
                   : active_record_ < buffered_count_ - 1 ? buffered_count_ - 1
                                                          : 0;
    TRecordBuffer freed = buffers_[drop];
    buffers_.erase(buffers_.begin() + drop);
    FreeRecordBuffer(freed);
    if (drop < buffered_count_) --buffered_count_;
    if (drop < active_record_) --active_record_;
    --buffer_count_;
  }
  if (buffers_.empty()) buffers_.push_back(AllocRecordBuffer());  // the temporary buffer
  while (buffer_count_ < count) {
    buffers_.insert(buffers_.end() - 1, AllocRecordBuffer());
    ++buffer_count_;
  }
  current_record_ = -1;
  // Rows are filled only in browse state, since reading moves the cursor away from a record being
  // edited.
  if (state_ == TDataSetState::dsBrowse && buffered_count_ > 0) {
    GetNextRecords();
    GetPriorRecords();
  }
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& buffer : buffers_) FreeRecordBuffer(buffer);
  buffers_.clear();
  buffer_count_ = buffered_count_ = active_record_ = 0;
  current_record_ = -1;
}

void TDataSet::ClearBuffers() {
  buffered_count_ = 0;
  active_record_ = 0;
  current_record_ = -1;
  bof_ = eof_ = true;
}

void TDataSet::ActivateBuffers() {
  buffered_count_ = 1;
  active_record_ = 0;
  bof_ = eof_ = false;
}

TRecordBuffer TDataSet::ActiveBuffer() const {
  return active_record_ < buffered_count_ ? buffers_[active_record_] : nullptr;
}

// Rotates the pointers, not the contents: moving 0 to 3 turns a b c d into b c d a.
// current_record_ follows the buffer it named, but active_record_ does not, so callers adjust it
// themselves.
void TDataSet::MoveBuffer(int32_t from, int32_t to) {
  if (from == to) return;
  TRecordBuffer moving = buffers_[from];
  if (from < to) {
    std::move(buffers_.begin() + from + 1, buffers_.begin() + to + 1, buffers_.begin() + from);
  } else {
    std::move_backward(buffers_.begin() + to, buffers_.begin() + from, buffers_.begin() + from + 1);
  }
  buffers_[to] = moving;
  if (current_record_ == from) {
    current_record_ = to;
  } else if (from < to && current_record_ > from && current_record_ <= to) {
    --current_record_;
  } else if (from > to && current_record_ >= to && current_record_ < from) {
    ++current_record_;
  }
}

// Puts the cursor on the record of one buffer. An appended row, or the first row inserted into an
// empty dataset, has no stored record to go to, so its flag sends the cursor to an end instead.
void TDataSet::SetCurrentRecord(int32_t index) {
  if (current_record_ == index) return;
  TRecordBuffer buffer = buffers_[index];
  switch (GetBookmarkFlag(buffer)) {
    case TBookmarkFlag::bfBOF:
      InternalFirst();
      break;
    case TBookmarkFlag::bfEOF:
      InternalLast();
      break;
    default:
      InternalSetToRecord(buffer);
      break;
  }
  current_record_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (buffered_count_ > 0) SetCurrentRecord(active_record_);
}

bool TDataSet::GetNextRecord() {
  if (buffered_count_ > 0) SetCurrentRecord(buffered_count_ - 1);
  if (GetRecord(buffers_[buffered_count_], TGetMode::gmNext, true) != TGetResult::grOK) {
    // After a failed read the cursor may match no buffer; -1 makes the next SetCurrentRecord move
    // it again.
    current_record_ = -1;
    return false;
  }
  if (buffered_count_ == 0) {
    ActivateBuffers();
  } else if (buffered_count_ < buffer_count_) {
    ++buffered_count_;
  } else {
    // In a full window the new row was read into the temporary buffer. The rotation makes it the
    // last valid row and turns the oldest row's buffer into the temporary one. active_record_
    // follows its record, so it drops to -1 if row 0 was active, and MoveBy then sets it again.
    MoveBuffer(0, buffered_count_);
    --active_record_;
  }
  current_record_ = buffered_count_ - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (buffered_count_ > 0) SetCurrentRecord(0);
  if (GetRecord(buffers_[buffered_count_], TGetMode::gmPrior, true) != TGetResult::grOK) {
    current_record_ = -1;
    return false;
  }
  if (buffered_count_ == 0) {
    ActivateBuffers();
  } else {
    MoveBuffer(buffered_count_, 0);
    if (buffered_count_ < buffer_count_) ++buffered_count_;
    ++active_record_;
  }
  current_record_ = 0;
  return true;
}

void TDataSet::GetNextRecords() {
  while (buffered_count_ < buffer_count_ && GetNextRecord()) {
  }
}

void TDataSet::GetPriorRecords() {
  while (buffered_count_ < buffer_count_ && GetPriorRecord()) {
  }
}

void TDataSet::ReadRowsAfresh(const std::function<void()>& read) {
  // The rows are read into buffers of their own: a read that fails (another
  // copy's lock outlasting the wait, a damaged page) gives back the rows the
  // dataset held, so a window stays on the row it showed instead of none.
  std::vector<TRecordBuffer> held;
  try {
    // All new buffers exist before the swap, so a failing allocation leaves the old rows in use.
    for (size_t i = 0; i < buffers_.size(); ++i) held.push_back(AllocRecordBuffer());
  } catch (...) {
    for (TRecordBuffer& buffer : held) FreeRecordBuffer(buffer);
    throw;
  }
  held.swap(buffers_);
  const int32_t held_count = buffered_count_;
  const int32_t held_active = active_record_;
  const bool held_bof = bof_;
  const bool held_eof = eof_;
  ClearBuffers();
  try {
    ReadSpan reads(*this);
    read();
  } catch (...) {
    for (TRecordBuffer& buffer : buffers_) FreeRecordBuffer(buffer);
    buffers_ = held;
    buffered_count_ = held_count;
    active_record_ = held_active;
    bof_ = held_bof;
    eof_ = held_eof;
    current_record_ = -1;  // the cursor is put back on a row before the next read
    throw;
  }
  for (TRecordBuffer& buffer : held) FreeRecordBuffer(buffer);
}

void TDataSet::First() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  ReadRowsAfresh([this] {
    InternalFirst();
    GetNextRecords();
  });
  // Set after the read, because ActivateBuffers clears both flags when the first row arrives.
  bof_ = true;
  eof_ = buffered_count_ == 0;
  DataEvent(TDataEvent::deDataSetChange, 0);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  ReadRowsAfresh([this] {
    InternalLast();
    GetPriorRecords();
  });
  active_record_ = std::max(0, buffered_count_ - 1);
  eof_ = true;
  bof_ = buffered_count_ == 0;
  DataEvent(TDataEvent::deDataSetChange, 0);
  Fire(AfterScroll);
}

// Returns a signed count that falls short when an end is reached: MoveBy(10) with 4 records left
// returns 4 and sets Eof. When the flag for that end is already set, it returns 0 and fires no
// scroll events.
int32_t TDataSet::MoveBy(int32_t distance) {
  CheckBrowseMode();
  int32_t moved = 0;
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    Fire(BeforeScroll);
    bof_ = eof_ = false;
    int32_t shift = 0;  // how far the buffered records moved in the window
    // Held in an optional so that the span can end at the reset below, before the scroll event
    // runs controls and handlers.
    std::optional<ReadSpan> reads(std::in_place, *this);
    while (distance > 0) {
      if (active_record_ < buffered_count_ - 1) {
        ++active_record_;
      } else {
        int32_t active = active_record_;
        if (!GetNextRecord()) {
          eof_ = true;
          break;
        }
        // With 3 full buffers and the last one active, MoveBy(2) rotates twice: shift ends at -2
        // and the active index stays 2. While the window still has room, the read moves no row and
        // shift stays 0.
        shift += active_record_ - active;  // -1 when the window rotated
        active_record_ = buffered_count_ - 1;
      }
      --distance;
      ++moved;
    }
    while (distance < 0) {
      if (active_record_ > 0) {
        --active_record_;
      } else {
        if (!GetPriorRecord()) {
          bof_ = true;
          break;
        }
        ++shift;
        active_record_ = 0;
      }
      ++distance;
      --moved;
    }
    reads.reset();
    DataEvent(TDataEvent::deDataSetScroll, shift);
    Fire(AfterScroll);
  }
  return moved;
}

int32_t TDataSet::RecordCount() {
  if (!Active()) return 0;
  return GetRecordCount();
}

int32_t TDataSet::RecNo() {
  if (!Active() || state_ == TDataSetState::dsInsert) return -1;
  return GetRecNo();
}

void TDataSet::SetRecNo(int32_t value) {
  CheckBrowseMode();
  int32_t current = RecNo();
  if (current > 0 && value > 0 && value != current) MoveBy(value - current);
}

void TDataSet::Resync(TResyncMode mode) {
  {
    const ReadSpan reads(*this);
    ReadWindowAround(mode);
  }
  DataEvent(TDataEvent::deDataSetChange, 0);
}

// Rebuilds the window around the record under the cursor. It does not call UpdateCursorPos, so the
// caller must have placed the cursor, and it sends no event, which Resync adds.
void TDataSet::ReadWindowAround(TResyncMode mode) {
  int32_t keep_row = active_record_;
  if (mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(buffers_[buffer_count_], TGetMode::gmCurrent, true) != TGetResult::grOK) {
      DatabaseError("Record not found", this);
    }
  } else if (GetRecord(buffers_[buffer_count_], TGetMode::gmCurrent, false) != TGetResult::grOK &&
             GetRecord(buffers_[buffer_count_], TGetMode::gmNext, false) != TGetResult::grOK &&
             GetRecord(buffers_[buffer_count_], TGetMode::gmPrior, false) != TGetResult::grOK) {
    // No current, next or previous record could be read, so the dataset counts as empty. That
    // order of tries lets the following record take the place of a deleted one, or the preceding
    // one if the last was deleted.
    ClearBuffers();
    return;
  }
  MoveBuffer(buffer_count_, 0);
  ActivateBuffers();
  current_record_ = 0;
  // With 5 buffers rmCenter asks for 2 rows above the record. Otherwise the record keeps its row
  // on screen: if row 3 was active, 3 rows are read above it.
  int32_t before =
      (mode & rmCenter) ? (buffer_count_ - 1) / 2 : std::min(keep_row, buffer_count_ - 1);
  while (active_record_ < before && GetPriorRecord()) {
  }
  GetNextRecords();
  // Near the end, rows missing below are made up from above. With 5 buffers, one row kept above
  // and one record left below, two more are read above and the active index becomes 3.
  GetPriorRecords();
}

// Bookmarks ------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() {
  if (!Active() || buffered_count_ == 0 || state_ == TDataSetState::dsInsert) return {};
  return GetBookmarkData(ActiveBuffer());
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalGotoBookmark(bookmark);
  Resync(rmExact | rmCenter);
  Fire(AfterScroll);
}

bool TDataSet::BookmarkValid(const TBookmark&) { return false; }

int32_t TDataSet::CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }

// Searching ------------------------------------------------------------------

namespace {

bool KeyMatches(TField* field, const Variant& key, TLocateOptions options) {
  // Null matches Null and nothing else; past this line both sides have a value.
  if (field->IsNull() || VarIsNull(key)) return field->IsNull() && VarIsNull(key);
  switch (field->DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftGuid: {
      std::string value = field->AsString();
      std::string wanted = VarToStr(key);
      // For the key "Smi" the value "Smithson" is cut to "Smi" and matches. A value shorter than
      // the key stays whole and so differs from it.
      if ((options & loPartialKey) && value.size() > wanted.size()) value.resize(wanted.size());
      return SameText(value, wanted, (options & loCaseInsensitive) != 0);
    }
    case TFieldType::ftBoolean:
      return field->AsBoolean() == VarToBool(key);
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return field->AsDateTime() == VarToDateTime(key);
    default:
      return field->AsFloat() == VarToFloat(key);
  }
}

}  // namespace

// Reads from the first record on until all keys match, in a filter state that has the fields read
// the temporary buffer. The search itself leaves the window alone, and with current_record_ at -1
// the next UpdateCursorPos brings the cursor back to the active row. With an empty field list the
// first record matches.
bool TDataSet::LocateRecord(const std::string& key_fields, const std::vector<Variant>& key_values,
                            TLocateOptions options) {
  CheckBrowseMode();
  std::vector<TField*> fields = GetFieldList(key_fields);
  if (fields.size() != key_values.size()) {
    DatabaseError("Locate needs one value for each key field", this);
  }
  CursorPosChanged();
  // Taken after CheckBrowseMode, since a post there rebuilds the window and can leave a different
  // buffer in the last place.
  TRecordBuffer buffer = TempBuffer();
  TDataSetState old = SetTempState(TDataSetState::dsFilter, buffer);
  bool found = false;
  try {
    InternalFirst();
    while (!found && GetRecord(buffer, TGetMode::gmNext, true) == TGetResult::grOK) {
      found = true;
      for (size_t i = 0; i < fields.size() && found; ++i) {
        found = KeyMatches(fields[i], key_values[i], options);
      }
    }
  } catch (...) {
    RestoreState(old);
    throw;
  }
  RestoreState(old);
  return found;
}

bool TDataSet::Locate(const std::string& key_fields, const std::vector<Variant>& key_values,
                      TLocateOptions options) {
  CheckActive();
  Fire(BeforeScroll);
  // After a miss the window is not read again and the active row stays; BeforeScroll has fired by
  // then, but AfterScroll does not follow.
  if (!LocateRecord(key_fields, key_values, options)) return false;
  Resync(rmExact | rmCenter);
  Fire(AfterScroll);
  return true;
}

std::vector<Variant> TDataSet::Lookup(const std::string& key_fields,
                                      const std::vector<Variant>& key_values,
                                      const std::string& result_fields) {
  CheckActive();
  std::vector<TField*> results = GetFieldList(result_fields);
  std::vector<Variant> values(results.size(), VarNull());
  if (!LocateRecord(key_fields, key_values, 0)) return values;
  // The match lies in the temporary buffer, so the calculated-fields state is borrowed to have the
  // result fields read from there. No Resync follows, so the dataset stays on its active row.
  TDataSetState old = SetTempState(TDataSetState::dsCalcFields, TempBuffer());
  try {
    for (size_t i = 0; i < results.size(); ++i) values[i] = results[i]->AsVariant();
  } catch (...) {
    RestoreState(old);
    throw;
  }
  RestoreState(old);
  return values;
}

}  // namespace plat
