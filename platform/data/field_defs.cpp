#include "platform/data/field_defs.h"

#include "platform/data/database_error.h"
#include "platform/data/dataset.h"
#include "platform/text/collation.h"

namespace plat {

std::unique_ptr<TField> TFieldDef::CreateField() const {
  std::unique_ptr<TField> field = CreateFieldOfType(DataType);
  field->SetFieldName(Name);
  if (Size > 0) field->SetSize(Size);
  field->SetRequired(Required);
  field->SetFieldNo(FieldNo);
  return field;
}

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int32_t size, bool required) {
  if (IndexOf(name) >= 0) DatabaseErrorFmt("Duplicate field name '%s'", {name});
  auto def = std::make_unique<TFieldDef>();
  def->Name = name;
  def->DataType = type;
  def->Size = size;
  def->Required = required;
  def->FieldNo = Count() + 1;
  defs_.push_back(std::move(def));
  return *defs_.back();
}

int32_t TFieldDefs::IndexOf(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (SameText(defs_[i]->Name, name, true)) return i;
  }
  return -1;
}

TFieldDef& TFieldDefs::Find(const std::string& name) {
  int32_t index = IndexOf(name);
  if (index < 0) DatabaseErrorFmt("Field '%s' not found", {name});
  return *defs_[index];
}

void TFieldDefs::Assign(const TFieldDefs& source) {
  if (&source == this) return;
  Clear();
  for (const auto& def : source.defs_) defs_.push_back(std::make_unique<TFieldDef>(*def));
}

void TFieldDefs::Update() {
  if (!updated_ && dataset_ != nullptr) dataset_->InitFieldDefs();
}

}  // namespace plat
