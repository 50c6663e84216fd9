#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/components/adv_index_defs.h"
#include "engine/schema/constraint_def.h"
#include "engine/schema/index_constraint.h"
#include "engine/schema/index_def.h"
#include "platform/data/db_types.h"
#include "platform/data/field_defs.h"
#include "platform/data/index_defs.h"

// Converters between the three descriptions of a table's indexes (the
// dataset framework's, the advanced and the schema objects), and the
// PRIMARY KEY and UNIQUE constraints an index stands for. Each converter
// clears its destination first.
namespace rz {

// Appends the names of a list separated by ";" or "," to `list`, blanks
// around them removed. Entries stay in place even when empty (an empty key
// prefix length keeps its column's position); an empty text adds nothing.
void SplitFieldList(std::vector<std::string>& list, std::string_view text);
// The names joined with ';', the form SplitFieldList reads.
std::string JoinFieldNames(const std::vector<std::string>& names);

// Fills a schema index over fields of `field_defs`. Raises 20048 without a
// name, 20049 without fields and 20050 for a field `field_defs` lacks. A
// column is descending (case-insensitive) when listed in desc_fields
// (case_ins_fields) or when the options say so for every column; its key
// prefix is its entry in key_prefix_lengths, 20 when there is none.
void FillIndexDef(TRZIndexDef& index_def, const std::string& name, const std::string& fields,
                  const plat::TFieldDefs& field_defs, const std::string& key_prefix_lengths,
                  const std::string& case_ins_fields, const std::string& desc_fields,
                  bool temporary, plat::TIndexOptions options);
void AdvIndexDefToIndexDef(const TRZAdvIndexDef& adv_def, TRZIndexDef& index_def,
                           const plat::TFieldDefs& field_defs);
void AdvIndexDefsToEngineIndexDefs(const TRZAdvIndexDefs& adv_defs, TRZIndexDefs& index_defs,
                                   const plat::TFieldDefs& field_defs);
void EngineIndexDefsToAdvIndexDefs(const TRZIndexDefs& index_defs, TRZAdvIndexDefs& adv_defs);
// Key prefix lengths and the temporary flag have no place in the framework's
// definitions: they are dropped one way and empty (false) the other.
void AdvIndexDefsToIndexDefs(const TRZAdvIndexDefs& adv_defs, plat::TIndexDefs& index_defs);
void IndexDefsToAdvIndexDefs(const plat::TIndexDefs& index_defs, TRZAdvIndexDefs& adv_defs);

}  // namespace rz
