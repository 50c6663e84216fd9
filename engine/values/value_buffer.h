#pragma once

#include <cstdint>
#include <memory>

#include "engine/values/data_types.h"

namespace rz {

// Gives a block back to EngineMemoryManager.
struct EngineMemoryDeleter {
  void operator()(uint8_t* block) const noexcept;
};
using EngineBlock = std::unique_ptr<uint8_t, EngineMemoryDeleter>;

// A new block of size bytes from EngineMemoryManager, contents undefined.
EngineBlock NewEngineBlock(int32_t size);

// One typed value's bytes in an engine block of its own.
struct ValueBuffer {
  EngineBlock data;
  int32_t size = 0;
};

// Copies one value of the given type into a new block. Text is read up to its
// zero terminator (never past size bytes when size >= 0) and copied with the
// terminator; BYTES and VARBYTES take exactly size bytes, which they must be
// given; every other type takes GetDataTypeSize(type, 0) bytes. Raises 30050
// for an unknown type and 30054 when the bytes cannot be copied.
ValueBuffer CopyTypedValue(BaseFieldType type, const void* source, int32_t size = -1);

// What CopyTypedValue copies: the source bytes it takes (payload) and the
// bytes it gives (total: a text's terminator added). Raises as it does.
struct TypedValueExtent {
  int32_t payload;
  int32_t total;
};
TypedValueExtent TypedValueExtentOf(BaseFieldType type, const void* source, int32_t size);
// CopyTypedValue's copy into target, which has extent.total bytes.
void CopyTypedValueInto(uint8_t* target, const void* source, const TypedValueExtent& extent);

// The length in characters of zero-terminated text of the given width,
// looking at no more than max_bytes bytes when max_bytes >= 0.
int32_t TextLength(const void* text, bool wide, int32_t max_bytes);

}  // namespace rz
