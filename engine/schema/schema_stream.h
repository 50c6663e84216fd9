#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/rz_stream.h"

// Field-by-field pieces of the schema objects' stream forms; each read and
// write carries the native code of its own field.
namespace rz {

// Names are stored with a one-byte length: longer ones are cut.
constexpr int32_t kMaxStoredNameLength = 255;

template <typename T>
void WriteField(T value, plat::TStream& stream, int32_t code) {
  WriteStreamChecked(&value, sizeof value, stream, code);
}

template <typename T>
T ReadField(plat::TStream& stream, int32_t code) {
  T value{};
  ReadStreamChecked(&value, sizeof value, stream, code);
  return value;
}

inline void WriteFlag(bool value, plat::TStream& stream, int32_t code) {
  WriteField<uint8_t>(value ? 1 : 0, stream, code);
}

inline bool ReadFlag(plat::TStream& stream, int32_t code) {
  return ReadField<uint8_t>(stream, code) != 0;
}

// The name image: length byte, then the characters.
void WriteNameImage(std::string_view name, plat::TStream& stream, int32_t length_code,
                    int32_t chars_code);
std::string ReadNameImage(plat::TStream& stream, int32_t length_code, int32_t chars_code);

}  // namespace rz
