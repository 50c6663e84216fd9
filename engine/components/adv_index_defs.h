#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/db_types.h"

namespace rz {

// One index as the table component, the DDL statements and the query
// operators describe it. The field lists are names separated by ";" (a ","
// is accepted too); key_prefix_lengths holds one decimal number per indexed
// field, the most bytes of that column a key keeps (an empty entry means 20).
struct TRZAdvIndexDef {
  void Assign(const TRZAdvIndexDef& source) { *this = source; }

  std::string name;
  std::string fields;
  std::string desc_fields;
  std::string case_ins_fields;
  // ixPrimary, ixUnique, ixDescending (every column), ixCaseInsensitive
  // (every column).
  plat::TIndexOptions options = 0;
  std::string key_prefix_lengths;
  bool temporary = false;
};

// An owning, ordered list of index descriptions.
class TRZAdvIndexDefs {
 public:
  int32_t GetCount() const { return static_cast<int32_t>(defs_.size()); }
  // Raises the framework's list error for an index out of range.
  TRZAdvIndexDef& GetItem(int32_t index) const;
  void Clear() { defs_.clear(); }
  // An empty definition, appended.
  TRZAdvIndexDef& AddIndexDef();
  TRZAdvIndexDef& AddIndexDef(const std::string& name, const std::string& fields,
                              const std::string& desc_fields, const std::string& case_ins_fields,
                              const std::string& key_prefix_lengths, bool temporary,
                              plat::TIndexOptions options);
  // Makes this list a copy of the source. With skip_temporary the indexes a
  // session made for itself are left out: those marked temporary and those
  // whose name contains "TEMPORARY" in any case.
  void Assign(const TRZAdvIndexDefs& source, bool skip_temporary);

 private:
  std::vector<std::unique_ptr<TRZAdvIndexDef>> defs_;
};

}  // namespace rz
