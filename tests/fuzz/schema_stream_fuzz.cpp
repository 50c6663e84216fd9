// A table's definitions in their stream form, in the order a table's
// metadata keeps them: fields (with the record layout they give), indexes,
// constraints. Definitions that load must save and load back to the same
// form.

#include <cstdint>

#include "engine/base/rz_exception.h"
#include "engine/schema/constraint_def.h"
#include "engine/schema/field_def.h"
#include "engine/schema/index_def.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

struct TableDefs {
  rz::TRZFieldDefs fields;
  rz::TRZIndexDefs indexes;
  rz::TRZConstraintDefs constraints;

  void Load(plat::TStream& stream) {
    fields.LoadFromStream(stream);
    fields.CalcOffsets();
    fields.GetMemoryRecordSize();
    fields.GetStoredRecordSize();
    indexes.LoadFromStream(stream);
    constraints.LoadFromStream(stream);
  }
  void Save(rz::TRZMemoryStream& stream) const {
    fields.SaveToStream(stream);
    indexes.SaveToStream(stream);
    constraints.SaveToStream(stream);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stream = rz::fuzz::StreamOf(data, size);
  try {
    TableDefs loaded;
    loaded.Load(*stream);
    rz::TRZMemoryStream saved;
    loaded.Save(saved);
    saved.SetPosition(0);
    TableDefs reloaded;
    reloaded.Load(saved);
    rz::TRZMemoryStream again;
    reloaded.Save(again);
    rz::fuzz::RequireSameContents(saved, again, "loaded definitions save to the same form twice");
  } catch (const rz::ERZException&) {
  }
  return 0;
}
