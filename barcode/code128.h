#pragma once

#include <string>
#include <vector>

#include "barcode/linear_encoder.h"

namespace barcode {

// Symbol values of Code 128 (start value first, no check), switching code
// sets as the text asks; `ean128` puts FNC1 after the start.
std::vector<int> Code128Values(const std::string& text, bool ean128);

// The check value (0 to 102) of a non-empty value list that starts with its
// start value, for lists of any length.
int Code128Check(const std::vector<int>& values);

void EncodeCode128(const std::string& text, bool ean128, LinearSymbol& symbol);

}  // namespace barcode
