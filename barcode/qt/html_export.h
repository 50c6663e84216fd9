#pragma once

#include <string>

#include "barcode/qt/ean_control.h"

namespace barcode {

// The picture kinds of the type list, by number.
enum class HtmlPictureKind : uint8_t { kBmp, kWmf, kEmf, kJpg, kGif };

// Writes an HTML page listing every barcode type with its facts and a
// picture of its example (with " 12" and " 12345" added where the type takes
// a supplement) beside the page, in a folder created when missing. Raises
// plat::Exception when a file cannot be written.
void ExportBarCodeTypesToHtml(TCustomEAN& control, const std::string& file_name,
                              HtmlPictureKind kind);

}  // namespace barcode
