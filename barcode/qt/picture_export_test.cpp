// Pictures written by the exports, read back: bitmaps and GIFs by Qt, the
// placeable metafile by a real reader (wmf2svg), the enhanced metafile by a
// small parser of its records.

#include "barcode/qt/picture_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>

#include "barcode/qt/picture_reader.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/rtl/exception.h"

namespace barcode {
namespace {

using ZXing::BarcodeFormat;

// Each test gets its own temporary directory, removed with the fixture, and a fresh control. Most
// tests leave the code as it is, so 9771210107001 in the checks is the control's own starting
// code.
class PictureExportTest : public ::testing::Test {
 protected:
  PictureExportTest() { ean_.resize(400, 120); }

  // An empty name gives the directory itself, which the dialog test uses to list the files.
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  static QByteArray Contents(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // The check does not stop the test: a file that fails to open is reported and read as empty,
    // so later checks on its contents fail too.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
  }

  QTemporaryDir dir_;
  TEan ean_;
};

TEST_F(PictureExportTest, BitmapKeepsTheControlsSize) {
  ean_.resize(205, 61);
  SaveBarCodeBitmap(ean_, Path("a.bmp"));
  EXPECT_TRUE(Contents(Path("a.bmp")).startsWith("BM"));
  EXPECT_EQ(QImage(QString::fromStdString(Path("a.bmp"))).size(), QSize(205, 61));
  // The upper-case extension must be recognised; an unknown one must give false and leave no file
  // behind.
  EXPECT_TRUE(ExportBarCodePicture(ean_, Path("b.BMP")));
  EXPECT_FALSE(ExportBarCodePicture(ean_, Path("c.txt")));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("c.txt"))));
}

TEST_F(PictureExportTest, GifAndJpegReadBack) {
  for (const char* name : {"a.gif", "a.jpg"}) {
    ASSERT_TRUE(ExportBarCodePicture(ean_, Path(name)));
    const QImage image(QString::fromStdString(Path(name)));
    EXPECT_EQ(image.size(), QSize(400, 120)) << name;
    // JPEG is lossy, so reading the symbol back, rather than comparing pixels, is what can be
    // asked of both formats.
    EXPECT_EQ(testing::ReadPicture(image, BarcodeFormat::EAN13), "9771210107001") << name;
  }
  EXPECT_TRUE(Contents(Path("a.gif")).startsWith("GIF8"));
}

TEST_F(PictureExportTest, WithoutANameTheSaveDialogAsks) {
  plat::HeadlessDialogs dialogs;
  // Answers are used up in the order queued, one for each call without a name: nullopt is the
  // cancel, then the GIF, then the bitmap.
  dialogs.QueueInput(std::nullopt);
  dialogs.QueueInput(Path("asked.gif"));
  dialogs.QueueInput(Path("asked.bmp"));
  EXPECT_FALSE(ExportBarCodePicture(ean_, ""));  // cancelled
  EXPECT_TRUE(ExportBarCodePicture(ean_, ""));
  SaveBarCodeBitmap(ean_, "");
  EXPECT_TRUE(Contents(Path("asked.gif")).startsWith("GIF8"));
  EXPECT_TRUE(Contents(Path("asked.bmp")).startsWith("BM"));
  // Two files for three calls: the cancelled one wrote nothing.
  EXPECT_EQ(QDir(QString::fromStdString(Path(""))).entryList(QDir::Files).size(), 2);
}

TEST_F(PictureExportTest, UnwritableFileRaises) {
  // The directory "missing" is not there and the writers are not to create it. The three calls
  // cover three separate ways to the disk: the metafile's QFile, the GIF writer and QImage's own
  // save.
  EXPECT_THROW(SaveBarCodeWmf(ean_, Path("missing/a.wmf")), plat::Exception);
  EXPECT_THROW(SaveBarCodeGif(ean_, Path("missing/a.gif")), plat::Exception);
  EXPECT_THROW(SaveBarCodeBitmap(ean_, Path("missing/a.bmp")), plat::Exception);
}

// The black polygons of `polygons` (lists of x,y points) filled on white.
QImage FillPolygons(const std::vector<QPolygonF>& polygons, QSize size) {
  // The 40 extra pixels and the shift by 20 give the reader white room on every side: 400 by 120
  // becomes 440 by 160.
  QImage image(size + QSize(40, 40), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(20, 20);
  // An outline would widen every bar and narrow every space.
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (const QPolygonF& p : polygons) painter.drawPolygon(p);
  return image;
}

TEST_F(PictureExportTest, WmfReadsBackThroughWmf2svg) {
  SaveBarCodeWmf(ean_, Path("a.wmf"));
  const QByteArray wmf = Contents(Path("a.wmf"));
  // Must stop the test when it fails, as the next check indexes into the bytes.
  ASSERT_GE(wmf.size(), 40);
  // QByteArray holds plain char, which may be signed; without the cast 0xD7 could compare as a
  // negative number.
  EXPECT_EQ(static_cast<uint8_t>(wmf[0]), 0xD7);  // placeable key
  QProcess reader;
  reader.start("wmf2svg", {"-o", QString::fromStdString(Path("a.svg")),
                           QString::fromStdString(Path("a.wmf"))});
  ASSERT_TRUE(reader.waitForFinished(20000)) << "wmf2svg (Debian package libwmf-bin) missing?";
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  const QString svg = QString::fromUtf8(Contents(Path("a.svg")));
  EXPECT_TRUE(svg.contains("<svg width=\"400\" height=\"120\""));
  std::vector<QPolygonF> bars;
  // Captures the point list of black polygons only, so a background or other coloured shape does
  // not end up among the bars.
  static const QRegularExpression kPolygon(
      "<polygon points=\"([^\"]*)\"\\s*style=\"[^\"]*fill:black");
  for (auto m = kPolygon.globalMatch(svg); m.hasNext();) {
    QPolygonF polygon;
    // Points come as "x,y" pairs parted by spaces: "10,5 12,5" gives two points. Pieces that do
    // not split into two are dropped.
    for (const QString& pair : m.next().captured(1).split(' ', Qt::SkipEmptyParts)) {
      const QStringList xy = pair.trimmed().split(',');
      if (xy.size() == 2) polygon << QPointF(xy[0].toDouble(), xy[1].toDouble());
    }
    bars.push_back(polygon);
  }
  EXPECT_EQ(testing::ReadPicture(FillPolygons(bars, {400, 120}), BarcodeFormat::EAN13),
            "9771210107001");
  QString labels;
  static const QRegularExpression kText(">([^<]*)</text>");
  // The label may be written in several pieces; joined in the order of the file they must give the
  // whole number.
  for (auto m = kText.globalMatch(svg); m.hasNext();) labels += m.next().captured(1).trimmed();
  EXPECT_EQ(labels, "9771210107001");
}

// The records of an enhanced metafile, checked as they are walked.
struct ParsedEmf {
  std::vector<QPolygonF> black_polygons;
  QString text;
  std::vector<int> escapements;
  std::vector<int> font_heights;  // negative: of the em
  // Counts the first and the last record too, as the header's own count does.
  int records = 0;
};

uint32_t U32(const QByteArray& b, int at) {
  uint32_t v;
  // Copying avoids a misaligned read. The bytes are taken in the host's order, so this needs a
  // little-endian machine, as the format is little-endian.
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}

// Walks the records from the first byte, each starting with its type and its size in bytes. The
// checks are non-fatal, so a damaged file still returns what was gathered up to the damage.
ParsedEmf ParseEmf(const QByteArray& emf) {
  ParsedEmf parsed;
  EXPECT_EQ(U32(emf, 0), 1u);
  EXPECT_EQ(U32(emf, 40), 0x464D4520u);
  EXPECT_EQ(U32(emf, 48), static_cast<uint32_t>(emf.size()));
  uint32_t brush_color = 0xFFFFFFFF;
  // Starts as black, so polygons before the first selection count as black; brush_color starts as
  // a value that does not.
  uint32_t selected = 0;
  int at = 0;
  while (at < emf.size()) {
    const uint32_t type = U32(emf, at);
    const uint32_t size = U32(emf, at + 4);
    EXPECT_EQ(size % 4, 0u);
    EXPECT_LE(at + static_cast<int>(size), emf.size());
    // The checks above do not stop the loop. A size of 0 would keep it on the same record for
    // ever, and one too large would read past the end.
    if (size < 8 || at + static_cast<int>(size) > emf.size()) break;
    ++parsed.records;
    if (type == 39) brush_color = U32(emf, at + 16);
    // Takes the colour of the brush made last, whatever object the record selects, which holds as
    // long as brushes are selected right after they are made.
    if (type == 37) selected = brush_color;
    if (type == 82) {
      parsed.font_heights.push_back(static_cast<int32_t>(U32(emf, at + 12)));
      parsed.escapements.push_back(static_cast<int32_t>(U32(emf, at + 20)));
    }
    if (type == 86 && selected == 0) {
      QPolygonF polygon;
      const uint32_t count = U32(emf, at + 24);
      for (uint32_t i = 0; i < count; ++i) {
        int16_t xy[2];
        // A point is two 16-bit numbers, four bytes in all, so the third point lies at byte 28 + 8
        // = 36 of the record.
        std::memcpy(xy, emf.constData() + at + 28 + 4 * i, 4);
        polygon << QPointF(xy[0], xy[1]);
      }
      parsed.black_polygons.push_back(polygon);
    }
    if (type == 84) {
      const uint32_t chars = U32(emf, at + 44);
      // The offset counts from the start of the record, not of the file.
      const uint32_t offset = U32(emf, at + 48);
      parsed.text += QString::fromUtf16(
          reinterpret_cast<const char16_t*>(emf.constData() + at + offset), chars);
    }
    at += static_cast<int>(size);
    if (type == 14) break;
  }
  // Reaching the exact end shows that no bytes follow the closing record.
  EXPECT_EQ(at, emf.size());
  EXPECT_EQ(U32(emf, 52), static_cast<uint32_t>(parsed.records));
  return parsed;
}

TEST_F(PictureExportTest, EmfReadsBackUpright) {
  SaveBarCodeEmf(ean_, Path("a.emf"));
  const ParsedEmf emf = ParseEmf(Contents(Path("a.emf")));
  EXPECT_EQ(
      testing::ReadPicture(FillPolygons(emf.black_polygons, {400, 120}), BarcodeFormat::EAN13),
      "9771210107001");
  EXPECT_EQ(emf.text, "9771210107001");
  for (int e : emf.escapements) EXPECT_EQ(e, 0);

  // Fitted, the label font grows with the symbol's width; unfitted it keeps its 16
  // points, 21 pixels at 96 to the inch.
  ean_.resize(239, 120);
  SaveBarCodeEmf(ean_, Path("narrow.emf"));
  // One unit of rounding at width 239 grows to about 1.7 when scaled up to 400, so the tolerance
  // of 3 leaves room for rounding on both sides.
  EXPECT_NEAR(ParseEmf(Contents(Path("narrow.emf"))).font_heights[1] * 400.0 / 239,
              emf.font_heights[1], 3);
  ean_.SetFontAutoSize(false);
  SaveBarCodeEmf(ean_, Path("fixed.emf"));
  EXPECT_EQ(ParseEmf(Contents(Path("fixed.emf"))).font_heights[1], -21);
  ean_.resize(400, 120);
  ean_.SetFontAutoSize(true);

  // A mask character other than "_" stands in for the label's character.
  ean_.SetLabelMask("__*__#");
  SaveBarCodeEmf(ean_, Path("b.emf"));
  // The mask is laid over the label from its first character: the third, 7, becomes "*" and the
  // sixth, 1, becomes "#". Characters past the mask's end stay as they are.
  EXPECT_EQ(ParseEmf(Contents(Path("b.emf"))).text, "97*12#0107001");
}

TEST_F(PictureExportTest, EmfReadsBackTurnedWithTurnedLabels) {
  // The sides are swapped because the modules run along the height at 90 degrees.
  ean_.resize(120, 400);
  ean_.SetAngle(90);
  ean_.SetTypBarCode(bcCode128);
  ean_.SetBarCode("Thai \xA1\xA2");
  ExportBarCodePicture(ean_, Path("a.EMF"));
  const ParsedEmf emf = ParseEmf(Contents(Path("a.EMF")));
  // Code 128 has no pattern for Thai letters: the picture holds the red
  // hatch and no labels.
  EXPECT_EQ(emf.text, "");
  ean_.SetBarCode("VADUZ");
  ExportBarCodePicture(ean_, Path("b.emf"));
  const ParsedEmf turned = ParseEmf(Contents(Path("b.emf")));
  EXPECT_EQ(
      testing::ReadPicture(FillPolygons(turned.black_polygons, {120, 400}), BarcodeFormat::Code128),
      "VADUZ");
  EXPECT_EQ(turned.text, "VADUZ");
  ASSERT_FALSE(turned.escapements.empty());
  // Escapements are in tenths of a degree, so 900 is the quarter turn.
  for (int e : turned.escapements) EXPECT_EQ(e, 900);
}

}  // namespace
}  // namespace barcode
