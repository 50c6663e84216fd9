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

ValueBuffer CopyTypedValue(BaseFieldType type, const void* source, int32_t size) {
  int32_t payload;
  int32_t total;
  if (IsStringBaseType(type)) {
    int32_t length = TextLength(source, IsWideStringBaseType(type), size);
    total = GetDataTypeSize(type, length);
    payload = total - (IsWideStringBaseType(type) ? 2 : 1);
  } else if (type == BaseFieldType::kBytes || type == BaseFieldType::kVarBytes) {
    if (size < 0) throw ERZException(30054, "Cannot copy data into new memory");
    total = payload = GetDataTypeSize(type, size);
  } else {
    total = payload = GetDataTypeSize(type, 0);
  }
  if (total == 0) return ValueBuffer{};
  ValueBuffer out{NewEngineBlock(total), total};
  std::memcpy(out.data.get(), source, payload);
  std::memset(out.data.get() + payload, 0, total - payload);
  return out;
}

}  // namespace rz
