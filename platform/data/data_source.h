#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/data/component.h"
#include "platform/data/db_types.h"

namespace plat {

class TDataSet;
class TDataLink;
class TField;

// Connects a dataset to the data links of controls and detail datasets.
// Its State follows the dataset's while Enabled and a dataset is set,
// otherwise it is inactive. OnStateChange runs on every change of State,
// and OnDataChange on every data or scroll event and also when State leaves
// inactive (so a re-enabled source shows its data). Freeing the source
// detaches its links (their DataSource becomes nullptr).
class TDataSource : public TComponent {
 public:
  using TNotifyEvent = std::function<void(TDataSource* sender)>;
  using TDataChangeEvent = std::function<void(TDataSource* sender, TField* field)>;

  explicit TDataSource(TComponent* owner = nullptr);
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataset_; }
  // Raises EDatabaseError "Circular datalinks are not allowed" when the
  // dataset takes its records from this source (directly or through others).
  void SetDataSet(TDataSet* dataset);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool AutoEdit() const { return auto_edit_; }
  void SetAutoEdit(bool auto_edit) { auto_edit_ = auto_edit; }
  TDataSetState State() const { return state_; }
  // Puts the dataset into Edit when AutoEdit and it is browsing.
  void Edit();
  // Whether the dataset's master chain leads back to `dataset`.
  bool IsLinkedTo(const TDataSet* dataset) const;

  TDataChangeEvent OnDataChange;
  TNotifyEvent OnStateChange;
  TNotifyEvent OnUpdateData;

  const std::vector<TDataLink*>& DataLinks() const { return links_; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();

  TDataSet* dataset_ = nullptr;
  bool enabled_ = true;
  bool auto_edit_ = true;
  TDataSetState state_ = TDataSetState::dsInactive;
  std::vector<TDataLink*> links_;
};

// A control's or a detail dataset's view of a data source: it is told of
// every event of the source's dataset through its virtual operations, and
// has a window of BufferCount records of the dataset's buffers
// (ActiveRecord is the dataset's active record within that window).
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // The source has an open dataset.
  bool Active() const { return active_; }
  // The dataset edits, inserts or sets a key, and the link is not ReadOnly.
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);
  int32_t BufferCount() const { return buffer_count_; }
  void SetBufferCount(int32_t count);
  int32_t ActiveRecord() const;
  // Makes record `index` of the window the dataset's active record (for
  // drawing rows); the caller puts it back.
  void SetActiveRecord(int32_t index);
  // Records of the window that hold data.
  int32_t RecordCount() const;
  // Puts the dataset into Edit (when the source allows); true when editing.
  bool Edit();
  // Asks the control to write its value into the field now.
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int32_t) { DataSetChanged(); }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void FocusControl(TField*) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();
  void UpdateRange();

  TDataSource* source_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
  bool read_only_ = false;
  bool updating_ = false;
  int32_t buffer_count_ = 1;
  int32_t first_record_ = 0;
};

// A link through which a dataset takes its records from a master.
class TDetailDataLink : public TDataLink {
 public:
  virtual TDataSet* DetailDataSet() const = 0;
};

// The master link of a detail dataset: Fields are the master's fields named
// by FieldNames (";" separated), found when the link becomes active.
// OnMasterChange runs when the master opens and when its current record (or
// one of Fields) changes, except while the master is in the SetKey state;
// OnMasterDisable runs when the master closes.
class TMasterDataLink : public TDetailDataLink {
 public:
  using TNotifyEvent = std::function<void()>;

  explicit TMasterDataLink(TDataSet* detail) : detail_(detail) {}

  TDataSet* DetailDataSet() const override { return detail_; }
  const std::string& FieldNames() const { return field_names_; }
  void SetFieldNames(const std::string& names);
  const std::vector<TField*>& Fields() const { return fields_; }

  TNotifyEvent OnMasterChange;
  TNotifyEvent OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;

 private:
  void FindFields();

  TDataSet* detail_;
  std::string field_names_;
  std::vector<TField*> fields_;
};

}  // namespace plat
