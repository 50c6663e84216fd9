#pragma once

#include <functional>
#include <string>

#include "platform/data/data_source.h"

namespace plat::ui {

// The link of a control that follows the current record and, when FieldName
// is set, shows one field of it. The field is found by name whenever the
// link becomes active or the dataset's layout changes (nullptr while
// inactive or when the dataset has no field of that name). The control learns of changes through
// the callbacks and writes its value into the field from OnUpdateData, which runs before the
// dataset posts (and when the control asks, through UpdateRecord).
class FieldDataLink : public TDataLink {
 public:
  using Callback = std::function<void()>;

  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(const std::string& name);
  TField* Field() const { return field_; }
  // The field can take a value now: the link is editing it or could start,
  // and neither the link, the field nor the dataset is read-only.
  bool CanModify() const;

  // The shown value must be read again (the record, the field or the
  // binding changed).
  Callback OnDataChange;
  // Editing() changed.
  Callback OnEditingChange;
  Callback OnUpdateData;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  void Bind();
  static void Fire(const Callback& callback) {
    if (callback) callback();
  }

  std::string field_name_;
  TField* field_ = nullptr;
};

// The data source and field of a control that shows one field of the
// current record, kept by its link.
class FieldBinding {
 public:
  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(const std::string& name) { link_.SetFieldName(name); }
  TField* Field() const { return link_.Field(); }

 protected:
  FieldDataLink link_;
};

}  // namespace plat::ui
