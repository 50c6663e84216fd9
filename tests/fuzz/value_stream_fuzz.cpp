// Engine values in their stream form, one after another as a record or a
// default value stores them. A value that loads must save and load back to
// the same form.

#include <cstdint>

#include "engine/base/rz_exception.h"
#include "engine/values/rz_variant.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

void CheckRoundTrip(const rz::TRZVariant& value) {
  rz::TRZMemoryStream saved;
  value.SaveToStream(saved);
  saved.SetPosition(0);
  rz::TRZVariant reloaded;
  reloaded.LoadFromStream(saved);
  rz::TRZMemoryStream again;
  reloaded.SaveToStream(again);
  rz::fuzz::RequireSameContents(saved, again, "a loaded value saves to the same form twice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stream = rz::fuzz::StreamOf(data, size);
  try {
    while (stream->Position() < stream->GetSize()) {
      rz::TRZVariant value;
      value.LoadFromStream(*stream);
      CheckRoundTrip(value);
    }
  } catch (const rz::ERZException&) {
  }
  return 0;
}
