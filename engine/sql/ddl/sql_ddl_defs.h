#pragma once

// What a table definition statement says about columns and keys, before it
// is applied to a table component. A column definition carries only the
// clauses written, so one definition can create a column or change some
// attributes of an existing one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/components/adv_field_defs.h"
#include "engine/components/adv_index_defs.h"

namespace rz {

struct TSQLFieldDef {
  // Overwrites the attributes of def that this definition gives (values
  // copied).
  void ApplyTo(TRZAdvFieldDef& def) const;

  std::string name;
  bool if_not_exists = false;
  std::optional<AdvancedFieldType> data_type;
  std::optional<int32_t> size;
  std::optional<bool> not_null;
  std::optional<int64_t> increment;
  std::optional<int64_t> initial_value;
  std::optional<int64_t> minimum;
  std::optional<int64_t> maximum;
  std::optional<bool> cycled;
  std::optional<int32_t> blob_block_size;
  std::optional<uint8_t> compression_algorithm;
  std::optional<uint8_t> compression_mode;
  // A NULL value given means "no default" (or no bound).
  std::optional<TRZVariant> default_value;
  std::optional<TRZVariant> min_constraint;
  std::optional<TRZVariant> max_constraint;
};

using TSQLFieldDefs = std::vector<TSQLFieldDef>;

struct TRZIndexField {
  std::string column_name;
  bool descending = false;
  bool case_insensitive = false;
};

// One PRIMARY KEY, UNIQUE or INDEX clause.
struct TRZDDLIndex {
  // Appends the index to defs. Without a written name it is called "C_PK",
  // "C_Unique" or "i" followed by "$" and each column's name.
  void AddTo(TRZAdvIndexDefs& defs) const;

  std::string name;
  bool unique = false;
  bool primary = false;
  std::vector<TRZIndexField> columns;
};

// The index fields as three ";" lists: all columns, the descending ones,
// the case-insensitive ones.
struct TRZIndexFieldLists {
  explicit TRZIndexFieldLists(const std::vector<TRZIndexField>& columns);

  std::string fields;
  std::string desc_fields;
  std::string case_ins_fields;
};

}  // namespace rz
