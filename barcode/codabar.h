#pragma once

#include <string_view>

#include "barcode/linear_encoder.h"

namespace barcode {

// Codabar between fixed "A" start and stop characters, with a check
// character when `check` is set.
void EncodeCodabar(std::string_view text, bool check, LinearSymbol& symbol);

// Codabar whose text carries its own start and stop characters; a blank
// leaves a gap.
void EncodeAbcCodabar(std::string_view text, LinearSymbol& symbol);

}  // namespace barcode
