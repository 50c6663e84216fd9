/*
 * Builds the rows of a PDF417 symbol as strings of modules. PreparePDF417Codewords checks and
 * compacts the text, picks the error-correction level, settles the shape and pads the data to fill
 * it. EncodePDF417Rows then appends the correction codewords and frames each row with start,
 * indicators and stop. PDF417SymbolWidth runs the same preparation, so its width matches the
 * columns really used.
 */
#include "barcode/pdf417_encoder.h"

#include <algorithm>

#include "barcode/barcode_types.h"
#include "barcode/pdf417_compaction.h"
#include "barcode/pdf417_error_correction.h"
#include "barcode/pdf417_patterns.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace barcode {
namespace {

constexpr int kPad = 900;
constexpr int kMinRows = 3;
constexpr int kMaxRows = 90;
constexpr int kMaxColumns = 30;
constexpr int kDefaultColumns = 20;

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// `count` includes the length descriptor but no padding. At 863, level 5 adds 64 codewords for 927
// in all, within the limit of 928; from 864 on, level 6 adds 128 and ChooseShape refuses the
// total.
int AutomaticLevel(int count) {
  if (count <= 40) return 2;
  if (count <= 160) return 3;
  if (count <= 320) return 4;
  if (count <= 863) return 5;
  return 6;
}

[[noreturn]] void RefuseTooLarge(int total) {
  throw plat::Exception(
      plat::Format("PDF417 data too large: %d codewords, one symbol holds at most %d",
                   {total, kPDF417MaxCodewords}));
}

bool Fits(int total, int columns, int rows) {
  // Whole rows can push the product past the limit even when the total is within it, so both are
  // tested.
  return rows <= kMaxRows && rows * columns >= total && rows * columns <= kPDF417MaxCodewords;
}

int RowsFor(int total, int columns) { return std::max(kMinRows, CeilDiv(total, columns)); }

// Settles a shape for `total` codewords, as close to the one asked for as
// the standard's limits on rows, columns and codewords allow.
void ChooseShape(int total, int& columns, int& rows) {
  if (total > kPDF417MaxCodewords) RefuseTooLarge(total);
  if (columns < 1 && rows < 1) columns = kDefaultColumns;
  if (columns > 0) {
    columns = std::min(columns, kMaxColumns);
    rows = RowsFor(total, columns);
  } else {
    rows = std::clamp(rows, kMinRows, kMaxRows);
    // For example, 117 codewords in 5 rows need 24 columns.
    columns = CeilDiv(total, rows);
    if (columns > kMaxColumns) {
      columns = kMaxColumns;
      rows = RowsFor(total, columns);
    }
  }
  // Padding to whole rows may overflow the limits: try the nearest other
  // column counts.
  for (int delta = 1; !Fits(total, columns, rows) && delta < kMaxColumns; ++delta) {
    // Narrower is tried before wider at each distance. With 901 codewords in 90 rows, 11 columns
    // make 990 cells; 10 would need 91 rows, so 12 columns by 76 rows (912) win. A match always
    // exists, since 29 columns by 32 rows hold exactly 928.
    for (int candidate : {columns - delta, columns + delta}) {
      if (candidate >= 1 && candidate <= kMaxColumns &&
          Fits(total, candidate, RowsFor(total, candidate))) {
        columns = candidate;
        break;
      }
    }
    rows = RowsFor(total, columns);
  }
  if (!Fits(total, columns, rows)) RefuseTooLarge(total);
}

}  // namespace

void PreparePDF417Codewords(const std::string& text, int& columns, int& rows, int& level,
                            int& error_count, std::vector<int>& codewords, psPDF417Mode mode,
                            psPDF417ErrorCorrection security) {
  if (security > psPDF417Error8) {
    throw plat::Exception(
        plat::Format("Unknown PDF417 security level %d", {static_cast<int32_t>(security)}));
  }
  CheckPDF417Chars(text, mode);
  // Reserves the slot of the length descriptor, so that it counts towards the level and the shape.
  codewords.assign(1, 0);
  CompactPDF417(text, mode, codewords);
  const int count = static_cast<int>(codewords.size());
  level = security == psPDF417AutoEC ? AutomaticLevel(count) : security - psPDF417Error0;
  error_count = 1 << (level + 1);
  ChooseShape(count + error_count, columns, rows);
  // The shape holds at least data plus correction, so this only ever grows the vector.
  codewords.resize(columns * rows - error_count, kPad);
  // The descriptor counts itself, data and padding, but not the correction codewords.
  codewords[0] = static_cast<int>(codewords.size());
}

void EncodePDF417Rows(const std::string& text, int& columns, int& rows,
                      std::vector<std::string>& lines, bool truncated, psPDF417Mode mode,
                      psPDF417ErrorCorrection security) {
  // A symbol of padding alone reads as nothing at all.
  if (text.empty()) throw plat::Exception(LastPaintErrorText({erEmptyCode, 0, 0}));
  int level = 0;
  int error_count = 0;
  std::vector<int> codewords;
  PreparePDF417Codewords(text, columns, rows, level, error_count, codewords, mode, security);
  // Must follow the padding and the descriptor, which the correction covers too. Together they
  // fill rows * columns exactly.
  const std::vector<int> correction = PDF417ErrorCorrection(codewords, level);
  codewords.insert(codewords.end(), correction.begin(), correction.end());

  // Row indicators: rows, columns and level spread over the three clusters.
  const int rows_part = (rows - 1) / 3;
  const int level_part = level * 3 + (rows - 1) % 3;
  const int columns_part = columns - 1;
  for (int r = 0; r < rows; ++r) {
    const int cluster = r % 3;
    // Three rows share a base, and each part stays below 30, so indicators reach 899 at most. For
    // 3 rows, 10 columns and level 2 the parts are 0, 9 and 8: left runs 0, 8, 9 and right 9, 0,
    // 8.
    const int base = (r / 3) * 30;
    const int left = base + (cluster == 0 ? rows_part : cluster == 1 ? level_part : columns_part);
    const int right = base + (cluster == 0 ? columns_part : cluster == 1 ? rows_part : level_part);
    std::string line = kPDF417Start + PDF417CodewordModules(cluster, left);
    for (int c = 0; c < columns; ++c)
      line += PDF417CodewordModules(cluster, codewords[r * columns + c]);
    // A truncated row gives up the right indicator and the stop pattern for a single bar.
    line += truncated ? "1" : PDF417CodewordModules(cluster, right) + kPDF417Stop;
    lines.push_back(std::move(line));
  }
}

int PDF417SymbolWidth(const std::string& text, int columns, int rows, bool truncated,
                      psPDF417Mode mode, psPDF417ErrorCorrection security) {
  int level = 0;
  int error_count = 0;
  std::vector<int> codewords;
  PreparePDF417Codewords(text, columns, rows, level, error_count, codewords, mode, security);
  // 69 is start 17, two indicators of 17 and stop 18; truncated, 35 is start, left indicator and
  // one bar.
  return 17 * columns + (truncated ? 35 : 69);
}

}  // namespace barcode
