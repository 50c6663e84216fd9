#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/schema/field_def.h"
#include "engine/values/data_types.h"
#include "engine/values/rz_variant.h"

namespace rz {

// One column as the table component, the DDL statements and the query
// operators describe it: everything a column of the engine carries, CHECK
// bounds and NOT NULL included, in one flat record. A NULL default or bound
// means there is none.
class TRZAdvFieldDef {
 public:
  TRZAdvFieldDef() = default;
  TRZAdvFieldDef(const TRZAdvFieldDef&) = delete;
  TRZAdvFieldDef& operator=(const TRZAdvFieldDef&) = delete;

  // Copies every field; the values get bytes of their own.
  void Assign(const TRZAdvFieldDef& source);

  std::string name;
  // -1 until the column comes from an existing table.
  int32_t object_id = -1;
  AdvancedFieldType data_type = AdvancedFieldType::kNone;
  bool required = false;
  // The declared length; 0 where the type has a fixed size.
  int32_t size = 0;
  TRZVariant default_value;
  TRZVariant min_value;
  TRZVariant max_value;
  TRZAutoincSettings autoinc;
  TRZBlobSettings blob;
};

// An owning, ordered list of column descriptions; names compare without
// regard to case.
class TRZAdvFieldDefs {
 public:
  int32_t GetCount() const { return static_cast<int32_t>(defs_.size()); }
  // Raises the framework's list error for an index out of range.
  TRZAdvFieldDef& GetItem(int32_t index) const;
  // A new definition with the defaults, appended.
  TRZAdvFieldDef& AddFieldDef();
  // The first definition of that name, or nullptr.
  TRZAdvFieldDef* FindFieldDef(std::string_view name) const;
  // Removes the first definition of that name; raises 30349 when there is
  // none, leaving the list as it was.
  void DeleteFieldDef(std::string_view name);
  void Clear() { defs_.clear(); }
  // Makes this list a copy of the source.
  void Assign(const TRZAdvFieldDefs& source);

 private:
  int32_t IndexOf(std::string_view name) const;

  std::vector<std::unique_ptr<TRZAdvFieldDef>> defs_;
};

}  // namespace rz
