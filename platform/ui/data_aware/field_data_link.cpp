/*
 * Binds a control to a field by name and passes the dataset's events on as callbacks, finding the
 * field anew when the link's activity, the layout or the name changes.
 */
#include "platform/ui/data_aware/field_data_link.h"

#include "platform/data/dataset.h"

namespace plat::ui {

void FieldDataLink::SetFieldName(const std::string& name) {
  field_name_ = name;
  Bind();
}

bool FieldDataLink::CanModify() const {
  return !ReadOnly() && field_ != nullptr && field_->CanModify();
}

void FieldDataLink::Bind() {
  TDataSet* dataset = DataSet();
  field_ = Active() && !field_name_.empty() ? dataset->FindField(field_name_) : nullptr;
  Fire(OnDataChange);
}

void FieldDataLink::ActiveChanged() { Bind(); }

void FieldDataLink::EditingChanged() { Fire(OnEditingChange); }

void FieldDataLink::LayoutChanged() { Bind(); }

void FieldDataLink::RecordChanged(TField* field) {
  // A null field means the whole record changed; changes of other fields are ignored.
  if (field == nullptr || field == field_) Fire(OnDataChange);
}

void FieldDataLink::UpdateData() {
  if (field_ != nullptr) Fire(OnUpdateData);
}

}  // namespace plat::ui
