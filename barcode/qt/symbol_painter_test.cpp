// Fitting, scaling and the marks of a code that cannot be drawn.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "barcode/qt/barcode_painter.h"
#include "barcode/qt/symbol_geometry.h"
#include "platform/rtl/exception.h"

namespace barcode {
namespace {

class SymbolPainterTest : public ::testing::Test {
 protected:
  QImage Paint(const QRect& rect, PaintTarget target = PaintTarget::kScreen) {
    // RGB32 pixels read back fully opaque, so they compare equal to qRgb colours; the white ground
    // makes untouched pixels countable.
    QImage image(rect.width(), rect.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Painting records its outcome in ean_, which is why the tests read LastPaintError and
    // PaintedModules after this call.
    PaintBarCode(painter, rect, ean_, target);
    return image;
  }

  static int Count(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    }
    return n;
  }

  TEan ean_;
};

TEST_F(SymbolPainterTest, QuarterTurnSwapsTheSidesAndFillsTheRectangle) {
  const QRect rect(0, 0, 200, 80);
  // The centre is (100, 40), so the 80 x 200 rectangle starts at 100 - 40 = 60 and 40 - 100 = -60;
  // the turn then brings it back onto the target.
  EXPECT_EQ(FitSymbolRect(rect, 90), QRect(60, -60, 80, 200));
  EXPECT_EQ(FitSymbolRect(rect, 180), rect);
  EXPECT_EQ(SymbolTurn(rect, 90).mapRect(FitSymbolRect(rect, 90)), rect);
  EXPECT_EQ(SymbolTurn(rect, -90).mapRect(FitSymbolRect(rect, -90)), rect);

  // Turned, the bars run across the short side: a row crosses one bar or
  // space all along, a column crosses the modules.
  ean_.SetAngle(90);
  ean_.SetBounds(0, 0, 80, 200);
  const QImage image = Paint(QRect(0, 0, 80, 200));
  EXPECT_EQ(ean_.LastPaintError(), erOK);
  // The modules run along the long side, so 200 pixels of them are expected although the picture
  // is only 80 wide.
  EXPECT_EQ(ean_.PaintedModules().size(), 200u);
  const QRgb first = image.pixel(0, 100);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(image.pixel(x, 100), first) << x;
}

TEST_F(SymbolPainterTest, Ean13InThreeHundredPixelsWithAndWithoutSecurity) {
  LinearSymbol symbol;
  PaintErrorState state;
  symbol = EncodeBarCode({bcEan13, ean_.BarCode(), true, true}, state);
  ASSERT_EQ(symbol.Length(), 103);
  const LinearSymbol secure = ScaleModules(symbol, 300, true);
  // 300 / 103 gives 2 whole pixels a module, 206 in all, and a label position simply doubles.
  EXPECT_EQ(secure.Length(), 206);
  EXPECT_EQ(secure.labels.l1, 2 * symbol.labels.l1);
  EXPECT_EQ(secure.labels.l4, 2 * symbol.labels.l4);
  const LinearSymbol stretched = ScaleModules(symbol, 300, false);
  EXPECT_EQ(stretched.Length(), 300);
  // Stretched, a module takes two or three pixels: the label positions
  // land within a pixel of 300/103 times the module index.
  EXPECT_NEAR(stretched.labels.l3, symbol.labels.l3 * 300.0 / 103, 1.0);
  // At 102 pixels not even one pixel a module is left, so secure scaling gives an empty result.
  EXPECT_TRUE(ScaleModules(symbol, 102, true).modules.empty());

  ean_.SetSecurity(true);
  Paint(QRect(0, 0, 300, 80));
  EXPECT_EQ(ean_.PaintedModules().size(), 206u);
  ean_.SetSecurity(false);
  Paint(QRect(0, 0, 300, 80));
  EXPECT_EQ(ean_.PaintedModules().size(), 300u);
}

TEST_F(SymbolPainterTest, TooNarrowIsHatchedButSecurePdf417DrawsNothing) {
  // One pixel less than the 103 modules of the default code is enough to bring the hatching.
  const QImage narrow = Paint(QRect(0, 0, 102, 60));
  EXPECT_EQ(ean_.LastPaintError(), erSmallPaintBox);
  EXPECT_GT(Count(narrow, qRgb(255, 0, 0)), 0);

  ean_.SetTypBarCode(bcPDF417);
  ean_.SetSecurity(true);
  const QImage secure = Paint(QRect(0, 0, 200, 60));
  EXPECT_EQ(ean_.LastPaintError(), erOutOfSecurityBox);
  // All 12000 pixels stay white: the error is reported but leaves no mark.
  EXPECT_EQ(Count(secure, qRgb(255, 255, 255)), 200 * 60);
}

TEST_F(SymbolPainterTest, InvalidCodeIsHatchedRedExceptOnThePrinter) {
  ean_.SetBarCode("12345A");
  const QImage screen = Paint(QRect(0, 0, 239, 80));
  EXPECT_EQ(ean_.LastPaintError(), erBarcodeLengthInvalid);
  EXPECT_GT(Count(screen, qRgb(255, 0, 0)), 1000);
  // The same code painted for the printer leaves all 19120 pixels white.
  const QImage printer = Paint(QRect(0, 0, 239, 80), PaintTarget::kPrinter);
  EXPECT_EQ(Count(printer, qRgb(255, 255, 255)), 239 * 80);
}

TEST_F(SymbolPainterTest, Pdf417TooSmallShowsItsErrorText) {
  ean_.SetTypBarCode(bcPDF417);
  ean_.PDF417().SetPaintIfSmall(false);
  const QImage image = Paint(QRect(0, 0, 200, 80));
  EXPECT_EQ(ean_.LastPaintError(), erSmallPaintBox);
  int dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Gray below 128 takes in pure red (87) as well as black, so the count does not depend on
    // which of them the text uses.
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  }
  EXPECT_GT(dark, 20);       // the text is there
  EXPECT_LT(dark, 200 * 8);  // and no bars
}

TEST_F(SymbolPainterTest, Pdf417CharacterErrorPassesWithThePainterIntact) {
  ean_.SetTypBarCode(bcPDF417);
  ean_.PDF417().SetMode(psPDF417Numeric);
  ean_.SetBarCode("12A");
  QImage image(300, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  // A transform other than the identity is set first, so that one left changed or reset by the
  // exception would show.
  painter.translate(5, 5);
  EXPECT_THROW(PaintBarCode(painter, QRect(0, 0, 290, 90), ean_), plat::Exception);
  EXPECT_EQ(painter.transform(), QTransform::fromTranslate(5, 5));
}

TEST_F(SymbolPainterTest, EmptyCodePaintsNothingAndTellsNoOne) {
  int paints = 0;
  // Counts the paint callback: the first paint proves that it fires, so the count staying at 1
  // shows that the empty code skips it.
  ean_.OnPaint = [&](TCustomEAN*, const QRect&, const std::string&) { ++paints; };
  Paint(QRect(0, 0, 239, 80));
  EXPECT_EQ(paints, 1);
  ean_.SetBarCode("");
  const QImage image = Paint(QRect(0, 0, 239, 80));
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(Count(image, qRgb(255, 255, 255)), 239 * 80);
}

// A row that is dark from the left edge to the right one.
bool DarkRow(const QImage& image, int y) {
  for (int x = 0; x < image.width(); ++x) {
    if (qGray(image.pixel(x, y)) >= 128) return false;
  }
  return true;
}

TEST_F(SymbolPainterTest, BearerBarsCaptionAndHorizontalLines) {
  ean_.SetTypBarCode(bcITF);
  const QImage itf = Paint(QRect(0, 0, 300, 80));
  EXPECT_TRUE(DarkRow(itf, 0));    // top bearer bar
  EXPECT_FALSE(DarkRow(itf, 20));  // bars and spaces between

  ean_.SetTypBarCode(bcCode128);
  // Labels are off so that the plain and the captioned picture differ only by the caption.
  ean_.SetShowLabels(false);
  const QImage plain = Paint(QRect(0, 0, 300, 80));
  ean_.Caption().SetText("Shelf 12");
  ean_.Caption().SetAutoSize(false);
  const QImage captioned = Paint(QRect(0, 0, 300, 80));
  // The caption takes its room off the top of the bars.
  auto first_bar_row = [](const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
      // Two neighbouring columns are tried, since the middle one may fall on a space; the -1 for
      // no bar at all fails both checks below.
      if (qGray(image.pixel(image.width() / 2, y)) < 128 ||
          qGray(image.pixel(image.width() / 2 + 1, y)) < 128) {
        return y;
      }
    }
    return -1;
  };
  EXPECT_EQ(first_bar_row(plain), 0);
  EXPECT_GT(first_bar_row(captioned), 10);

  ean_.Caption().SetVisible(false);
  ean_.HorzLines().SetLinesCount(3);
  ean_.HorzLines().SetPen(QPen(Qt::blue, 1));
  const QImage lined = Paint(QRect(0, 0, 300, 80));
  // Three lines split the 80 rows into four equal parts, so they lie 80 / 4 = 20 rows apart.
  for (int y : {20, 40, 60}) EXPECT_EQ(lined.pixel(150, y), qRgb(0, 0, 255)) << y;
}

}  // namespace
}  // namespace barcode
