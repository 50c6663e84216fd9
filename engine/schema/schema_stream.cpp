/*
 * Writes and reads names as a length byte followed by that many characters, with a separate error
 * code for each part.
 */
#include "engine/schema/schema_stream.h"

#include <algorithm>

namespace rz {

void WriteNameImage(std::string_view name, plat::TStream& stream, int32_t length_code,
                    int32_t chars_code) {
  // Cut before the cast: a length of 300 must become 255, not wrap to 44.
  const auto length = static_cast<uint8_t>(std::min<size_t>(name.size(), kMaxStoredNameLength));
  WriteField(length, stream, length_code);
  WriteStreamChecked(name.data(), length, stream, chars_code);
}

std::string ReadNameImage(plat::TStream& stream, int32_t length_code, int32_t chars_code) {
  std::string name(ReadField<uint8_t>(stream, length_code), '\0');
  ReadStreamChecked(name.data(), static_cast<int32_t>(name.size()), stream, chars_code);
  return name;
}

}  // namespace rz
