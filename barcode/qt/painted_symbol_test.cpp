// Symbols painted into pictures, read back by a real reader where it knows
// the type, and checked module by module along their middle line for all.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "barcode/linear_encoder.h"
#include "barcode/pdf417_encoder.h"
#include "barcode/qt/barcode_painter.h"
#include "barcode/qt/picture_reader.h"

namespace barcode {
namespace {

using ZXing::BarcodeFormat;

// A symbol's middle line and its rectangle are both worked out from these two constants; the
// margin goes on all four sides of the picture.
constexpr int kMargin = 30;  // white room round the symbol for the reader
// A whole number, so that a symbol's width divides evenly among its modules: 95 modules take 285
// pixels.
constexpr int kPixelsPerModule = 3;

struct PaintedCase {
  TTypBarCode type;
  BarcodeFormat format;  // None where the reader lacks the type
  std::string expected;
};

// Paints one symbol in the constructor and keeps both the picture and the control. Read and
// MiddleLine work on the picture's pixels, PaintedBars on the modules the control kept from
// painting, so comparing the last two shows whether the drawing matches what was meant to be
// drawn.
class PaintedSymbol {
 public:
  PaintedSymbol(TTypBarCode type, int angle) {
    ean_.SetTypBarCode(type);
    ean_.SetSecurity(true);
    ean_.SetAngle(angle);
    // Fitted to three pixels a module, the labels would grow taller than the bars.
    ean_.SetFontAutoSize(false);
    const bool sideways = angle % 180 != 0;
    width_ = kPixelsPerModule * Modules();
    height_ = type == bcPDF417 ? 240 : 120;
    // With 95 modules, 285 by 120 pixels upright become 120 by 285 at a quarter turn, in a picture
    // of 180 by 345.
    rect_ = sideways ? QRect(kMargin, kMargin, height_, width_)
                     : QRect(kMargin, kMargin, width_, height_);
    image_ = QImage(rect_.width() + 2 * kMargin, rect_.height() + 2 * kMargin,
                    QImage::Format_Grayscale8);
    image_.fill(Qt::white);
    QPainter painter(&image_);
    PaintBarCode(painter, rect_, ean_);
  }

  int Modules() {
    if (ean_.TypBarCode() == bcPDF417) {
      int columns = ean_.PDF417().Cols(), rows = 0;
      std::vector<std::string> lines;
      // Truncation is passed as false whatever the control's option says, and the first row's
      // length stands for the whole symbol, so the encoder must give at least one row.
      EncodePDF417Rows(ean_.BarCode(), columns, rows, lines, false, ean_.PDF417().Mode(),
                       ean_.PDF417().SecurityLevel());
      return static_cast<int>(lines.front().size());
    }
    PaintErrorState state;
    return EncodeBarCode({ean_.TypBarCode(), ean_.BarCode(), true, true}, state).Length();
  }

  std::string Read(BarcodeFormat format) const {
    ZXing::DecodeHints hints;
    hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read);
    // Extended mode turns shift pairs into full ASCII; a plain Code 39 symbol is to be read
    // literally, so the mode is on for the full type only.
    hints.setTryCode39ExtendedMode(ean_.TypBarCode() == bcCode39Full);
    // The Codabar case expects its start and stop letters, `A` at both ends, in the text.
    hints.setReturnCodabarStartEnd(true);
    return testing::ReadPicture(image_, format, hints);
  }

  // Bar ("1") or space ("0") of every pixel along the symbol's middle line,
  // read in the direction the modules run.
  std::string MiddleLine() const {
    std::string line;
    const bool sideways = rect_.width() != width_;
    const int cx = (2 * rect_.left() + rect_.width()) / 2;
    const int cy = (2 * rect_.top() + rect_.height()) / 2;
    for (int i = 0; i < width_; ++i) {
      // Turned a quarter about the centre, pixel column x of the unturned
      // symbol becomes the row cy - (x - cx) - 1: the modules run upward.
      const int x = cx - width_ / 2 + i;
      // Turned, a symbol 300 pixels long from top 30 has cy = 180, so i = 0 reads row 329 at the
      // bottom and i = 299 reads row 30 at the top.
      const QPoint at = sideways ? QPoint(cx, cy - (x - cx) - 1) : QPoint(rect_.left() + i, cy);
      line += qGray(image_.pixel(at)) < 128 ? '1' : '0';
    }
    return line;
  }

  std::string PaintedBars() const {
    std::string bars;
    // One character stands for one pixel here, so PaintedModules must already be scaled for the
    // two strings to compare equal. The four listed codes count as bars, all others as spaces.
    for (char m : ean_.PaintedModules()) {
      bars += m == '1' || m == '2' || m == '3' || m == 'M' ? '1' : '0';
    }
    return bars;
  }

  TEan& Ean() { return ean_; }

 private:
  TEan ean_;
  int width_ = 0;
  int height_ = 0;
  QRect rect_;
  QImage image_;
};

class PaintedSymbolTest : public ::testing::TestWithParam<PaintedCase> {};

// No code is set, so each expected text is the one the control carries for its type. Each angle
// gets a fresh symbol, and the non-fatal checks let the second angle run after a failure at the
// first.
TEST_P(PaintedSymbolTest, ReadsBackAtNoughtAndNinetyDegrees) {
  const PaintedCase& c = GetParam();
  for (int angle : {0, 90}) {
    PaintedSymbol symbol(c.type, angle);
    EXPECT_EQ(symbol.Ean().LastPaintError(), erOK) << angle;
    if (c.format != BarcodeFormat::None) {
      EXPECT_EQ(symbol.Read(c.format), c.expected) << angle;
    }
    // PDF417 stacks rows that differ, so one line through the middle cannot stand for the symbol.
    if (c.type != bcPDF417) {
      EXPECT_EQ(symbol.MiddleLine(), symbol.PaintedBars()) << angle;
    }
  }
}

// Check digits are part of the expected text: for 978807226102 the sum
// 9+3*7+8+3*8+0+3*7+2+3*2+6+3*1+0+3*2 is 106, and 4 brings it to 110. Types with None are still
// checked for the error state and the middle line.
INSTANTIATE_TEST_SUITE_P(
    EveryType, PaintedSymbolTest,
    ::testing::Values(PaintedCase{bcEan8, BarcodeFormat::EAN8, "12345670"},
                      PaintedCase{bcEan13, BarcodeFormat::EAN13, "9771210107001"},
                      PaintedCase{bcCodabar, BarcodeFormat::Codabar, "A0123+-$/:68+A"},
                      PaintedCase{bcCode39Standard, BarcodeFormat::Code39, "VADUZ"},
                      PaintedCase{bcCode39Full, BarcodeFormat::Code39, "VADUZ"},
                      PaintedCase{bcCode93Standard, BarcodeFormat::Code93, "VADUZ"},
                      PaintedCase{bcCode93Full, BarcodeFormat::Code93, "VADUZ"},
                      PaintedCase{bcCode128, BarcodeFormat::Code128, "VADUZ"},
                      PaintedCase{bcABCCodabar, BarcodeFormat::None, ""},
                      PaintedCase{bc25Datalogic, BarcodeFormat::None, ""},
                      PaintedCase{bc25Interleaved, BarcodeFormat::ITF, "123456"},
                      PaintedCase{bc25Matrix, BarcodeFormat::None, ""},
                      PaintedCase{bc25Industrial, BarcodeFormat::None, ""},
                      PaintedCase{bc25IATA, BarcodeFormat::None, ""},
                      PaintedCase{bc25Invert, BarcodeFormat::None, ""},
                      PaintedCase{bcITF, BarcodeFormat::ITF, "09771210107001"},
                      PaintedCase{bcISBN, BarcodeFormat::EAN13, "9788072261024"},
                      PaintedCase{bcISSN, BarcodeFormat::EAN13, "9778072261025"},
                      PaintedCase{bcISMN, BarcodeFormat::EAN13, "9798072261023"},
                      PaintedCase{bcUPCA, BarcodeFormat::UPCA, "012345678905"},
                      PaintedCase{bcUPCE0, BarcodeFormat::UPCE, "01234565"},
                      PaintedCase{bcUPCE1, BarcodeFormat::UPCE, "11234562"},
                      PaintedCase{bcUPCShipping, BarcodeFormat::ITF, "12345678901231"},
                      PaintedCase{bcJAN8, BarcodeFormat::EAN8, "49123456"},
                      PaintedCase{bcJAN13, BarcodeFormat::EAN13, "4912345678904"},
                      PaintedCase{bcMSIPlessey, BarcodeFormat::None, ""},
                      PaintedCase{bcPostNet, BarcodeFormat::None, ""},
                      PaintedCase{bcOPC, BarcodeFormat::ITF, "1234567897"},
                      PaintedCase{bcEan128, BarcodeFormat::Code128, "EAN 128"},
                      PaintedCase{bc25Coop, BarcodeFormat::None, ""},
                      PaintedCase{bcCode11, BarcodeFormat::None, ""},
                      PaintedCase{bcPZN, BarcodeFormat::Code39, "-1234562"},
                      PaintedCase{
                          bcPDF417, BarcodeFormat::PDF417,
                          "VADUZ, www.vaduz-barcode.example, email: info@vaduz-barcode.example"}));

}  // namespace
}  // namespace barcode
