#pragma once

#include <string>
#include <vector>

#include "barcode/pdf417_options.h"

namespace barcode {

// Raises plat::Exception at the first character that `mode` does not accept.
void CheckPDF417Chars(const std::string& text, psPDF417Mode mode);

// Appends the codewords of `text` compacted as `mode` says (after the check).
void CompactPDF417(const std::string& text, psPDF417Mode mode, std::vector<int>& codewords);

}  // namespace barcode
