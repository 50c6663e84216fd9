#pragma once

#include <string>

#include "barcode/linear_encoder.h"

namespace barcode {

// The EAN and UPC layouts. Each expects its digits in place: the check digit
// included, a supplement after one blank.
void EncodeEan8(const std::string& code, LinearSymbol& symbol);
void EncodeEan13(const std::string& code, bool show_labels, LinearSymbol& symbol);
void EncodeUpcA(const std::string& code, bool show_labels, LinearSymbol& symbol);
void EncodeUpcE(const std::string& code, TTypBarCode type, bool show_labels, LinearSymbol& symbol);

}  // namespace barcode
