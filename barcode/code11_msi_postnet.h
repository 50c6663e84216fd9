#pragma once

#include <string>
#include <string_view>

#include "barcode/linear_encoder.h"

namespace barcode {

// The text with the check digits MSI appends: one, and a second when the
// code then has 14 characters.
std::string MsiWithChecks(std::string_view text);

// The text with Code 11's C and K check characters.
std::string Code11WithChecks(std::string_view text);

void EncodeCode11(std::string_view text, LinearSymbol& symbol);
void EncodeMsi(std::string_view text, LinearSymbol& symbol);
void EncodePostNet(std::string_view digits, bool check, LinearSymbol& symbol);

}  // namespace barcode
