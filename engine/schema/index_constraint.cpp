/*
 * Turns a primary or unique index into the matching constraint, adding it to the caller's list,
 * which keeps ownership of the returned object.
 */
#include "engine/schema/index_constraint.h"

#include <string>

namespace rz {

TRZConstraintDef* IndexDefToConstraintDef(const TRZIndexDef& index_def,
                                          TRZConstraintDefs& constraint_defs) {
  constexpr size_t kMaxNameLength = 255;
  TRZConstraintDefUnique* constraint = nullptr;
  std::string name;
  // Tested first, so an index flagged both primary and unique becomes a PRIMARY KEY.
  if (index_def.Primary()) {
    constraint = &constraint_defs.AddPrimary();
    name = "C_PK";
  } else if (index_def.Unique()) {
    constraint = &constraint_defs.AddUnique();
    name = "C_Unique";
  } else {
    return nullptr;
  }
  constraint->SetSubject(index_def.Name(), index_def.ObjectId());
  for (int32_t c = 0; c < index_def.GetColumnCount(); ++c) {
    const std::string& field_name = index_def.GetColumn(c).field_name;
    constraint->Columns().push_back({field_name, 0});
    // A primary index over CUST_NO ends up as "C_PK$CUST_NO".
    name += "$" + field_name;
  }
  constraint->SetName(name.substr(0, kMaxNameLength));
  return constraint;
}

}  // namespace rz
