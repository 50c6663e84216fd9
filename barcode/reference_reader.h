#pragma once

// Test support: draws module strings as a grayscale picture and decodes it
// with the reference reader. Included by the tests only.

#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <string>
#include <vector>

namespace barcode::testing {

inline constexpr int kModulePixels = 3;
inline constexpr int kQuietModules = 10;

inline bool IsBar(char module) { return module == '1' || module == '2' || module == 'M'; }

// One line of `rows` per symbol row (a linear symbol has one), each drawn
// `row_modules` modules tall, with a quiet zone all round. Gives the decoded
// text, or with `raw_bytes` the symbol's bytes as they are (code page 874
// text is not the reader's guess of a character set).
inline std::string ReadSymbol(const std::vector<std::string>& rows, ZXing::BarcodeFormats formats,
                              int row_modules, ZXing::DecodeHints hints = {},
                              bool raw_bytes = false) {
  size_t widest = 0;
  for (const std::string& row : rows) widest = std::max(widest, row.size());
  const int width = static_cast<int>(widest + 2 * kQuietModules) * kModulePixels;
  const int row_height = row_modules * kModulePixels;
  const int height = static_cast<int>(rows.size()) * row_height + 2 * kQuietModules * kModulePixels;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 255);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t m = 0; m < rows[r].size(); ++m) {
      if (!IsBar(rows[r][m])) continue;
      for (int y = 0; y < row_height; ++y) {
        const int py = kQuietModules * kModulePixels + static_cast<int>(r) * row_height + y;
        for (int x = 0; x < kModulePixels; ++x) {
          const int px = (kQuietModules + static_cast<int>(m)) * kModulePixels + x;
          pixels[static_cast<size_t>(py) * width + px] = 0;
        }
      }
    }
  }
  hints.setFormats(formats);
  const ZXing::Result result = ZXing::ReadBarcode(
      ZXing::ImageView(pixels.data(), width, height, ZXing::ImageFormat::Lum), hints);
  if (!result.isValid()) return "<unread>";
  return raw_bytes ? std::string(result.bytes().begin(), result.bytes().end()) : result.text();
}

}  // namespace barcode::testing
