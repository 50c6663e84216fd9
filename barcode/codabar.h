#pragma once

#include <string_view>

#include "barcode/linear_encoder.h"

namespace barcode {

// "A" to "D": the characters that start and stop a Codabar symbol.
bool IsCodabarStartStop(char c);

// True when `text` has a start and stop character at both ends (and so at
// least two characters).
bool CarriesCodabarStartStop(std::string_view text);

// Codabar between the text's own start and stop characters when it carries
// them, else between "A" and "A"; with a check character before the stop
// when `check` is set. Expects a validated text: A to D at both ends or
// nowhere.
void EncodeCodabar(std::string_view text, bool check, LinearSymbol& symbol);

// Codabar whose text carries its own start and stop characters; a blank
// leaves a gap.
void EncodeAbcCodabar(std::string_view text, LinearSymbol& symbol);

}  // namespace barcode
