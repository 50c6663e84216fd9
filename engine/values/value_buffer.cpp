#include "engine/values/value_buffer.h"

#include <cstring>

#include "engine/base/memory_manager.h"
#include "engine/base/rz_exception.h"
#include "platform/rtl/checked_math.h"

namespace rz {

void EngineMemoryDeleter::operator()(uint8_t* block) const noexcept {
  try {
    EngineMemoryManager().FreeAndNillMem(block);
  } catch (...) {
    // The block is released even when its guard was overwritten; a release
    // cannot report from here, and the overwrite is found by the sanitizers.
  }
}

EngineBlock NewEngineBlock(int32_t size) {
  return EngineBlock(static_cast<uint8_t*>(EngineMemoryManager().GetMem(size)));
}

int32_t TextLength(const void* text, bool wide, int32_t max_bytes) {
  const int32_t width = wide ? 2 : 1;
  const int32_t max_chars = max_bytes < 0 ? INT32_MAX : max_bytes / width;
  int32_t n = 0;
  if (wide) {
    const auto* p = static_cast<const uint8_t*>(text);
    // Read as bytes: a text inside a record need not be aligned.
    while (n < max_chars && (p[2 * n] != 0 || p[2 * n + 1] != 0)) ++n;
  } else {
    // Every key and value comparison measures its texts first: let the C
    // library scan a word at a time.
    const char* p = static_cast<const char*>(text);
    if (max_bytes < 0) return plat::CheckedCast<int32_t>(std::strlen(p));
    const void* end = std::memchr(p, 0, static_cast<size_t>(max_chars));
    n = end == nullptr ? max_chars : static_cast<int32_t>(static_cast<const char*>(end) - p);
  }
  return n;
}

TypedValueExtent TypedValueExtentOf(BaseFieldType type, const void* source, int32_t size) {
  if (IsStringBaseType(type)) {
    const int32_t length = TextLength(source, IsWideStringBaseType(type), size);
    const int32_t total = GetDataTypeSize(type, length);
    return {total - (IsWideStringBaseType(type) ? 2 : 1), total};
  }
  if (type == BaseFieldType::kBytes || type == BaseFieldType::kVarBytes) {
    if (size < 0) throw ERZException(30054, "Cannot copy data into new memory");
    const int32_t total = GetDataTypeSize(type, size);
    return {total, total};
  }
  const int32_t total = GetDataTypeSize(type, 0);
  return {total, total};
}

void CopyTypedValueInto(uint8_t* target, const void* source, const TypedValueExtent& extent) {
  // memmove: a value may be copied over the block it is read from.
  std::memmove(target, source, static_cast<size_t>(extent.payload));
  std::memset(target + extent.payload, 0, static_cast<size_t>(extent.total - extent.payload));
}

ValueBuffer CopyTypedValue(BaseFieldType type, const void* source, int32_t size) {
  const TypedValueExtent extent = TypedValueExtentOf(type, source, size);
  if (extent.total == 0) return ValueBuffer{};
  ValueBuffer out{NewEngineBlock(extent.total), extent.total};
  CopyTypedValueInto(out.data.get(), source, extent);
  return out;
}

}  // namespace rz
