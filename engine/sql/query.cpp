/*
 * Runs SQL text as a dataset. The text goes to a processor, which returns a cursor when the query
 * opens and only changes data when it is executed. The processor lives while at least one database
 * flag is set; clearing the last flag frees it, and the cursor with it. Parameters are filled from
 * the master, then copied to the processor before each run. A read-only result is refreshed by
 * running the text again and matching old rows to new ones, so that earlier bookmarks can be
 * followed.
 */
#include "engine/sql/query.h"

#include <cstring>

#include "engine/base/rz_exception.h"
#include "engine/sql/operators/operator_table.h"
#include "engine/sql/row_matching.h"
#include "engine/values/data_types.h"

namespace rz {

namespace {

// The dataset's bookmark (record address and flag), then the refresh count.
constexpr size_t kPlainBookmarkSize = 7;
constexpr size_t kStampedBookmarkSize = kPlainBookmarkSize + sizeof(uint32_t);
// Bookmarks older than this many refreshes lead to no row.
constexpr size_t kKeptRefreshes = 16;

// Packs page and slot into one map key: page 2, slot 5 gives 0x20005. The cast to 32 unsigned bits
// keeps a negative page from spreading its sign over the upper bits.
uint64_t AddressKey(const TRZRecordAddress& address) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(address.page_no)) << 16) | address.slot;
}

// Replaces every occurrence of from in text by to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement containing from is not replaced
  // again. from must not be empty.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

plat::TDataSet* TRZQueryDataLink::DetailDataSet() const { return &query_; }

void TRZQueryDataLink::ActiveChanged() {
  if (query_.Active()) RefreshParams();
}

// A null field means the whole record changed; a change to a single master field does not reopen
// the query.
void TRZQueryDataLink::RecordChanged(plat::TField* field) {
  if (field == nullptr && query_.Active()) RefreshParams();
}

void TRZQueryDataLink::CheckBrowseMode() {
  if (query_.Active()) query_.CheckBrowseMode();
}

void TRZQueryDataLink::RefreshParams() {
  query_.DisableControls();
  try {
    plat::TDataSet* master = DataSet();
    if (master != nullptr && master->Active() && master->State() != plat::TDataSetState::dsSetKey) {
      query_.Close();
      query_.Open();
    }
  } catch (...) {
    query_.EnableControls();
    throw;
  }
  query_.EnableControls();
}

TRZQuery::TRZQuery(plat::TComponent* owner) : TRZDataSet(owner) {
  sql_.OnChange = [this] { SQLChanged(); };
}

// The processor owns the cursor: it must be closed before the members go.
TRZQuery::~TRZQuery() { CloseForGood(); }

void TRZQuery::SetSQL(const std::string& text) {
  if (text == sql_.Text()) return;
  CloseAndRelease();
  sql_.BeginUpdate();
  sql_.SetText(text);
  sql_.EndUpdate();
}

void TRZQuery::SQLChanged() {
  CloseAndRelease();
  if (!param_check_) return;
  plat::TParams fresh;
  // A quoted colon is text, not a parameter mark.
  fresh.ParseSQL(ReplaceAll(sql_.Text(), "\":\"", "<cut colon>"), true);
  // The old values are taken over before params_ is cleared; names missing from the new text drop
  // out.
  fresh.AssignValues(params_);
  params_.Clear();
  params_.Assign(fresh);
}

void TRZQuery::Prepare() {
  // This flag outlasts an open or an ExecSQL, so the end of either still finds a flag set and
  // keeps the processor.
  SetDBFlag(kDBFlagPrepared, true);
  SetPrepared(true);
}

void TRZQuery::UnPrepare() {
  SetPrepared(false);
  SetDBFlag(kDBFlagPrepared, false);
}

void TRZQuery::CloseAndRelease() {
  Close();
  UnPrepare();
}

void TRZQuery::SetDBFlag(int32_t flag, bool value) {
  if (!value && DBFlag(flag)) {
    bool others = false;
    // After a bare ExecSQL its flag is the last one, so the processor is freed; after Prepare the
    // prepared flag remains and the processor stays for the next run.
    for (int32_t f = 0; f < kDBFlagCount; ++f) others = others || (f != flag && DBFlag(f));
    if (!others) SetPrepared(false);
  }
  TRZDataSet::SetDBFlag(flag, value);
}

void TRZQuery::SetPrepared(bool value) {
  if (Cursor() != nullptr) {
    if (value) throw ERZException(30141, "Cannot perform this operation on an open dataset");
    // The processor owns this cursor, so both references are dropped before the reset below frees
    // it.
    query_cursor_ = nullptr;
    SetHandedInCursor(nullptr);
  }
  if (prepared_ == value) return;
  if (value) {
    cached_rows_affected_ = -1;
    rows_valid_ = true;
    const std::string text = sql_.Text();
    if (text.size() < 2) throw ERZException(30142, "No SQL statement available");
    settings_.database_name = DatabaseName();
    settings_.session_name = SessionName();
    settings_.in_memory = InMemory();
    settings_.database = Database();
    processor_ = std::make_unique<TRZLocalSQLProcessor>(settings_);
    processor_->SetRequestLive(request_live_);
    processor_->SetSQLText(text);
  } else {
    // The count lives in the processor, so it is saved before the reset. After a run that returned
    // a cursor rows_valid_ is false, and the -1 set on preparing stays.
    if (rows_valid_ && processor_) cached_rows_affected_ = RowsAffected();
    processor_.reset();
  }
  prepared_ = value;
}

int32_t TRZQuery::RowsAffected() const {
  return processor_ ? static_cast<int32_t>(processor_->RowsAffected()) : cached_rows_affected_;
}

void TRZQuery::TakeMasterParams() {
  plat::TDataSet* master = link_.DataSet();
  if (master == nullptr) return;
  master->FieldDefs().Update();
  for (int32_t i = 0; i < params_.Count(); ++i) {
    plat::TParam& param = params_[i];
    if (param.Bound()) continue;
    param.AssignField(master->FieldByName(param.Name()));
    // Left bound, the parameter would be skipped above on the next open and would keep this value
    // after the master has moved.
    param.SetBound(false);
  }
}

void TRZQuery::CopyParams() {
  TRZSQLParams& target = processor_->Params();
  // The processor's parameters keep their objects while their names stay:
  // a statement it keeps reads its parameters there.
  bool same_names = target.Count() == params_.Count();
  for (int32_t i = 0; same_names && i < params_.Count(); ++i) {
    same_names = target.Items(i).Name() == params_[i].Name();
  }
  if (!same_names) {
    target.Clear();
    for (int32_t i = 0; i < params_.Count(); ++i) target.Add().SetName(params_[i].Name());
  }
  for (int32_t i = 0; i < params_.Count(); ++i) {
    const plat::TParam& param = params_[i];
    TRZSQLParam& value = target.Items(i);
    value.Clear();
    if (param.DataType() == plat::TFieldType::ftUnknown) continue;
    // A typed NULL is a value of the field's kind: it clears the field.
    BaseFieldType type = AdvancedToBaseFieldType(FieldTypeToAdvancedFieldType(param.DataType()));
    // The engine's text ends at its first zero byte: text holding one goes
    // as bytes, so that a BLOB column gets all of them.
    if (IsStringBaseType(type) && !IsWideStringBaseType(type) && !param.IsNull() &&
        param.AsString().find('\0') != std::string::npos) {
      type = BaseFieldType::kBlob;
    }
    value.Clear(type);
    if (param.IsNull()) continue;
    if (IsBlobBaseType(type)) {
      // Every byte counts: a text conversion would stop at a zero byte and
      // add a terminator the field must not store.
      const std::string bytes = param.AsBlob();
      value.SetDataBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), true, type);
    } else if (param.DataType() == plat::TFieldType::ftTime) {
      value.SetAsTime(param.AsDateTime());
    } else {
      value.SetAsVariant(param.Value());
    }
  }
}

TRZLocalCursor* TRZQuery::CreateCursor(bool open) {
  if (sql_.Count() == 0) throw ERZException(20034, "No SQL statement available");
  SetPrepared(true);
  settings_.database = Database();
  TakeMasterParams();
  if (params_.Count() > 0) CopyParams();
  TRZLocalCursor* cursor = nullptr;
  if (open) {
    cursor = processor_->Execute();
    // InternalRefresh later reads this to choose between running the text again and refreshing in
    // place, so each open sets it anew.
    SetReadOnly(processor_->ReadOnly() || (Database() != nullptr && Database()->ReadOnly()));
  } else {
    processor_->ExecuteNoCursor();
  }
  rows_valid_ = cursor == nullptr;
  return cursor;
}

void TRZQuery::ExecSQL() {
  CheckInactive();
  SetDBFlag(kDBFlagExecSQL, true);
  try {
    CreateCursor(false);
  } catch (...) {
    SetDBFlag(kDBFlagExecSQL, false);
    throw;
  }
  SetDBFlag(kDBFlagExecSQL, false);
}

void TRZQuery::OpenCursor() {
  // The database is attached before the statements run, so they see the
  // connection's transaction.
  SetDBFlag(kDBFlagCursorOpen, true);
  try {
    if (query_cursor_ == nullptr) {
      TRZDatabase* database = Database();
      const bool silent = database->SilentMode();
      database->SetSilentMode(true);
      try {
        query_cursor_ = CreateCursor(true);
      } catch (...) {
        database->SetSilentMode(silent);
        throw;
      }
      database->SetSilentMode(silent);
      SetHandedInCursor(query_cursor_);
    }
    TRZDataSet::OpenCursor();
  } catch (...) {
    // Forgotten before the flag is cleared, since clearing the last flag frees the processor and
    // the cursor with it.
    query_cursor_ = nullptr;
    SetDBFlag(kDBFlagCursorOpen, false);
    throw;
  }
}

void TRZQuery::InternalRefresh() {
  if (!ReadOnly()) {
    TRZDataSet::InternalRefresh();
    return;
  }
  // The rows are copied out before Close, which can free the old result together with its
  // processor.
  const std::vector<ResultRow> before = ResultRows();
  Close();
  Open();
  RecordMoves(before, ResultRows());
  InternalFirst();
}

std::vector<TRZQuery::ResultRow> TRZQuery::ResultRows() {
  std::vector<ResultRow> rows;
  auto* result = processor_ ? static_cast<TRZOperatorTable*>(processor_->ResultTable()) : nullptr;
  if (result == nullptr || result->Cursor() != Cursor()) return rows;
  const int32_t count = result->Cursor()->VisibleFieldDefs().GetCount();
  for (result->RowFirst(); !result->RowEof(); result->RowNext()) {
    ResultRow& row = rows.emplace_back();
    row.address = result->RowBookmark();
    for (int32_t i = 0; i < count; ++i) {
      TRZVariant value;
      result->ReadValue(value, i, false);
      // NULL gets a mark of its own so that it differs from empty text, and a separator ends each
      // value, so ('ab', 'c') and ('a', 'bc') stay different. Row (2, NULL) becomes '2', 0x1F,
      // 0x01, 0x1F.
      row.values += value.IsNull() ? std::string("\x01") : value.GetAsString();
      row.values += '\x1f';
    }
  }
  return rows;
}

void TRZQuery::RecordMoves(const std::vector<ResultRow>& before,
                           const std::vector<ResultRow>& after) {
  std::vector<std::string> old_values;
  std::vector<std::string> new_values;
  for (const ResultRow& row : before) old_values.push_back(row.values);
  for (const ResultRow& row : after) new_values.push_back(row.values);
  const std::vector<int64_t> match = MatchRows(old_values, new_values);
  std::unordered_map<uint64_t, TRZRecordAddress> moves;
  for (size_t i = 0; i < before.size(); ++i) {
    // match[i] is an index into after, or negative when the old row has no counterpart. Such a row
    // gets no entry, which InternalGotoBookmark takes as gone.
    if (match[i] >= 0) moves[AddressKey(before[i].address)] = after[match[i]].address;
  }
  moves_.push_back(std::move(moves));
  if (moves_.size() > kKeptRefreshes) moves_.pop_front();
  ++refreshes_;
}

plat::TBookmark TRZQuery::GetBookmarkData(plat::TRecordBuffer buffer) {
  plat::TBookmark bookmark = TRZDataSet::GetBookmarkData(buffer);
  bookmark.resize(kStampedBookmarkSize);
  std::memcpy(bookmark.data() + kPlainBookmarkSize, &refreshes_, sizeof(refreshes_));
  return bookmark;
}

// Follows the row through each refresh since the bookmark was taken. With refreshes_ at 20, a
// stamp of 18 and 16 kept maps, behind is 2: the address is looked up in moves_[14], and the
// address found there in moves_[15]. A stamp of 20 skips the loop and keeps the address.
void TRZQuery::InternalGotoBookmark(const plat::TBookmark& bookmark) {
  if (bookmark.size() < kStampedBookmarkSize) {
    TRZDataSet::InternalGotoBookmark(bookmark);
    return;
  }
  uint32_t taken = 0;
  std::memcpy(&taken, bookmark.data() + kPlainBookmarkSize, sizeof(taken));
  TRZRecordAddress address;
  std::memcpy(&address.page_no, bookmark.data(), sizeof(address.page_no));
  std::memcpy(&address.slot, bookmark.data() + sizeof(address.page_no), sizeof(address.slot));
  const uint32_t behind = refreshes_ - taken;
  // With refreshes_ at 20 and a stamp of 3, behind is 17. The first of those steps is no longer
  // kept, so the address becomes one of no row.
  if (behind > moves_.size()) address = TRZRecordAddress{-1, 0xFFFF};
  for (size_t k = moves_.size() - std::min<size_t>(behind, moves_.size()); k < moves_.size(); ++k) {
    auto moved = moves_[k].find(AddressKey(address));
    if (moved == moves_[k].end()) {
      address = TRZRecordAddress{-1, 0xFFFF};
      break;
    }
    address = moved->second;
  }
  // The flag byte is kept from the bookmark; only the address before it is replaced, and the stamp
  // is cut off.
  plat::TBookmark plain(bookmark.begin(), bookmark.begin() + kPlainBookmarkSize);
  std::memcpy(plain.data(), &address.page_no, sizeof(address.page_no));
  std::memcpy(plain.data() + sizeof(address.page_no), &address.slot, sizeof(address.slot));
  TRZDataSet::InternalGotoBookmark(plain);
}

void TRZQuery::DestroyHandle() {
  TRZDataSet::DestroyHandle();
  // Otherwise the next OpenCursor would find the old cursor set and skip running the text.
  query_cursor_ = nullptr;
}

}  // namespace rz
