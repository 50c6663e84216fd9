#pragma once

#include <string>
#include <string_view>

#include "barcode/linear_encoder.h"

namespace barcode {

// Interleaved 2 of 5 with its quiet zones; an unpaired last digit is dropped.
void EncodeInterleaved25(std::string_view digits, LinearSymbol& symbol);

// A shipping code: its 14-digit main symbol and, from character 16, an
// interleaved add-on.
void EncodeUpcShipping(const std::string& code, LinearSymbol& symbol);

// The one-digit-at-a-time 2 of 5 variants (Datalogic, Matrix, Industrial,
// IATA, Inverted, Coop).
void EncodeTwoOfFive(TTypBarCode type, std::string_view digits, LinearSymbol& symbol);

}  // namespace barcode
