#pragma once

// The text-format decoder targets: the input is text to decode. A format
// either refuses it (EStringFormat) or gives bytes that encode to a text it
// decodes back to the same bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/crypto/text_formats.h"
#include "tests/fuzz/fuzz_input.h"

namespace rz::fuzz {

template <class Format>
int DecodeText(const uint8_t* data, size_t size) {
  const Format format;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  format.IsValidInput(text, true);
  try {
    const std::string bytes = format.TextToBinary(text);
    const std::string encoded = format.BinaryToText(bytes);
    Require(format.TextToBinary(encoded) == bytes, "decoded bytes survive encoding");
  } catch (const EStringFormat&) {
  }
  return 0;
}

}  // namespace rz::fuzz
