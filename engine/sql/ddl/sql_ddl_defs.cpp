/*
 * Turns parsed column and key definitions into the engine's own field and index definitions. A
 * column clause that was not written is an empty optional and leaves its target untouched, so the
 * same ApplyTo serves new columns and changes to existing ones. An index first has its columns
 * sorted into joined name lists and is then added under its own or a built name.
 */
#include "engine/sql/ddl/sql_ddl_defs.h"

#include "engine/components/index_def_converters.h"

namespace rz {

namespace {

template <typename T>
void ApplyGiven(const std::optional<T>& given, T& target) {
  if (given) target = *given;
}

// For variants this overload is chosen over the template, so the value is copied through Assign
// and not by operator=.
void ApplyGiven(const std::optional<TRZVariant>& given, TRZVariant& target) {
  if (given) target.Assign(*given, true);
}

}  // namespace

void TSQLFieldDef::ApplyTo(TRZAdvFieldDef& def) const {
  def.name = name;
  ApplyGiven(data_type, def.data_type);
  ApplyGiven(size, def.size);
  ApplyGiven(not_null, def.required);
  ApplyGiven(increment, def.autoinc.increment);
  ApplyGiven(initial_value, def.autoinc.initial_value);
  ApplyGiven(minimum, def.autoinc.min_value);
  ApplyGiven(maximum, def.autoinc.max_value);
  ApplyGiven(cycled, def.autoinc.cycle);
  ApplyGiven(blob_block_size, def.blob.block_size);
  ApplyGiven(compression_algorithm, def.blob.compression_algorithm);
  ApplyGiven(compression_mode, def.blob.compression_mode);
  ApplyGiven(default_value, def.default_value);
  ApplyGiven(min_constraint, def.min_value);
  ApplyGiven(max_constraint, def.max_value);
}

TRZIndexFieldLists::TRZIndexFieldLists(const std::vector<TRZIndexField>& columns) {
  std::vector<std::string> all;
  std::vector<std::string> descending;
  std::vector<std::string> case_insensitive;
  // A column can be in several lists: a DESC, b NOCASE gives the fields a and b, descending a, and
  // case-insensitive b.
  for (const TRZIndexField& column : columns) {
    all.push_back(column.column_name);
    if (column.descending) descending.push_back(column.column_name);
    if (column.case_insensitive) case_insensitive.push_back(column.column_name);
  }
  fields = JoinFieldNames(all);
  desc_fields = JoinFieldNames(descending);
  case_ins_fields = JoinFieldNames(case_insensitive);
}

void TRZDDLIndex::AddTo(TRZAdvIndexDefs& defs) const {
  std::string index_name = name;
  if (index_name.empty()) {
    // Primary is tested before unique. A primary key on a and b becomes C_PK$a$b, and a unique one
    // on a becomes C_Unique$a.
    index_name = primary ? "C_PK" : unique ? "C_Unique" : "i";
    for (const TRZIndexField& column : columns) index_name += "$" + column.column_name;
  }
  plat::TIndexOptions options = 0;
  if (primary) options |= plat::ixPrimary;
  if (unique) options |= plat::ixUnique;
  const TRZIndexFieldLists lists(columns);
  defs.AddIndexDef(index_name, lists.fields, lists.desc_fields, lists.case_ins_fields, "", false,
                   options);
}

}  // namespace rz
