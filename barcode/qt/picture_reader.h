#pragma once

// Test support: reads the symbol in a picture with the reference reader.

#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <string>

namespace barcode::testing {

inline std::string ReadPicture(const QImage& picture, ZXing::BarcodeFormat format,
                               ZXing::DecodeHints hints = {}) {
  const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
  hints.setFormats(format);
  const ZXing::Result result =
      ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                          ZXing::ImageFormat::Lum, gray.bytesPerLine()),
                         hints);
  return result.isValid() ? result.text() : "<unread>";
}

}  // namespace barcode::testing
