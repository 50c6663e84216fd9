#pragma once

#include <string>
#include <string_view>

#include "barcode/barcode_types.h"

namespace barcode {

// Where the painter writes the human-readable text, as module indexes: a
// group starts at the 1-based index of its first module and ends at the
// 0-based index of its last module. Zero where an encoder sets none.
struct LabelPositions {
  int l1 = 0, l2 = 0;  // first label group
  int l3 = 0, l4 = 0;  // second label group
  int l5 = 0;          // start of the supplement's labels
  int l6 = 0;          // after the main symbol (last digit of UPC-A and UPC-E)
};

// A linear symbol, one character per module: "1" bar, "2" long bar (guards,
// start and stop), "M" half bar, "0" space, " " empty room for labels or quiet
// zone, "X" empty module that starts a supplement.
struct LinearSymbol {
  std::string modules;
  LabelPositions labels;

  void Append(std::string_view more) { modules += more; }
  int Length() const { return static_cast<int>(modules.size()); }
  // Sets a group's start just before its first module is appended.
  void MarkStart(int& label) const { label = Length() + 1; }
  // Sets a group's end just after its last module is appended.
  void MarkEnd(int& label) const { label = Length() - 1; }
};

// What an encoder reads of a barcode control.
struct LinearSymbolOptions {
  TTypBarCode type = bcEan13;
  std::string code;
  bool show_labels = true;
  bool auto_check_digit = true;
};

// The module string of `options.code` in its linear symbology; empty, with
// the reason in `state`, when the code cannot be drawn (and always for PDF417).
LinearSymbol EncodeBarCode(const LinearSymbolOptions& options, PaintErrorState& state);

// A 2- or 5-digit add-on after a main symbol that ends at module `position`;
// sets `labels.l5`. Another number of digits gives only the gap, the "X" and
// the guard; a character other than a digit raises plat::Exception.
std::string EncodeSupplement(std::string_view digits, int position, LabelPositions& labels);

}  // namespace barcode
