/*
 * Carries a dataset's state and events through a data source to its links. The source keeps its
 * own copy of the state, which is inactive while it is disabled or has no dataset, and passes
 * other events on only while active. Each link derives its active and editing flags from the
 * source and keeps a window over the dataset's record buffers, starting at first_record_. Sources
 * and links are registered by plain pointers on both sides, so attaching and detaching must go
 * through SetDataSet and SetDataSource. The master link turns these events into callbacks for a
 * detail dataset.
 */
#include "platform/data/data_source.h"

#include <algorithm>

#include "platform/data/database_error.h"
#include "platform/data/dataset.h"

namespace plat {

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  // The base destructor, which sets csDestroying, has not run yet, so IsDestroying is still false
  // here. Clearing the handlers is what keeps the detaching below from calling them.
  OnStateChange = nullptr;
  OnDataChange = nullptr;
  SetDataSet(nullptr);
  while (!links_.empty()) links_.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  // Checked before anything is changed, so a refused dataset leaves the current connection as it
  // was.
  if (dataset != nullptr && IsLinkedTo(dataset)) {
    DatabaseError("Circular datalinks are not allowed", this);
  }
  if (dataset_ != nullptr) {
    auto& list = dataset_->data_sources_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    RemoveFreeNotification(dataset_);
  }
  dataset_ = dataset;
  if (dataset_ != nullptr) {
    dataset_->data_sources_.push_back(this);
    FreeNotification(dataset_);
    // The links of this source bring their own window sizes, so an open dataset has to work out
    // its buffer count again.
    if (dataset_->Active()) dataset_->UpdateBufferCount();
  }
  UpdateState();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataset) const {
  // The dataset's records would come from this source's dataset, which
  // would then depend on itself.
  for (const TDataLink* link : links_) {
    auto* detail = dynamic_cast<const TDetailDataLink*>(link);
    if (detail != nullptr && detail->DetailDataSet() == dataset) return true;
  }
  return false;
}

void TDataSource::SetEnabled(bool enabled) {
  enabled_ = enabled;
  UpdateState();
}

void TDataSource::Edit() {
  // Browsing implies a dataset, because UpdateState sets dsInactive whenever dataset_ is null;
  // hence no null check.
  if (auto_edit_ && state_ == TDataSetState::dsBrowse) dataset_->Edit();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // opRemove also arrives when the dataset merely leaves an owner it shares with this source, and
  // the source lets go of it then too.
  if (operation == TOperation::opRemove && component == dataset_) SetDataSet(nullptr);
}

void TDataSource::AddDataLink(TDataLink* link) {
  links_.push_back(link);
  // The link reads its state through source_, which SetDataSource has set before calling here.
  link->UpdateState();
  if (dataset_ != nullptr && dataset_->Active()) dataset_->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  link->source_ = nullptr;
  link->UpdateState();
  if (dataset_ != nullptr && dataset_->Active()) dataset_->UpdateBufferCount();
}

void TDataSource::UpdateState() {
  TDataSetState state =
      enabled_ && dataset_ != nullptr ? dataset_->State() : TDataSetState::dsInactive;
  if (state == state_) return;
  TDataSetState previous = state_;
  // Stored before the links are told, since they read State() back from this source. Handlers run
  // after the links, which are up to date by then.
  state_ = state;
  for (size_t i = 0; i < links_.size(); ++i) links_[i]->UpdateState();
  if (IsDestroying()) return;
  if (OnStateChange) OnStateChange(this);
  if (previous == TDataSetState::dsInactive && OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
  // Handled ahead of the inactive check, because this event is the one that can bring the source
  // out of inactive.
  if (event == TDataEvent::deUpdateState) return UpdateState();
  if (state_ == TDataSetState::dsInactive) return;
  for (size_t i = 0; i < links_.size(); ++i) links_[i]->DataEvent(event, info);
  switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
      if (OnDataChange) {
        // For deFieldChange, info carries a field pointer; for the other events here it does not,
        // so the handler gets nullptr.
        OnDataChange(
            this, event == TDataEvent::deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
      }
      break;
    case TDataEvent::deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

// TDataLink -------------------------------------------------------------------

TDataLink::~TDataLink() {
  // Derived parts are already gone, so ActiveChanged and EditingChanged run as the empty base
  // versions during this call.
  if (source_ != nullptr) source_->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == source_) return;
  if (auto* detail = dynamic_cast<TDetailDataLink*>(this);
      detail != nullptr && source != nullptr && detail->DetailDataSet() != nullptr &&
      detail->DetailDataSet()->IsLinkedTo(source)) {
    DatabaseError("Circular datalinks are not allowed");
  }
  // RemoveDataLink sets source_ to nullptr and updates the link, so a move between two open
  // sources passes through inactive and ActiveChanged runs twice.
  if (source_ != nullptr) source_->RemoveDataLink(this);
  source_ = source;
  if (source_ != nullptr) source_->AddDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return source_ != nullptr ? source_->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  UpdateState();
}

void TDataLink::SetBufferCount(int32_t count) {
  buffer_count_ = std::max(count, 1);
  TDataSet* dataset = DataSet();
  if (dataset != nullptr && dataset->Active()) {
    dataset->UpdateBufferCount();
    UpdateRange();
  }
}

int32_t TDataLink::ActiveRecord() const {
  // Translates a buffer index into a window row: with first_record_ 5 and active record 7 the
  // result is 2.
  return active_ ? DataSet()->active_record_ - first_record_ : 0;
}

void TDataLink::SetActiveRecord(int32_t index) {
  // Writes the dataset's index directly and sends no event, so other links are not told.
  if (active_) DataSet()->active_record_ = first_record_ + index;
}

int32_t TDataLink::RecordCount() const {
  if (!active_) return 0;
  // With 3 buffered records and a window of 10 starting at 0, this gives 3.
  return std::clamp(DataSet()->buffered_count_ - first_record_, 0, buffer_count_);
}

bool TDataLink::Edit() {
  if (!read_only_ && source_ != nullptr) source_->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  // While this is set, DataEvent ignores deFieldChange, so the control is not refreshed by its own
  // write. It must be reset on an exception too, or later field changes would be ignored.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::UpdateState() {
  bool active = source_ != nullptr && source_->State() != TDataSetState::dsInactive;
  if (active != active_) {
    active_ = active;
    first_record_ = 0;
    // The window is placed before ActiveChanged, so an override can already use ActiveRecord and
    // RecordCount.
    if (active_) UpdateRange();
    ActiveChanged();
  }
  TDataSetState state = source_ != nullptr ? source_->State() : TDataSetState::dsInactive;
  bool editing =
      !read_only_ && (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert ||
                      state == TDataSetState::dsSetKey);
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

// Moves the window as little as needed to contain the active record, then pulls it back if it runs
// past the buffered records. With 5 rows from 0 and active record 7, the start becomes 3. If 6
// records are then buffered and record 5 is active, the last full window starts at 1, so the start
// drops to 1.
void TDataLink::UpdateRange() {
  TDataSet* dataset = DataSet();
  int32_t active = dataset->active_record_;
  if (active < first_record_) first_record_ = active;
  if (active >= first_record_ + buffer_count_) first_record_ = active - buffer_count_ + 1;
  int32_t last_start = std::max(0, dataset->buffered_count_ - buffer_count_);
  first_record_ = std::clamp(first_record_, 0, std::min(last_start, active));
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  switch (event) {
    case TDataEvent::deFieldChange:
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case TDataEvent::deRecordChange:
      RecordChanged(nullptr);
      break;
    case TDataEvent::deDataSetChange:
      UpdateRange();
      DataSetChanged();
      break;
    case TDataEvent::deDataSetScroll:
      // The window start first shifts by the scrolled distance, then UpdateRange corrects it
      // around the active record.
      first_record_ += static_cast<int32_t>(info);
      UpdateRange();
      DataSetScrolled(static_cast<int32_t>(info));
      break;
    case TDataEvent::deLayoutChange:
      UpdateRange();
      LayoutChanged();
      break;
    case TDataEvent::deUpdateRecord:
      UpdateRecord();
      break;
    case TDataEvent::deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case TDataEvent::deFocusControl:
      FocusControl(reinterpret_cast<TField*>(info));
      break;
    default:
      break;
  }
}

// TMasterDataLink -------------------------------------------------------------

void TMasterDataLink::SetFieldNames(const std::string& names) {
  field_names_ = names;
  // Names set while inactive are only stored; ActiveChanged looks them up later.
  if (Active()) FindFields();
}

void TMasterDataLink::FindFields() {
  fields_.clear();
  if (Active()) fields_ = DataSet()->GetFieldList(field_names_);
}

void TMasterDataLink::ActiveChanged() {
  fields_.clear();
  if (Active()) {
    // Looked up before the callback, so the handler finds Fields already filled.
    FindFields();
    if (OnMasterChange) OnMasterChange();
  } else if (OnMasterDisable) {
    OnMasterDisable();
  }
}

void TMasterDataLink::CheckBrowseMode() {
  // Passes the master's request on, so an open detail checks its own browse mode as well.
  if (detail_ != nullptr && detail_->Active()) detail_->CheckBrowseMode();
}

void TMasterDataLink::LayoutChanged() {
  // The field list is rebuilt before the callback, and nullptr then reports the change as one of
  // the whole record.
  FindFields();
  RecordChanged(nullptr);
}

void TMasterDataLink::RecordChanged(TField* field) {
  if (DataSource()->State() == TDataSetState::dsSetKey || !OnMasterChange) return;
  // A null field stands for the whole record. Otherwise only the linking fields count: with
  // FieldNames "A;B", a change to C runs nothing.
  if (field == nullptr || std::find(fields_.begin(), fields_.end(), field) != fields_.end()) {
    OnMasterChange();
  }
}

}  // namespace plat
