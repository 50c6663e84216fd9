#pragma once

#include "engine/schema/constraint_def.h"
#include "engine/schema/index_def.h"

namespace rz {

// Adds the constraint a primary (PRIMARY KEY) or unique (UNIQUE) index
// stands for and returns it; nullptr, adding nothing, for any other index.
// Its name is "C_PK" or "C_Unique" followed by "$" and each column's field
// name, cut to 255 characters; its subject is the index; its columns name
// the index's fields with field ID 0, left for the table layer to resolve.
TRZConstraintDef* IndexDefToConstraintDef(const TRZIndexDef& index_def,
                                          TRZConstraintDefs& constraint_defs);

}  // namespace rz
