#pragma once

#include <string>

#include "barcode/barcode_types.h"

namespace barcode {

// Checks `text` against the rules of `type`. On failure records why in
// `state` (erErrorInBarCode for a value past the last type) and returns
// false; on success `state.error` is erOK.
bool ValidateBarCode(TTypBarCode type, const std::string& text, PaintErrorState& state);

// Completes or corrects the check digit of the fixed-length numeric types.
void ApplyCheckDigit(TTypBarCode type, std::string& code);

// The EAN-13 text of a book (bcISBN), serial (bcISSN) or music (bcISMN) number.
std::string BooklandToEan13(const std::string& text, TTypBarCode type);

}  // namespace barcode
