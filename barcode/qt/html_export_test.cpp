/*
 * Exports the page as JPEG pictures into a temporary folder and checks it from the outside in. The
 * HTML text comes first, then each image tag against the size of the file it names, and last one
 * picture is decoded to prove that symbol and supplement are readable.
 */
#include "barcode/qt/html_export.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "barcode/qt/picture_reader.h"

namespace barcode {
namespace {

TEST(HtmlExport, ListsEveryTypeWithPicturesThatExist) {
  QTemporaryDir dir;
  // Neither "new" nor "folder" exists yet, so the export has to create both levels.
  const QString page = dir.filePath("new/folder/types.html");
  TEan control;
  ExportBarCodeTypesToHtml(control, page.toStdString(), HtmlPictureKind::kJpg);
  QFile file(page);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString html = QString::fromLatin1(file.readAll());
  EXPECT_TRUE(html.startsWith("<HTML>\r\n<HEAD>"));
  EXPECT_TRUE(html.endsWith("</BODY></HTML>\r\n"));
  EXPECT_EQ(html.count("<TABLE"), kBarCodeTypeCount);
  EXPECT_EQ(html.count("<TD align=center><IMG"), 3 * 11);  // the eleven types with a supplement
  EXPECT_TRUE(html.contains("<TR><TD><B>Barcode family</B></TD><TD colspan=2>EAN 13</TD></TR>"));
  // Character sets show "<", ">" and "&" as text.
  EXPECT_TRUE(html.contains("; &lt; = &gt; ?"));

  static const QRegularExpression kImage("<IMG src=\"([^\"]+)\" width=(\\d+) height=(\\d+)");
  int pictures = 0;
  for (auto m = kImage.globalMatch(html); m.hasNext(); ++pictures) {
    const QRegularExpressionMatch image = m.next();
    const QImage picture(dir.filePath("new/folder/" + image.captured(1)));
    EXPECT_EQ(picture.size(), QSize(image.captured(2).toInt(), image.captured(3).toInt()))
        << image.captured(1).toStdString();
  }
  // One picture for each of 33 types and two more for each of the 11 with a supplement, 55 in all.
  EXPECT_EQ(pictures, 33 + 2 * 11);
  ZXing::DecodeHints hints;
  // ZXing leaves out an EAN supplement unless told to read it.
  hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read);
  EXPECT_EQ(testing::ReadPicture(QImage(dir.filePath("new/folder/bcEan13_5.Jpg")),
                                 ZXing::BarcodeFormat::EAN13, hints),
            "9771210107001 12345");
}

}  // namespace
}  // namespace barcode
