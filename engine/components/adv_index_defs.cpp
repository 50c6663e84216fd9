/*
 * Keeps an ordered, owning list of index descriptions and copies it, optionally leaving out the
 * indexes a session made for itself. One test decides which those are, both when copying from
 * another list and when filtering a list in place.
 */
#include "engine/components/adv_index_defs.h"

#include "engine/schema/meta_object_def.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

// The name matches anywhere and in any case: "Temporary_Index_12" counts even with its flag unset,
// and so would "contemporary".
bool IsSessionIndex(const TRZAdvIndexDef& def) {
  return def.temporary || plat::UpperCase(def.name).find("TEMPORARY") != std::string::npos;
}

}  // namespace

TRZAdvIndexDef& TRZAdvIndexDefs::GetItem(int32_t index) const {
  CheckListIndex(index, GetCount());
  return *defs_[index];
}

TRZAdvIndexDef& TRZAdvIndexDefs::AddIndexDef() {
  defs_.push_back(std::make_unique<TRZAdvIndexDef>());
  return *defs_.back();
}

TRZAdvIndexDef& TRZAdvIndexDefs::AddIndexDef(const std::string& name, const std::string& fields,
                                             const std::string& desc_fields,
                                             const std::string& case_ins_fields,
                                             const std::string& key_prefix_lengths, bool temporary,
                                             plat::TIndexOptions options) {
  TRZAdvIndexDef& def = AddIndexDef();
  def.name = name;
  def.fields = fields;
  def.desc_fields = desc_fields;
  def.case_ins_fields = case_ins_fields;
  def.key_prefix_lengths = key_prefix_lengths;
  def.temporary = temporary;
  def.options = options;
  return def;
}

void TRZAdvIndexDefs::Assign(const TRZAdvIndexDefs& source, bool skip_temporary) {
  // Clearing first would empty the source as well, so a list assigned to itself is filtered in
  // place, and without the skip it is left untouched.
  if (&source == this) {
    if (skip_temporary) std::erase_if(defs_, [](const auto& def) { return IsSessionIndex(*def); });
    return;
  }
  Clear();
  for (const auto& def : source.defs_) {
    if (skip_temporary && IsSessionIndex(*def)) continue;
    AddIndexDef().Assign(*def);
  }
}

}  // namespace rz
