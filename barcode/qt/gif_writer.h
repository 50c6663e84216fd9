#pragma once

#include <QImage>
#include <string>

namespace barcode {

// Writes `image` to `path` as a GIF of at most 256 colours (a symbol has a
// handful; anti-aliased label edges take the nearest). Raises
// plat::Exception when the file cannot be written.
void WriteGif(const QImage& image, const std::string& path);

}  // namespace barcode
