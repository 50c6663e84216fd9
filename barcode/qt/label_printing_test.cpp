// Label grids printed to PDF: where each copy lands, the page break, and the
// counted-up codes read back from the rendered page.

#include "barcode/qt/label_printing.h"

#include <gtest/gtest.h>

#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cmath>

#include "barcode/qt/pdf_pages.h"

namespace barcode {
namespace {

constexpr int kDpi = 600;

TEST(LabelPrintingTest, FourFortyMillimetreLabelsPerRowOfAnA4PageThenANewPage) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("labels.pdf");
  QPdfWriter writer(pdf);
  writer.setResolution(kDpi);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  plat::report::PrinterFacts facts;
  facts.dpi_x = facts.dpi_y = kDpi;
  facts.printable_width_mm = 210;
  facts.printable_height_mm = 297;

  TEan ean;
  ean.SetBarCode("200000000001");
  std::vector<QRect> rects;
  ean.OnPaint = [&](TCustomEAN*, const QRect& rect, const std::string&) { rects.push_back(rect); };
  const LabelSheet sheet;  // 40 x 20 mm labels, margins and gaps of 10 mm
  PrintBarCodeLabels(ean, sheet, 40, true, writer, facts);

  auto pixels = [](double mm) { return static_cast<int>(std::trunc(kDpi * mm / 25.4)); };
  ASSERT_EQ(rects.size(), 40u);
  for (int i = 0; i < 4; ++i) {
    const double x = 10 + 50 * i;  // 10, 60, 110, 160: the last ends at 200
    EXPECT_EQ(rects[i].left(), pixels(x)) << i;
    EXPECT_EQ(rects[i].right() + 1, pixels(x + 40)) << i;
    EXPECT_EQ(rects[i].top(), pixels(10)) << i;
  }
  EXPECT_EQ(rects[4].topLeft(), QPoint(pixels(10), pixels(40)));
  // Nine rows fit above the bottom margin (the ninth at 250 mm); copy 37
  // starts the second page at the top margin.
  EXPECT_EQ(rects[35].top(), pixels(250));
  EXPECT_EQ(rects[36].topLeft(), QPoint(pixels(10), pixels(10)));
  // The code is set back after counting up.
  EXPECT_EQ(ean.BarCode(), "2000000000015");

  const std::vector<QImage> pages = testing::RenderPdfPages(pdf, 200);
  ASSERT_EQ(pages.size(), 2u);
  if (qEnvironmentVariableIsSet("RZ_BARCODE_SHOTS")) {
    pages[0].save(QDir(qEnvironmentVariable("RZ_BARCODE_SHOTS")).filePath("labels.png"));
  }
  // Copies 37 to 40 count on from 200000000001 and carry their check digits.
  const std::vector<std::string> expected{"2000000000374", "2000000000381", "2000000000398",
                                          "2000000000404"};
  for (int i = 0; i < 4; ++i) {
    const QRectF box(10 + 50 * i, 10, 40, 20);
    EXPECT_EQ(testing::ReadSymbolAt(pages[1], box, 200, ZXing::BarcodeFormat::EAN13), expected[i]);
  }
  EXPECT_EQ(
      testing::ReadSymbolAt(pages[0], QRectF(160, 250, 40, 20), 200, ZXing::BarcodeFormat::EAN13),
      "2000000000367");
}

}  // namespace
}  // namespace barcode
