/*
 * Holds a dataset's index descriptions and finds one by its name or by the fields it covers. Both
 * searches walk the list in the order of adding, so the earlier of two equal candidates wins.
 * Field lists are split afresh on each search, and the splitter is shared by the wanted list and
 * the stored one.
 */
#include "platform/data/index_defs.h"

#include "platform/data/database_error.h"
#include "platform/rtl/trim.h"
#include "platform/text/collation.h"

namespace plat {
namespace {

bool SameName(const std::string& a, const std::string& b) { return SameText(a, b, true); }

}  // namespace

std::vector<std::string> SplitFieldNames(const std::string& fields) {
  std::vector<std::string> names;
  size_t start = 0;
  // The "<=" is needed for termination as well as for the last part: at the end of the text, end
  // equals size() and start becomes size() + 1. "A; B;;" gives "A" and "B".
  while (start <= fields.size()) {
    size_t end = fields.find_first_of(";,", start);
    if (end == std::string::npos) end = fields.size();
    std::string name(Trim(std::string_view(fields).substr(start, end - start)));
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields,
                           TIndexOptions options) {
  auto def = std::make_unique<TIndexDef>();
  def->Name = name;
  def->Fields = fields;
  def->Options = options;
  // Each definition has its own heap object, so references handed out earlier survive growth of
  // the vector.
  defs_.push_back(std::move(def));
  return *defs_.back();
}

int32_t TIndexDefs::IndexOf(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (SameName(defs_[i]->Name, name)) return i;
  }
  return -1;
}

TIndexDef& TIndexDefs::Find(const std::string& name) {
  int32_t index = IndexOf(name);
  if (index < 0) DatabaseErrorFmt("Index '%s' not found", {name});
  return *defs_[index];
}

void TIndexDefs::Assign(const TIndexDefs& source) {
  // Without this test Clear would destroy the definitions about to be copied.
  if (&source == this) return;
  Clear();
  for (const auto& def : source.defs_) defs_.push_back(std::make_unique<TIndexDef>(*def));
}

TIndexDef* TIndexDefs::GetIndexForFields(const std::string& fields, bool case_insensitive) {
  std::vector<std::string> wanted = SplitFieldNames(fields);
  if (wanted.empty()) return nullptr;
  TIndexDef* prefix_match = nullptr;
  for (const auto& def : defs_) {
    if (case_insensitive && !(def->Options & ixCaseInsensitive)) continue;
    std::vector<std::string> have = SplitFieldNames(def->Fields);
    if (have.size() < wanted.size()) continue;
    bool leads = true;
    for (size_t i = 0; i < wanted.size() && leads; ++i) leads = SameName(have[i], wanted[i]);
    if (!leads) continue;
    if (have.size() == wanted.size()) return def.get();
    // A longer index is just remembered, because an exact one may still follow: for "A", the
    // indexes "A;B" then "A" give the second.
    if (prefix_match == nullptr) prefix_match = def.get();
  }
  return prefix_match;
}

TIndexDef& TIndexDefs::FindIndexForFields(const std::string& fields) {
  TIndexDef* def = GetIndexForFields(fields, false);
  if (def == nullptr) DatabaseErrorFmt("No index for fields '%s'", {fields});
  return *def;
}

}  // namespace plat
