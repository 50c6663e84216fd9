/*
 * Keeps an ordered list of column descriptions, each entry allocated on its own and owned by the
 * list. Lookup and deletion share one linear search by name, and copying a list builds fresh
 * entries and fills them one by one.
 */
#include "engine/components/adv_field_defs.h"

#include "engine/base/rz_exception.h"
#include "engine/schema/meta_object_def.h"
#include "platform/text/collation.h"

namespace rz {

void TRZAdvFieldDef::Assign(const TRZAdvFieldDef& source) {
  if (&source == this) return;
  name = source.name;
  object_id = source.object_id;
  data_type = source.data_type;
  required = source.required;
  size = source.size;
  default_value.Assign(source.default_value, true);
  min_value.Assign(source.min_value, true);
  max_value.Assign(source.max_value, true);
  autoinc = source.autoinc;
  blob = source.blob;
}

// A const list still hands out a changeable entry; const covers only the list itself.
TRZAdvFieldDef& TRZAdvFieldDefs::GetItem(int32_t index) const {
  CheckListIndex(index, GetCount());
  return *defs_[index];
}

TRZAdvFieldDef& TRZAdvFieldDefs::AddFieldDef() {
  // Entries live behind pointers, so references handed out earlier stay valid when the vector
  // grows.
  defs_.push_back(std::make_unique<TRZAdvFieldDef>());
  return *defs_.back();
}

int32_t TRZAdvFieldDefs::IndexOf(std::string_view name) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (plat::SameText(defs_[i]->name, name, true)) return i;
  }
  return -1;
}

TRZAdvFieldDef* TRZAdvFieldDefs::FindFieldDef(std::string_view name) const {
  const int32_t index = IndexOf(name);
  return index < 0 ? nullptr : defs_[index].get();
}

void TRZAdvFieldDefs::DeleteFieldDef(std::string_view name) {
  const int32_t index = IndexOf(name);
  if (index < 0) throw ERZException::CreateFmt(30349, "Field '%s' not found", std::string(name));
  defs_.erase(defs_.begin() + index);
}

void TRZAdvFieldDefs::Assign(const TRZAdvFieldDefs& source) {
  // Clear would otherwise destroy the entries about to be copied.
  if (&source == this) return;
  Clear();
  for (const auto& def : source.defs_) AddFieldDef().Assign(*def);
}

}  // namespace rz
