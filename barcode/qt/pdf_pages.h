#pragma once

// Test support: the pages of a PDF as pictures (poppler's pdftoppm) and the
// symbols on them, read by the reference reader.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <string>
#include <vector>

#include "barcode/qt/picture_reader.h"

namespace barcode::testing {

inline std::vector<QImage> RenderPdfPages(const QString& pdf, int dpi) {
  const QString prefix = pdf + QStringLiteral("-page");
  QProcess process;
  process.start("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", pdf, prefix});
  EXPECT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  QFileInfo info(prefix);
  std::vector<QImage> pages;
  for (const QString& name :
       info.dir().entryList({info.fileName() + "-*.png"}, QDir::Files, QDir::Name)) {
    pages.emplace_back(info.dir().filePath(name));
  }
  return pages;
}

// The symbol inside `box_mm` (millimetres from the page's corner) of a page
// rendered at `dpi`, read with a little of the white round it.
inline std::string ReadSymbolAt(const QImage& page, const QRectF& box_mm, int dpi,
                                ZXing::BarcodeFormat format) {
  constexpr double kQuietMm = 2;
  const double scale = dpi / 25.4;
  const QRectF area = box_mm.adjusted(-kQuietMm, -kQuietMm, kQuietMm, kQuietMm);
  const QRect pixels(
      QPoint(static_cast<int>(area.left() * scale), static_cast<int>(area.top() * scale)),
      QPoint(static_cast<int>(area.right() * scale), static_cast<int>(area.bottom() * scale)));
  return ReadPicture(page.copy(pixels), format);
}

}  // namespace barcode::testing
