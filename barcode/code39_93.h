#pragma once

#include <string>
#include <string_view>

#include "barcode/linear_encoder.h"

namespace barcode {

// The full-ASCII form of a text: each character as itself or as a shift
// character ("$", "%", "/", "+") and a letter. Full ASCII covers the codes 0
// to 127 only; a byte above them has no form and is left out, so callers
// refuse such bytes first.
std::string FullAsciiText(std::string_view text);

// Code 39 of characters from its 43-character set.
void EncodeCode39(std::string_view text, LinearSymbol& symbol);

// Code 93 of characters from its set (the last four standing for the shift
// characters); the C check only when `c_check`, the K check always.
void EncodeCode93(std::string_view text, bool c_check, LinearSymbol& symbol);

// Code 93 of any printable text through its full-ASCII shifts, with both checks.
void EncodeCode93Full(std::string_view text, LinearSymbol& symbol);

}  // namespace barcode
