#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/db_types.h"

namespace plat {

// The description of one index: its fields separated by ";", the fields
// sorted descending and compared without regard to case (same form), and
// options (primary, unique, all descending, all case-insensitive).
class TIndexDef {
 public:
  std::string Name;
  std::string Fields;
  std::string DescFields;
  std::string CaseInsFields;
  TIndexOptions Options = 0;
};

// A dataset's index descriptions. Names and field lists compare without
// regard to case; blanks around field names do not count.
class TIndexDefs {
 public:
  int32_t Count() const { return static_cast<int32_t>(defs_.size()); }
  TIndexDef& operator[](int32_t index) { return *defs_.at(index); }
  const TIndexDef& operator[](int32_t index) const { return *defs_.at(index); }
  TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options);
  // -1 when none has the name.
  int32_t IndexOf(const std::string& name) const;
  // Raises EDatabaseError "Index '%s' not found".
  TIndexDef& Find(const std::string& name);
  void Clear() { defs_.clear(); }
  void Assign(const TIndexDefs& source);

  // The first index whose fields are exactly `fields`, else the first whose
  // fields begin with them; nullptr when none. With case_insensitive only
  // case-insensitive indexes count.
  TIndexDef* GetIndexForFields(const std::string& fields, bool case_insensitive);
  // As GetIndexForFields (any case handling); raises EDatabaseError
  // "No index for fields '%s'" when none.
  TIndexDef& FindIndexForFields(const std::string& fields);

  bool Updated() const { return updated_; }
  void SetUpdated(bool updated) { updated_ = updated; }

 private:
  std::vector<std::unique_ptr<TIndexDef>> defs_;
  bool updated_ = false;
};

// Splits a field list at ";" (and ","), trimming blanks; empty parts are
// dropped.
std::vector<std::string> SplitFieldNames(const std::string& fields);

}  // namespace plat
