/*
 * Opens and closes a dataset, runs its edit operations and passes its events on to the data
 * sources. Opening attaches the descendant's cursor, sizes the buffer window and reads the first
 * rows. An edit runs from Edit, Insert or Append through Post or Cancel back to browsing; the
 * cursor is put on the active row before the descendant's work, and Resync rebuilds the window
 * after it. SetState clears modified_ and sends an event, while the temporary states for filtering
 * and calculating bypass both.
 */
#include "platform/data/dataset.h"

#include <algorithm>

#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/index_defs.h"
#include "platform/data/variant_convert.h"
#include "platform/text/collation.h"

namespace plat {

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), field_defs_(this) {
  fields_.dataset_ = this;
}

// The first loop ends only because SetDataSet(nullptr) takes the source out of data_sources_.
// Fields leave the list before owned_fields_ frees them.
TDataSet::~TDataSet() {
  while (!data_sources_.empty()) data_sources_.back()->SetDataSet(nullptr);
  while (fields_.Count() > 0) fields_.Remove(fields_[fields_.Count() - 1]);
}

void TDataSet::SetActive(bool value) {
  if (IsLoading()) {
    streamed_active_ = value;
    return;
  }
  if (value == Active()) return;
  if (value) {
    Fire(BeforeOpen);
    try {
      OpenCursor();
    } catch (...) {
      SetState(TDataSetState::dsInactive);
      CloseCursor();
      throw;
    }
    Fire(AfterOpen);
    Fire(AfterScroll);
  } else {
    // The pending edit is cancelled while its buffers still exist, so BeforeClose already sees the
    // dataset back in browse state.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Cancel();
    Fire(BeforeClose);
    SetState(TDataSetState::dsInactive);
    CloseCursor();
    Fire(AfterClose);
  }
}

void TDataSet::OpenCursor() { DoInternalOpen(); }

void TDataSet::CloseCursor() { DoInternalClose(); }

void TDataSet::DoInternalOpen() {
  // Decided before InternalOpen, because fields created there would make the count nonzero and
  // hide that none existed at the start.
  default_fields_ = fields_.Count() == 0;
  InternalOpen();
  UpdateBufferCount();
  SetState(TDataSetState::dsBrowse);
  ClearBuffers();
  if (ReadsRecordsOnOpen()) {
    // The first records are one move, as First's are: what their calculated
    // fields read through the same connection joins the span, so a screen
    // of rows locks each table it reads once.
    ReadSpan reads(*this);
    InternalFirst();
    GetNextRecords();
  }
  // Set after the first records are read, which clear it as a move would.
  bof_ = true;
  eof_ = buffered_count_ == 0;
  DataEvent(TDataEvent::deDataSetChange, 0);
}

void TDataSet::DoInternalClose() {
  FreeBuffers();
  if (IsCursorOpen()) InternalClose();
  bof_ = eof_ = true;
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  // The base call has to come first: while IsLoading is still true, SetActive would only store the
  // flag again instead of opening.
  if (streamed_active_) SetActive(true);
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove) {
    auto* field = dynamic_cast<TField*>(component);
    if (field != nullptr && field->DataSet() == this) fields_.Remove(field);
  }
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset", this);
}

// Setting the state it already has changes nothing and keeps modified_. A real change clears
// modified_ before the event goes out, so an edit starts unmodified and a finished one leaves no
// flag behind.
void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  modified_ = false;
  DataEvent(TDataEvent::deUpdateState, 0);
}

// Writes state_ directly, so no event goes out and modified_ survives when fields are calculated
// in the middle of an edit. The caller keeps the returned state and hands it to RestoreState, also
// when an exception passes.
TDataSetState TDataSet::SetTempState(TDataSetState state, TRecordBuffer buffer) {
  TDataSetState old = state_;
  state_ = state;
  if (state == TDataSetState::dsCalcFields) calc_buffer_ = buffer;
  if (state == TDataSetState::dsFilter) filter_buffer_ = buffer;
  return old;
}

void TDataSet::RestoreState(TDataSetState state) { state_ = state; }

// Fields ------------------------------------------------------------------

void TDataSet::InitFieldDefs() {
  if (field_defs_.Updated()) return;
  InternalInitFieldDefs();
  field_defs_.SetUpdated(true);
}

void TDataSet::CreateFields() {
  // Into an empty list the definitions' names, which are distinct, need no
  // check against each other.
  const bool distinct = fields_.Count() == 0;
  for (int32_t i = 0; i < field_defs_.Count(); ++i) {
    std::unique_ptr<TField> field = field_defs_[i].CreateField();
    if (distinct) {
      fields_.AddDistinct(field.get());
    } else {
      fields_.Add(field.get());
    }
    owned_fields_.push_back(std::move(field));
  }
}

void TDataSet::DestroyFields() {
  for (auto& field : owned_fields_) fields_.Remove(field.get());
  owned_fields_.clear();
}

void TDataSet::BindFields(bool binding) {
  calc_fields_size_ = 0;
  int32_t calc_no = 0;
  for (int32_t i = 0; i < fields_.Count(); ++i) {
    TField* field = fields_[i];
    if (field->FieldKind() == TFieldKind::fkData) {
      if (!binding) continue;
      // A default field stands at the place of its definition.
      const bool in_place =
          i < field_defs_.Count() && SameText(field_defs_[i].Name, field->FieldName(), true);
      const int32_t index = in_place ? i : field_defs_.IndexOf(field->FieldName());
      if (index < 0) DatabaseErrorFmt("Field '%s' not found", {field->DisplayName()}, this);
      if (field_defs_[index].DataType != field->DataType() &&
          CreateFieldOfType(field_defs_[index].DataType)->DataSize() != field->DataSize()) {
        DatabaseErrorFmt("Type mismatch for field '%s'", {field->DisplayName()}, this);
      }
      field->SetFieldNo(field_defs_[index].FieldNo);
    } else {
      // Calculated fields are numbered -1, -2 and so on, and each takes one byte more than its
      // data. Two of them with sizes 4 and 8 get offsets 0 and 5, and the area comes to 14 bytes.
      field->SetFieldNo(--calc_no);
      field->SetOffset(calc_fields_size_);
      calc_fields_size_ += field->DataSize() + 1;
    }
  }
}

std::vector<TField*> TDataSet::GetFieldList(const std::string& field_names) const {
  std::vector<TField*> list;
  for (const std::string& name : SplitFieldNames(field_names)) list.push_back(FieldByName(name));
  return list;
}

void TDataSet::ClearFields() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
    DatabaseError("Dataset not in edit or insert mode", this);
  }
  for (int32_t i = 0; i < fields_.Count(); ++i) {
    if (fields_[i]->FieldKind() == TFieldKind::fkData && !fields_[i]->IsNull()) fields_[i]->Clear();
  }
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode) {
  DatabaseErrorFmt("Field '%s' is not a BLOB field of this dataset", {field->DisplayName()}, this);
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (calc_fields_size_ == 0 && !OnCalcFields) return;
  TDataSetState old = SetTempState(TDataSetState::dsCalcFields, buffer);
  try {
    // Clearing first keeps a field the handler does not set from showing a value left in this
    // buffer by an earlier calculation.
    ClearCalcFields(buffer);
    Fire(OnCalcFields);
  } catch (...) {
    RestoreState(old);
    throw;
  }
  RestoreState(old);
}

// Editing ------------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(TDataEvent::deCheckBrowseMode, 0);
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
    // Linked controls can store their values during this event, which sets modified_ through
    // deFieldChange. That is why modified_ is tested after it and not before.
    DataEvent(TDataEvent::deUpdateRecord, 0);
    if (modified_) {
      Post();
    } else {
      Cancel();
    }
  }
}

// Runs the action until it succeeds or the handler gives up. The answer starts as daFail on each
// round, so without a handler the exception goes on unchanged; daRetry matches neither test and
// loops. After daAbort this returns just as after success, so callers need a sign of their own,
// such as posted in Post.
void TDataSet::WithErrorEvent(const TDataSetErrorEvent& error_event,
                              const std::function<void()>& action) {
  while (true) {
    try {
      action();
      return;
    } catch (const std::exception& error) {
      TDataAction answer = TDataAction::daFail;
      if (error_event) error_event(this, error, answer);
      if (answer == TDataAction::daFail) throw;
      if (answer == TDataAction::daAbort) return;
    }
  }
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
  Fire(BeforeInsert);
  Fire(BeforeScroll);
}

void TDataSet::EndInsertAppend() {
  SetState(TDataSetState::dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // Drops the new row after OnNewRecord raised: the cursor goes to the place the row's flag or
    // bookmark names, and Resync rebuilds the window from there.
    UpdateCursorPos();
    SetState(TDataSetState::dsBrowse);
    Resync(0);
    throw;
  }
  // Values filled in by OnNewRecord do not count as changes, so CheckBrowseMode cancels a new
  // record left untouched instead of posting it.
  modified_ = false;
  DataEvent(TDataEvent::deDataSetChange, 0);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, TBookmarkFlag::bfInserted);
}

void TDataSet::DoOnNewRecord() { Fire(OnNewRecord); }

void TDataSet::Insert() {
  BeginInsertAppend();
  // The first buffer behind the valid rows is free to fill; in a full window that is the temporary
  // buffer.
  TRecordBuffer buffer = buffers_[buffered_count_];
  InitRecord(buffer);
  if (buffered_count_ == 0) {
    SetBookmarkFlag(buffer, TBookmarkFlag::bfBOF);
  } else {
    // The new row borrows the bookmark of the record it pushes down, so SetCurrentRecord can still
    // find a place for the cursor.
    SetBookmarkData(buffer, GetBookmarkData(ActiveBuffer()));
  }
  // In a full window of 5 with row 2 active, buffer 5 moves to 2 and rows 2 to 4 become 3 to 5.
  // The former last row now sits in the temporary place, and buffered_count_ stays 5.
  MoveBuffer(buffered_count_, active_record_);
  if (buffered_count_ < buffer_count_) ++buffered_count_;
  bof_ = eof_ = false;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = buffers_[0];
  InitRecord(buffer);
  SetBookmarkFlag(buffer, TBookmarkFlag::bfEOF);
  buffered_count_ = 1;
  current_record_ = -1;
  // The bfEOF flag sends the cursor to the end, so the last stored records fill the window above
  // the new row. With 4 buffers and enough records, the new row ends at index 3.
  GetPriorRecords();
  active_record_ = buffered_count_ - 1;
  bof_ = eof_ = false;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Edit() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  CheckActive();
  if (buffered_count_ == 0) return Append();
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
  Fire(BeforeEdit);
  WithErrorEvent(OnEditError, [this] {
    UpdateCursorPos();
    InternalEdit();
    GetCalcFields(ActiveBuffer());
    SetState(TDataSetState::dsEdit);
    DataEvent(TDataEvent::deRecordChange, 0);
  });
  if (state_ == TDataSetState::dsEdit) Fire(AfterEdit);
}

void TDataSet::CheckRequiredFields() {
  for (int32_t i = 0; i < fields_.Count(); ++i) {
    TField* field = fields_[i];
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == TFieldKind::fkData &&
        field->IsNull()) {
      DataEvent(TDataEvent::deFocusControl, reinterpret_cast<intptr_t>(field));
      DatabaseErrorFmt("Field '%s' must have a value", {field->DisplayName()}, this);
    }
  }
}

void TDataSet::Post() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
    CheckActive();
    DatabaseError("Dataset not in edit or insert mode", this);
  }
  // Sent outside WithErrorEvent, so control values are collected once and errors raised here do
  // not reach OnPostError. A retry does repeat BeforePost and the check of required fields.
  DataEvent(TDataEvent::deUpdateRecord, 0);
  DataEvent(TDataEvent::deCheckBrowseMode, 0);
  bool posted = false;
  WithErrorEvent(OnPostError, [this, &posted] {
    Fire(BeforePost);
    CheckRequiredFields();
    UpdateCursorPos();
    InternalPost();
    posted = true;
  });
  if (!posted) return;
  SetState(TDataSetState::dsBrowse);
  Resync(0);
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  DataEvent(TDataEvent::deCheckBrowseMode, 0);
  Fire(BeforeCancel);
  UpdateCursorPos();
  InternalCancel();
  SetState(TDataSetState::dsBrowse);
  Resync(0);
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsSetKey) return Cancel();
  if (buffered_count_ == 0) {
    DatabaseError("Cannot perform this operation on an empty dataset", this);
  }
  DataEvent(TDataEvent::deCheckBrowseMode, 0);
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  bool deleted = false;
  WithErrorEvent(OnDeleteError, [this, &deleted] {
    UpdateCursorPos();
    InternalDelete();
    deleted = true;
  });
  if (!deleted) return;
  SetState(TDataSetState::dsBrowse);
  Resync(0);
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  Fire(BeforeRefresh);
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
  Fire(AfterRefresh);
}

void TDataSet::AddRecord(const std::vector<Variant>& values, bool append) {
  BeginInsertAppend();
  if (append) {
    ClearBuffers();
    InitRecord(buffers_[0]);
    SetBookmarkFlag(buffers_[0], TBookmarkFlag::bfEOF);
    buffered_count_ = 1;
  } else {
    InitRecord(buffers_[buffered_count_]);
    MoveBuffer(buffered_count_, active_record_);
    if (buffered_count_ < buffer_count_) ++buffered_count_;
  }
  // Neither OnNewRecord nor BeforePost and AfterPost run on this path; the record goes straight to
  // InternalAddRecord.
  SetState(TDataSetState::dsInsert);
  try {
    for (size_t i = 0; i < values.size() && i < static_cast<size_t>(fields_.Count()); ++i) {
      if (!VarIsNull(values[i])) fields_[static_cast<int32_t>(i)]->SetAsVariant(values[i]);
    }
    CheckRequiredFields();
    UpdateCursorPos();
    InternalAddRecord(ActiveBuffer(), append);
  } catch (...) {
    InternalCancel();
    SetState(TDataSetState::dsBrowse);
    Resync(0);
    throw;
  }
  SetState(TDataSetState::dsBrowse);
  Resync(0);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

// Data events -----------------------------------------------------------------

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  if (event == TDataEvent::deFieldChange) {
    auto* field = reinterpret_cast<TField*>(info);
    if (field->FieldKind() == TFieldKind::fkData) {
      modified_ = true;
      // Calculated fields follow a change of a data field. By its contract SetFieldData sends no
      // event in the CalcFields state, so the handler's own assignments do not lead back here.
      if (state_ != TDataSetState::dsSetKey && auto_calc_fields_) GetCalcFields(ActiveBuffer());
    }
    field->Change();
  }
  if (disable_count_ > 0) {
    // These three events leave no trace while controls are disabled; EnableControls finds a state
    // change by comparing with disable_state_. Edit followed by Cancel thus ends in a
    // dataset-changed event but no state event.
    if (event != TDataEvent::deUpdateState && event != TDataEvent::deCheckBrowseMode &&
        event != TDataEvent::deUpdateRecord) {
      pending_change_ = true;
    }
    return;
  }
  for (size_t i = 0; i < data_sources_.size(); ++i) data_sources_[i]->DataEvent(event, info);
}

void TDataSet::DisableControls() {
  if (disable_count_++ == 0) {
    disable_state_ = state_;
    pending_change_ = false;
  }
}

void TDataSet::EnableControls() {
  if (disable_count_ == 0 || --disable_count_ > 0) return;
  if (disable_state_ != state_) DataEvent(TDataEvent::deUpdateState, 0);
  if (pending_change_ && state_ != TDataSetState::dsInactive) {
    DataEvent(TDataEvent::deDataSetChange, 0);
  }
}

// If B has A as its master, asking A about a source on B goes to B, then to B's master source,
// which is on A, and answers true.
bool TDataSet::IsLinkedTo(const TDataSource* source) const {
  // A chain of masters is short; the bound guards against a broken graph.
  for (int32_t steps = 0; source != nullptr && steps < 1000; ++steps) {
    TDataSet* dataset = source->DataSet();
    if (dataset == nullptr) return false;
    if (dataset == this) return true;
    source = dataset->GetDataSource();
  }
  return false;
}

// Filter properties ------------------------------------------------------------

void TDataSet::SetFilterText(const std::string& text) {
  // A pending edit is finished under the old filter, and if posting raises, the filter text keeps
  // its old value. The other filter setters below follow the same order.
  if (Active()) CheckBrowseMode();
  filter_text_ = text;
}

void TDataSet::SetFiltered(bool value) {
  if (Active()) CheckBrowseMode();
  filtered_ = value;
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
  if (Active()) CheckBrowseMode();
  filter_options_ = options;
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  if (Active()) CheckBrowseMode();
  on_filter_record_ = std::move(handler);
}

}  // namespace plat
