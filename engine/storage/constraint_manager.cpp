/*
 * Keeps the constraint definitions of a table and checks records against them. Definitions refer
 * to fields and indexes by name; resolving them fills in the object IDs, and the checks and the
 * removal by index work with those IDs only, so resolving has to come first. Primary key and
 * unique constraints belong to an index: they are added and dropped with it, and duplicates are
 * searched through it. Not-null and check constraints need nothing but the record.
 */
#include <optional>
#include <string>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/schema/index_constraint.h"
#include "engine/storage/btree/record_index.h"
#include "engine/storage/database_data.h"
#include "engine/storage/table_data.h"
#include "engine/storage/table_managers.h"
#include "engine/values/value_compare.h"

namespace rz {
namespace {

using Type = TRZConstraintType;

// A field found by its object ID; raises code (with the ID) when none has it.
const TRZFieldDef& FieldById(const TRZFieldDefs& fields, int32_t field_id, int32_t code) {
  const TRZFieldDef* field = fields.FindByObjectId(field_id);
  if (field == nullptr) throw ERZException::CreateFmt(code, "Field #%d not found", field_id);
  return *field;
}

// Refers to the bytes inside the record instead of copying them, so the record must outlive the
// result. A set bit at the front of the record means NULL; its number is the field's position in
// the definition list, not its object ID.
ValueRef FieldValue(const TRZFieldDefs& fields, const TRZFieldDef& field, const uint8_t* record) {
  return {record + field.MemoryOffset(), field.BaseType(),
          TestBufferBit(fields.IndexOfObjectId(field.ObjectId()), record), field.MemorySize()};
}

// Always marked as not null, so a caller has to test the bound with IsNull() first.
ValueRef BoundValue(const TRZVariant& bound) {
  return {bound.Data(), bound.DataType(), false, bound.Size()};
}

}  // namespace

void TRZBaseConstraintManager::LoadConstraintDefsFromStream(plat::TStream& stream) {
  constraint_defs_.LoadFromStream(stream);
}

void TRZBaseConstraintManager::SaveConstraintDefsToStream(plat::TStream& stream) const {
  constraint_defs_.SaveToStream(stream);
}

// Turns the names in a constraint into object IDs. The subject is a field for not-null and check
// constraints and an index for the other two, which also carry a list of columns. An unknown name
// raises a code that depends on the constraint type. If a column is not found, the subject and the
// columns before it have already been set.
void TRZBaseConstraintManager::ResolveConstraint(TRZConstraintDef& constraint) {
  const TRZFieldDefs& fields = table_.FieldManager().FieldDefs();
  auto field_id = [&](const std::string& name, int32_t code) {
    const TRZFieldDef* field = fields.FindFieldDef(name);
    if (field == nullptr) throw ERZException::CreateFmt(code, "Field '%s' not found", name);
    return field->ObjectId();
  };
  if (constraint.ConstraintType() == Type::kNotNull ||
      constraint.ConstraintType() == Type::kCheck) {
    // A copy, because SetSubject() replaces the subject this name is read from.
    const std::string name = constraint.Subject().name;
    constraint.SetSubject(name, field_id(name, 30027));
    return;
  }
  const bool primary = constraint.ConstraintType() == Type::kPrimaryKey;
  const std::string index_name = constraint.Subject().name;
  const TRZIndexDef* index = table_.IndexManager().IndexDefs().FindIndexDef(index_name);
  if (index == nullptr) {
    throw ERZException::CreateFmt(primary ? 30325 : 30326, "Index '%s' not found", index_name);
  }
  constraint.SetSubject(index_name, index->ObjectId());
  // Only primary key and unique constraints get this far, which is what makes the cast valid.
  for (TRZObjectRef& column : static_cast<TRZConstraintDefUnique&>(constraint).Columns()) {
    column.object_id = field_id(column.name, primary ? 30331 : 30332);
  }
}

void TRZBaseConstraintManager::ResolveAllConstraints() {
  for (int32_t i = 0; i < constraint_defs_.GetCount(); ++i) {
    ResolveConstraint(constraint_defs_.GetConstraintDef(i));
  }
}

// The exception is recognised by its address, so a constraint does not collide with itself.
bool TRZBaseConstraintManager::NameTaken(const std::string& name,
                                         const TRZConstraintDef& except) const {
  const int32_t found = constraint_defs_.IndexOfName(name);
  return found >= 0 && &constraint_defs_.GetConstraintDef(found) != &except;
}

// Names only the constraints that have none. Each name is set before the next constraint is looked
// at, so two constraints with the same base name in one run still end up different.
void TRZBaseConstraintManager::GenerateConstraintNames() {
  for (int32_t i = 0; i < constraint_defs_.GetCount(); ++i) {
    TRZConstraintDef& constraint = constraint_defs_.GetConstraintDef(i);
    if (!constraint.Name().empty()) continue;
    const std::string base = ColumnConstraintName(constraint, table_.TableName());
    if (base.empty()) throw ERZException(30038, "Not implemented yet");
    std::string name = base;
    // A number from 0 to 65534 is added to the base, not to the previous attempt, so a name gets
    // one suffix however many tries it takes. The generator is seeded at the first collision and
    // then kept.
    while (NameTaken(name, constraint)) {
      if (!random_) random_.emplace(std::random_device{}());
      name = base + std::to_string(std::uniform_int_distribution<int32_t>(0, 65534)(*random_));
    }
    constraint.SetName(name);
  }
}

// Does nothing for an index that yields no constraint. The index definition must already be in the
// table's list, because resolving looks it up there by name.
void TRZBaseConstraintManager::AddUniqueConstraintForIndex(const TRZIndexDef& def) {
  TRZConstraintDef* constraint = IndexDefToConstraintDef(def, constraint_defs_);
  if (constraint == nullptr) return;
  constraint->SetObjectId(table_.Database().GetNextObjectId());
  try {
    ResolveConstraint(*constraint);
  } catch (...) {
    // The new constraint is the last in the list. Taking it out again keeps a half-resolved
    // definition from staying behind when the error is passed on.
    constraint_defs_.Delete(constraint_defs_.GetCount() - 1);
    throw;
  }
}

void TRZBaseConstraintManager::DropConstraintsOfIndex(int32_t index_id) {
  for (int32_t i = 0; i < constraint_defs_.GetCount(); ++i) {
    const TRZConstraintDef& constraint = constraint_defs_.GetConstraintDef(i);
    const Type type = constraint.ConstraintType();
    // The type is tested as well as the ID, because the subject of the other constraint types is a
    // field. Deleting ends the loop at once: the reference is no longer valid and the later
    // positions have shifted.
    if ((type == Type::kPrimaryKey || type == Type::kUnique) &&
        constraint.Subject().object_id == index_id) {
      constraint_defs_.Delete(i);
      return;
    }
  }
}

// Inverts the answer of the index, which says whether the key is allowed. An insert needs only the
// new record; an update passes the old one too, so that the index can judge the change of key. An
// empty table cannot hold a duplicate and is answered without opening the index.
bool TRZBaseConstraintManager::KeyExistsForConstraint(int32_t session_id,
                                                      const TRZConstraintDef& constraint,
                                                      const uint8_t* record, bool is_insert,
                                                      const uint8_t* old_record) {
  if (table_.RecordManager()->RecordCount() == 0) return false;
  TRZIndex& index = table_.IndexManager().GetIndex(constraint.Subject().object_id);
  return is_insert ? !index.CanInsertKey(session_id, record)
                   : !index.CheckUniqueKeyChange(session_id, old_record, record);
}

// Tests the constraints in list order and stops at the first violation, which is thrown when raise
// is set and otherwise returned as false. A field ID that cannot be found throws in either case,
// since it concerns the definition and not the record.
bool TRZBaseConstraintManager::CheckConstraints(int32_t session_id, const uint8_t* record,
                                                bool raise, bool is_insert,
                                                const uint8_t* old_record) {
  const TRZFieldDefs& fields = table_.FieldManager().FieldDefs();
  for (int32_t i = 0; i < constraint_defs_.GetCount(); ++i) {
    const TRZConstraintDef& constraint = constraint_defs_.GetConstraintDef(i);
    const std::string& name = constraint.Name();
    std::optional<ERZException> violation;
    switch (constraint.ConstraintType()) {
      case Type::kPrimaryKey:
      case Type::kUnique: {
        const bool primary = constraint.ConstraintType() == Type::kPrimaryKey;
        if (primary) {
          // The null test fails only when all key columns are null: (NULL, 5) passes on to the
          // duplicate search, (NULL, NULL) does not. The names are gathered in the same loop for
          // the message, as in "A,B".
          bool all_null = true;
          std::string names;
          for (const TRZObjectRef& column :
               static_cast<const TRZConstraintDefUnique&>(constraint).Columns()) {
            const TRZFieldDef& field = FieldById(fields, column.object_id, 30329);
            all_null = all_null && FieldValue(fields, field, record).is_null;
            names += (names.empty() ? "" : ",") + field.Name();
          }
          if (all_null) {
            violation = ERZException::CreateFmt(
                30330, "Constraint '%s' violated. Value in field '%s' cannot be null", name, names);
            // Leaves the switch, so no duplicate is searched for a key already rejected.
            break;
          }
        }
        if (KeyExistsForConstraint(session_id, constraint, record, is_insert, old_record)) {
          violation =
              primary ? ERZException::CreateFmt(
                            30319, "Primary Key constraint '%s' violated. Duplicate found.", name)
                      : ERZException::CreateFmt(
                            30320, "Constraint unique '%s' violated. Duplicate found.", name);
        }
        break;
      }
      case Type::kNotNull: {
        const TRZFieldDef& field = FieldById(fields, constraint.Subject().object_id, 30024);
        if (FieldValue(fields, field, record).is_null) {
          violation = ERZException::CreateFmt(
              30026, "Constraint '%s' violated. Value in field '%s' cannot be null", name,
              field.Name());
        }
        break;
      }
      case Type::kCheck: {
        const TRZFieldDef& field = FieldById(fields, constraint.Subject().object_id, 30028);
        const ValueRef value = FieldValue(fields, field, record);
        // NULL satisfies a check constraint; refusing it is left to a not-null constraint.
        if (value.is_null) break;
        const auto& check = static_cast<const TRZConstraintDefCheck&>(constraint);
        // The bound is the left operand, so a positive result means the value lies below the
        // minimum: with a minimum of 10, 7 is refused and 10 itself passes. A null bound leaves
        // that side open.
        if (!check.MinValue().IsNull() &&
            CompareValues(BoundValue(check.MinValue()), value, -1, false) > 0) {
          violation = ERZException::CreateFmt(
              30029, "Constraint '%s' violated. Value in field '%s' cannot be lower than '%s'",
              name, field.Name(), check.MinValue().GetAsString());
        } else if (!check.MaxValue().IsNull() &&
                   CompareValues(BoundValue(check.MaxValue()), value, -1, false) < 0) {
          violation = ERZException::CreateFmt(
              30030, "Constraint '%s' violated. Value in field '%s' cannot be greater than '%s'",
              name, field.Name(), check.MaxValue().GetAsString());
        }
        break;
      }
    }
    // The violation is only stored in the switch, so the choice between throwing and returning
    // false is made here once for all types.
    if (!violation) continue;
    if (raise) throw *violation;
    return false;
  }
  return true;
}

}  // namespace rz
