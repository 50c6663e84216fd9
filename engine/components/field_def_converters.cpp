#include "engine/components/field_def_converters.h"

#include <string>

#include "engine/base/rz_exception.h"
#include "engine/components/index_def_converters.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

constexpr size_t kMaxNameLength = 255;

// The framework's and the engine's enumerations of field types share their
// numbers, so a cast converts.
static_assert(static_cast<int>(TFieldType::ftFMTBcd) ==
              static_cast<int>(plat::TFieldType::ftFMTBcd));
static_assert(static_cast<int>(TFieldType::ftGuid) == static_cast<int>(plat::TFieldType::ftGuid));

std::string SchemaName(const std::string& name) { return name.substr(0, kMaxNameLength); }

AdvancedFieldType AdvancedTypeOf(plat::TFieldType type) {
  return FieldTypeToAdvancedFieldType(ToEngineFieldType(type));
}

plat::TFieldType FrameworkTypeOf(AdvancedFieldType type) {
  return ToFrameworkFieldType(AdvancedToFieldType(type));
}

// The BLOB compression codes the engine knows; anything else reads as none.
uint8_t KnownCompression(uint8_t algorithm) { return algorithm <= 3 ? algorithm : 0; }

void AddColumnConstraints(const TRZAdvFieldDef& def, const std::string& field_name,
                          TRZConstraintDefs& constraint_defs) {
  if (def.required) constraint_defs.AddNotNull().SetSubject(field_name, 0);
  if (!def.min_value.IsNull() || !def.max_value.IsNull()) {
    TRZConstraintDefCheck& check = constraint_defs.AddCheck();
    check.SetSubject(field_name, 0);
    check.MinValue().Assign(def.min_value, true);
    check.MaxValue().Assign(def.max_value, true);
  }
}

// The view field at table position `table_position`, or nullptr.
TRZAdvFieldDef* ViewFieldAt(const TRZFieldDefs& view_defs, TRZAdvFieldDefs& adv_defs,
                            int32_t table_position) {
  for (int32_t i = 0; i < view_defs.GetCount(); ++i) {
    if (view_defs.GetFieldDef(i).FieldNo() == table_position) return &adv_defs.GetItem(i);
  }
  return nullptr;
}

void ApplyColumnConstraint(const TRZConstraintDef& constraint, const TRZFieldDefs& view_defs,
                           const TRZFieldDefs& table_defs, TRZAdvFieldDefs& adv_defs) {
  const TRZConstraintType type = constraint.ConstraintType();
  if (type == TRZConstraintType::kPrimaryKey || type == TRZConstraintType::kUnique) return;
  if (type != TRZConstraintType::kNotNull && type != TRZConstraintType::kCheck) {
    throw ERZException(30039, "Not implemented yet");
  }
  const int32_t field_id = constraint.Subject().object_id;
  const int32_t position = table_defs.IndexOfObjectId(field_id);
  if (position < 0) {
    throw ERZException::CreateFmt(type == TRZConstraintType::kNotNull ? 30032 : 30031,
                                  "Field #%d not found", field_id);
  }
  TRZAdvFieldDef* def = ViewFieldAt(view_defs, adv_defs, position);
  if (def == nullptr) return;
  if (type == TRZConstraintType::kNotNull) {
    def->required = true;
    return;
  }
  const auto& check = static_cast<const TRZConstraintDefCheck&>(constraint);
  def->min_value.Assign(check.MinValue(), true);
  def->max_value.Assign(check.MaxValue(), true);
}

}  // namespace

TFieldType ToEngineFieldType(plat::TFieldType type) { return static_cast<TFieldType>(type); }

plat::TFieldType ToFrameworkFieldType(TFieldType type) {
  return static_cast<plat::TFieldType>(type);
}

void FieldDefsToEngineFieldDefs(const plat::TFieldDefs& field_defs, TRZFieldDefs& engine_defs) {
  engine_defs.Clear();
  for (int32_t i = 0; i < field_defs.Count(); ++i) {
    const plat::TFieldDef& source = field_defs[i];
    TRZFieldDef& def = engine_defs.AddFieldDef();
    def.SetName(SchemaName(source.Name));
    def.SetDataType(AdvancedTypeOf(source.DataType), source.Size);
  }
}

void FieldDefsToAdvFieldDefs(const plat::TFieldDefs& field_defs, TRZAdvFieldDefs& adv_defs) {
  adv_defs.Clear();
  for (int32_t i = 0; i < field_defs.Count(); ++i) {
    const plat::TFieldDef& source = field_defs[i];
    TRZAdvFieldDef& def = adv_defs.AddFieldDef();
    def.name = source.Name;
    def.data_type = AdvancedTypeOf(source.DataType);
    def.size = source.Size;
    def.required = source.Required;
  }
}

void AdvFieldDefsToFieldDefs(const TRZAdvFieldDefs& adv_defs, plat::TFieldDefs& field_defs) {
  field_defs.Clear();
  for (int32_t i = 0; i < adv_defs.GetCount(); ++i) {
    const TRZAdvFieldDef& source = adv_defs.GetItem(i);
    field_defs.Add(source.name, FrameworkTypeOf(source.data_type), source.size, source.required);
  }
}

void AdvFieldDefsToEngineDefs(const TRZAdvFieldDefs& adv_defs, TRZFieldDefs& engine_defs,
                              const TRZIndexDefs& index_defs, bool no_constraints,
                              TRZConstraintDefs& constraint_defs) {
  engine_defs.Clear();
  constraint_defs.Clear();
  for (int32_t i = 0; i < adv_defs.GetCount(); ++i) {
    const TRZAdvFieldDef& source = adv_defs.GetItem(i);
    TRZFieldDef& def = engine_defs.AddFieldDef();
    def.SetName(SchemaName(source.name));
    def.SetDataType(source.data_type, source.size);
    def.Blob() = source.blob;
    if (def.Blob().block_size <= 0) def.Blob().block_size = TRZBlobSettings().block_size;
    def.Autoinc() = source.autoinc;
    def.DefaultValue().Assign(source.default_value, true);
    if (!no_constraints) AddColumnConstraints(source, def.Name(), constraint_defs);
  }
  for (int32_t i = 0; i < index_defs.GetCount(); ++i) {
    IndexDefToConstraintDef(index_defs.GetIndexDef(i), constraint_defs);
  }
}

void EngineDefsToAdvFieldDefs(const TRZFieldDefs& view_defs, const TRZFieldDefs& table_defs,
                              const TRZConstraintDefs& constraint_defs, TRZAdvFieldDefs& adv_defs) {
  adv_defs.Clear();
  for (int32_t i = 0; i < view_defs.GetCount(); ++i) {
    const TRZFieldDef& source = view_defs.GetFieldDef(i);
    TRZAdvFieldDef& def = adv_defs.AddFieldDef();
    def.name = source.Name();
    def.object_id = source.ObjectId();
    def.data_type = source.AdvancedType();
    def.size = source.AdvancedType() == AdvancedFieldType::kGuid ? 0 : source.Size();
    def.autoinc = source.Autoinc();
    def.blob = source.Blob();
    def.blob.compression_algorithm = KnownCompression(source.Blob().compression_algorithm);
    def.default_value.Assign(source.DefaultValue(), true);
  }
  for (int32_t i = 0; i < constraint_defs.GetCount(); ++i) {
    ApplyColumnConstraint(constraint_defs.GetConstraintDef(i), view_defs, table_defs, adv_defs);
  }
}

void EngineDefsToFieldDefs(const TRZFieldDefs& engine_defs,
                           const TRZConstraintDefs& constraint_defs, plat::TFieldDefs& field_defs) {
  field_defs.Clear();
  for (int32_t i = 0; i < engine_defs.GetCount(); ++i) {
    const TRZFieldDef& source = engine_defs.GetFieldDef(i);
    const plat::TFieldType type = FrameworkTypeOf(source.AdvancedType());
    const bool sized =
        IsStringOrBytesAdvancedType(source.AdvancedType()) && type != plat::TFieldType::ftGuid;
    field_defs.Add(source.Name(), type, sized ? source.Size() : 0, false);
  }
  for (int32_t i = 0; i < constraint_defs.GetCount(); ++i) {
    const TRZConstraintDef& constraint = constraint_defs.GetConstraintDef(i);
    if (constraint.ConstraintType() != TRZConstraintType::kNotNull) continue;
    const int32_t position = engine_defs.IndexOfObjectId(constraint.Subject().object_id);
    if (position < 0) continue;
    plat::TFieldDef& def = field_defs[position];
    if (def.DataType != plat::TFieldType::ftAutoInc) def.Required = true;
  }
}

bool FieldDefsContain(const plat::TFieldDefs& field_defs, std::string_view name) {
  const std::string wanted = plat::UpperCase(name);
  for (int32_t i = 0; i < field_defs.Count(); ++i) {
    if (plat::UpperCase(field_defs[i].Name) == wanted) return true;
  }
  return false;
}

}  // namespace rz
