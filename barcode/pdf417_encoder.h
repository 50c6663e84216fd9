#pragma once

#include <string>
#include <vector>

#include "barcode/pdf417_options.h"

namespace barcode {

// The largest number of codewords one symbol holds, error correction included.
inline constexpr int kPDF417MaxCodewords = 928;

// Checks and compacts `text` into `codewords` (length descriptor, data,
// padding), chooses the error-correction level and settles the shape within
// 3 to 90 rows and 1 to 30 columns. `columns` and `rows` come in as asked
// (both below 1: 20 columns) and go out as used. Raises plat::Exception for a
// character the mode rejects, for data too large for one symbol and for a
// security level past psPDF417Error8.
void PreparePDF417Codewords(const std::string& text, int& columns, int& rows, int& level,
                            int& error_count, std::vector<int>& codewords, psPDF417Mode mode,
                            psPDF417ErrorCorrection security);

// Appends one module string ("1" bar, "0" space) per symbol row to `lines`;
// hands back the columns and rows used. Raises plat::Exception as
// PreparePDF417Codewords does, and ("Empty code.") for an empty text.
void EncodePDF417Rows(const std::string& text, int& columns, int& rows,
                      std::vector<std::string>& lines, bool truncated, psPDF417Mode mode,
                      psPDF417ErrorCorrection security);

// Modules per row of the symbol `text` makes with these options.
int PDF417SymbolWidth(const std::string& text, int columns, int rows, bool truncated,
                      psPDF417Mode mode, psPDF417ErrorCorrection security);

}  // namespace barcode
