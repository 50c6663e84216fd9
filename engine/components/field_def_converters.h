#pragma once

#include <string_view>

#include "engine/components/adv_field_defs.h"
#include "engine/schema/constraint_def.h"
#include "engine/schema/field_def.h"
#include "engine/schema/index_def.h"
#include "platform/data/field_defs.h"

// Converters between the three descriptions of a table's columns: the
// dataset framework's field definitions, the advanced definitions and the
// schema objects the storage engine keeps. Each clears its destination
// first. Names are cut to 255 characters on the way into the schema
// objects. Types without a row in the type table raise 30289 (framework
// type) or 30007 (engine type).
namespace rz {

// Framework type <-> engine spelling of the same type (both by the
// framework's numbers).
TFieldType ToEngineFieldType(plat::TFieldType type);
plat::TFieldType ToFrameworkFieldType(TFieldType type);

// Name, type and size of each framework definition.
void FieldDefsToEngineFieldDefs(const plat::TFieldDefs& field_defs, TRZFieldDefs& engine_defs);
// Name, type, size and required flag of each framework definition.
void FieldDefsToAdvFieldDefs(const plat::TFieldDefs& field_defs, TRZAdvFieldDefs& adv_defs);
void AdvFieldDefsToFieldDefs(const TRZAdvFieldDefs& adv_defs, plat::TFieldDefs& field_defs);

// The schema fields of the advanced definitions (a BLOB block size of 0 or
// less becomes 102400) and, unless no_constraints, their NOT NULL and CHECK
// constraints; then the PRIMARY KEY and UNIQUE constraints of index_defs.
void AdvFieldDefsToEngineDefs(const TRZAdvFieldDefs& adv_defs, TRZFieldDefs& engine_defs,
                              const TRZIndexDefs& index_defs, bool no_constraints,
                              TRZConstraintDefs& constraint_defs);

// The advanced definitions of the visible fields `view_defs` of a table
// whose fields are `table_defs`, with required flags and bounds from the
// NOT NULL and CHECK constraints. A constraint on a field ID the table does
// not have raises 30032 (NOT NULL) or 30031 (CHECK); a constraint of a kind
// other than those and PRIMARY KEY and UNIQUE raises 30039.
void EngineDefsToAdvFieldDefs(const TRZFieldDefs& view_defs, const TRZFieldDefs& table_defs,
                              const TRZConstraintDefs& constraint_defs, TRZAdvFieldDefs& adv_defs);

// The framework definitions of the schema fields: sizes only for text and
// bytes, required from the NOT NULL constraints (never for autoincrement
// fields, which the engine fills itself).
void EngineDefsToFieldDefs(const TRZFieldDefs& engine_defs,
                           const TRZConstraintDefs& constraint_defs, plat::TFieldDefs& field_defs);

// Whether a framework definition has the name (compared after the locale's
// upper-casing).
bool FieldDefsContain(const plat::TFieldDefs& field_defs, std::string_view name);

}  // namespace rz
