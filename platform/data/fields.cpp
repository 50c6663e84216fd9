/*
 * Keeps a dataset's field list and each listed field's pointer back to its dataset in step, and
 * looks fields up by linear search, so the first match in list order wins.
 */
#include "platform/data/fields.h"

#include <algorithm>

#include "platform/data/database_error.h"
#include "platform/text/collation.h"

namespace plat {

TField* TFields::FindField(const std::string& name) const {
  for (TField* field : fields_) {
    if (SameText(field->FieldName(), name, true)) return field;
  }
  return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const {
  TField* field = FindField(name);
  if (field == nullptr) DatabaseErrorFmt("Field '%s' not found", {name});
  return field;
}

TField* TFields::FieldByNumber(int32_t field_no) const {
  for (TField* field : fields_) {
    if (field->FieldNo() == field_no && field->FieldKind() == TFieldKind::fkData) return field;
  }
  return nullptr;
}

int32_t TFields::IndexOf(const TField* field) const {
  auto it = std::find(fields_.begin(), fields_.end(), field);
  return it == fields_.end() ? -1 : static_cast<int32_t>(it - fields_.begin());
}

void TFields::Add(TField* field) {
  // Unnamed fields skip the check, so several may be listed at once.
  if (!field->FieldName().empty() && FindField(field->FieldName()) != nullptr) {
    DatabaseErrorFmt("Duplicate field name '%s'", {field->FieldName()});
  }
  AddDistinct(field);
}

void TFields::AddDistinct(TField* field) {
  fields_.push_back(field);
  // This back pointer is what the field's own reads and writes go through; Remove clears it again.
  field->dataset_ = dataset_;
}

void TFields::Remove(TField* field) {
  fields_.erase(std::remove(fields_.begin(), fields_.end(), field), fields_.end());
  field->dataset_ = nullptr;
}

}  // namespace plat
