/*
 * Keeps rows as per-field byte vectors beside a parallel list of ids, and copies them into and out
 * of flat record buffers on demand. The Internal* moves, GetRecord and Store share cursor_, which
 * may rest at -1 or at the row count, meaning before the first or after the last row. InternalOpen
 * has to run before records are read or stored, because it computes the slot offsets that Slot,
 * Fill and Store rely on. Bookmarks carry a row's id and not its index, so they still find the row
 * after others are inserted or deleted.
 */
#pragma once

// For tests only: a dataset over rows kept in memory, which drives the whole
// record-buffer protocol of TDataSet. Filtering is by OnFilterRecord.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/data/database_error.h"
#include "platform/data/dataset.h"

namespace plat::testing {

class ArrayDataSet : public TDataSet {
 public:
  using TDataSet::TDataSet;
  // Closing while the object is still an ArrayDataSet lets virtual calls reach the overrides
  // below; from the base destructor they no longer would.
  ~ArrayDataSet() override { Close(); }

  // Row values in field-definition order, as native bytes; empty for Null.
  using Row = std::vector<std::vector<uint8_t>>;

  // Enters the SetKey state (as key searches do) until Post or Cancel.
  void SetKey() {
    CheckBrowseMode();
    // Zero bytes make every field of the key start as Null, since a slot's first byte is its "has
    // a value" flag.
    key_buffer_.assign(RecordSize(), 0);
    SetState(TDataSetState::dsSetKey);
  }
  int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
  bool GetCanModify() override { return !read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }

  // A null `out` only asks whether the field has a value. False means Null or no buffer, and then
  // `out` is left untouched.
  bool GetFieldData(TField* field, void* out) override {
    TRecordBuffer buffer = StateBuffer();
    if (buffer == nullptr) return false;
    uint8_t* slot = Slot(buffer, field);
    if (slot[0] == 0) return false;
    if (out != nullptr) std::memcpy(out, slot + 1, field->DataSize());
    return true;
  }

  void SetFieldData(TField* field, const void* value) override {
    TDataSetState state = State();
    // Handlers that calculate or filter may write outside edit mode, and their writes send no
    // deFieldChange.
    bool internal = state == TDataSetState::dsCalcFields || state == TDataSetState::dsFilter;
    if (!internal && state != TDataSetState::dsEdit && state != TDataSetState::dsInsert &&
        state != TDataSetState::dsSetKey) {
      DatabaseError("Dataset not in edit or insert mode", this);
    }
    // Runs before the slot is touched, so an exception from Validate leaves the old value in
    // place.
    if (field->FieldKind() == TFieldKind::fkData) field->Validate(value);
    uint8_t* slot = Slot(StateBuffer(), field);
    // Setting Null clears only the flag; the old value bytes stay behind it, and GetFieldData and
    // Store skip them.
    slot[0] = value != nullptr ? 1 : 0;
    if (value != nullptr) std::memcpy(slot + 1, value, field->DataSize());
    if (!internal) DataEvent(TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(field));
  }

  int32_t CompareBookmarks(const TBookmark& a, const TBookmark& b) override {
    // An empty bookmark sorts after a filled one, and two empty ones are equal. Filled ones
    // compare by present row position, not by id, so a row with id 7 inserted in front of id 1
    // comes first.
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    int32_t ia = IndexOfId(IdOf(a)), ib = IndexOfId(IdOf(b));
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
  }
  bool BookmarkValid(const TBookmark& b) override { return !b.empty() && IndexOfId(IdOf(b)) >= 0; }
  void SetFiltered(bool value) override {
    TDataSet::SetFiltered(value);
    if (Active()) First();
  }

 protected:
  TRecordBuffer AllocRecordBuffer() override { return new uint8_t[RecordSize()](); }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    delete[] buffer;
    buffer = nullptr;
  }

  // gmCurrent rereads the row at cursor_ without moving; the other modes step over rejected rows.
  // With three accepted rows and cursor_ at 2, gmNext parks it at 3 and gives grEOF, and a
  // following step back returns row 2.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool) override {
    int32_t n = RowCount();
    if (mode == TGetMode::gmCurrent) {
      if (cursor_ < 0 || cursor_ >= n || !Accepted(cursor_)) return TGetResult::grError;
    } else {
      int32_t step = mode == TGetMode::gmNext ? 1 : -1;
      int32_t at = cursor_ + step;
      while (at >= 0 && at < n && !Accepted(at)) at += step;
      // Keeps repeated moves past an end from drifting further out, so that a single step back
      // reaches a row again.
      cursor_ = std::clamp(at, -1, n);
      if (at < 0) return TGetResult::grBOF;
      if (at >= n) return TGetResult::grEOF;
    }
    Fill(buffer, cursor_);
    // Has to follow Fill, which zeroes the calculated part of the buffer too.
    GetCalcFields(buffer);
    return TGetResult::grOK;
  }

  void InternalOpen() override {
    if (DefaultFields()) CreateFields();
    BindFields(true);
    offsets_.clear();
    // Each slot is one flag byte plus the field's data. Two fields of 4 and 10 bytes get offsets 9
    // and 14 and a data_size_ of 25, which is where the calculated fields begin.
    int32_t offset = kHeader;
    for (int32_t i = 0; i < FieldDefs().Count(); ++i) {
      offsets_.push_back(offset);
      offset += 1 + FieldDefs()[i].CreateField()->DataSize();
    }
    data_size_ = offset;
    // Needs the final data_size_, because RecordSize is derived from it.
    scratch_.assign(RecordSize(), 0);
    cursor_ = -1;
    open_ = true;
  }
  void InternalClose() override {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    open_ = false;
  }
  bool IsCursorOpen() const override { return open_; }
  void InternalInitFieldDefs() override {}
  // Parks before the first row, so that the next gmNext lands on the first accepted one;
  // InternalLast mirrors this for stepping back.
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = RowCount(); }
  void InternalInitRecord(TRecordBuffer buffer) override { std::memset(buffer, 0, RecordSize()); }
  void InternalPost() override { Store(ActiveBuffer(), State() == TDataSetState::dsInsert); }
  void InternalDelete() override {
    // Both vectors lose the same index, which keeps ids_[i] the id of rows_[i]. cursor_ stays, and
    // so now names the row that followed.
    rows_.erase(rows_.begin() + cursor_), ids_.erase(ids_.begin() + cursor_);
  }
  void InternalAddRecord(TRecordBuffer buffer, bool append) override {
    if (append) cursor_ = RowCount();
    Store(buffer, true);
  }
  void InternalGotoBookmark(const TBookmark& bookmark) override {
    int32_t index = IndexOfId(IdOf(bookmark));
    if (index < 0) DatabaseError("Record not found", this);
    cursor_ = index;
  }
  void InternalSetToRecord(TRecordBuffer buffer) override {
    int64_t id;
    std::memcpy(&id, buffer, 8);
    int32_t index = IndexOfId(id);
    // Unlike InternalGotoBookmark, an unknown id is no error here. A freshly initialised buffer
    // has id 0, which no row gets because ids start at 1, so the cursor goes behind the last row.
    cursor_ = index >= 0 ? index : RowCount();
  }
  TBookmark GetBookmarkData(TRecordBuffer buffer) override { return TBookmark(buffer, buffer + 8); }
  void SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) override {
    std::memcpy(buffer, bookmark.data(), 8);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override {
    return static_cast<TBookmarkFlag>(buffer[8]);
  }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override {
    buffer[8] = static_cast<uint8_t>(flag);
  }
  void ClearCalcFields(TRecordBuffer buffer) override {
    std::memset(buffer + data_size_, 0, CalcFieldsSize());
  }
  int32_t GetRecordCount() override {
    int32_t count = 0;
    for (int32_t i = 0; i < RowCount(); ++i) count += Accepted(i) ? 1 : 0;
    return count;
  }
  // Numbers from 1 and counts accepted rows only: with ids 1, 2, 3 and id 2 filtered out, the row
  // with id 3 is number 2. Gives -1 when there is no active buffer or its id belongs to no row.
  int32_t GetRecNo() override {
    if (ActiveBuffer() == nullptr) return -1;
    int64_t id;
    std::memcpy(&id, ActiveBuffer(), 8);
    int32_t number = 0;
    for (int32_t i = 0; i < RowCount(); ++i) {
      if (Accepted(i)) ++number;
      if (ids_[i] == id) return number;
    }
    return -1;
  }

 private:
  static constexpr int32_t kHeader = 9;  // row id, bookmark flag

  int32_t RecordSize() const { return data_size_ + CalcFieldsSize(); }
  static int64_t IdOf(const TBookmark& b) {
    int64_t id;
    std::memcpy(&id, b.data(), 8);
    return id;
  }
  int32_t IndexOfId(int64_t id) const {
    auto it = std::find(ids_.begin(), ids_.end(), id);
    return it == ids_.end() ? -1 : static_cast<int32_t>(it - ids_.begin());
  }
  // Picks the buffer by dataset state, so the same field access serves filter handlers,
  // calculations, key entry and ordinary editing.
  TRecordBuffer StateBuffer() const {
    switch (State()) {
      case TDataSetState::dsCalcFields:
        return CalcBuffer();
      case TDataSetState::dsFilter:
        return FilterBuffer();
      case TDataSetState::dsSetKey:
        return const_cast<uint8_t*>(key_buffer_.data());
      default:
        return ActiveBuffer();
    }
  }
  uint8_t* Slot(TRecordBuffer buffer, TField* field) {
    if (field->FieldKind() != TFieldKind::fkData) return buffer + data_size_ + field->Offset();
    // FieldNo counts from 1, offsets_ from 0.
    return buffer + offsets_[field->FieldNo() - 1];
  }
  void Fill(TRecordBuffer buffer, int32_t index) {
    std::memset(buffer, 0, RecordSize());
    std::memcpy(buffer, &ids_[index], 8);
    buffer[8] = static_cast<uint8_t>(TBookmarkFlag::bfCurrent);
    for (size_t f = 0; f < offsets_.size(); ++f) {
      const std::vector<uint8_t>& value = rows_[index][f];
      // The flag is still 0 from the memset above, so the field reads as Null.
      if (value.empty()) continue;
      buffer[offsets_[f]] = 1;
      std::memcpy(buffer + offsets_[f] + 1, value.data(), value.size());
    }
  }
  void Store(TRecordBuffer buffer, bool insert) {
    Row row(offsets_.size());
    for (size_t f = 0; f < offsets_.size(); ++f) {
      if (buffer[offsets_[f]] == 0) continue;
      // A slot ends where the next begins. With offsets 9 and 14, the first field's value is bytes
      // 10 to 13.
      int32_t end = f + 1 < offsets_.size() ? offsets_[f + 1] : data_size_;
      row[f].assign(buffer + offsets_[f] + 1, buffer + end);
    }
    if (insert) {
      // The cursor can stand at -1, as after opening; the insert position must lie between 0 and
      // the row count.
      cursor_ = std::clamp(cursor_, 0, RowCount());
      rows_.insert(rows_.begin() + cursor_, std::move(row));
      // Ids are handed out once and not reused, so a bookmark of a deleted row cannot match a
      // newer one.
      ids_.insert(ids_.begin() + cursor_, next_id_++);
    } else {
      rows_[cursor_] = std::move(row);
    }
  }
  bool Accepted(int32_t index) {
    if (!Filtered() || !OnFilterRecord()) return true;
    // The candidate goes into scratch_, which leaves the buffers holding visible records untouched
    // while the handler runs.
    Fill(scratch_.data(), index);
    TDataSetState old = SetTempState(TDataSetState::dsFilter, scratch_.data());
    // A handler that leaves this alone lets the row through.
    bool accept = true;
    try {
      OnFilterRecord()(this, accept);
    } catch (...) {
      // Without this, an exception in the handler would leave the dataset in dsFilter.
      RestoreState(old);
      throw;
    }
    RestoreState(old);
    return accept;
  }

  std::vector<Row> rows_;
  std::vector<int64_t> ids_;
  int64_t next_id_ = 1;
  std::vector<int32_t> offsets_;
  int32_t data_size_ = kHeader;
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> key_buffer_;
  int32_t cursor_ = -1;
  bool open_ = false;
  bool read_only_ = false;
};

}  // namespace plat::testing
