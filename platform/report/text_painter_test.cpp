#include "platform/report/text_painter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/report/ink_test_support.h"
#include "platform/report/page_output.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/report_test_support.h"
#include "platform/report/text_measure.h"

namespace plat::report {
namespace {

using testing::TextInk;

PlacedItem Text(const char* utf8, QRect box, Qt::Alignment alignment) {
  PlacedItem item;
  item.text = QString::fromUtf8(utf8);
  item.box = box;
  item.alignment = alignment;
  item.font.family = QStringLiteral("EucrosiaUPC");
  item.font.point_size = 14;
  return item;
}

// A text wider than its box is cut at the box's sides, whichever side its
// alignment starts from; the marks above and below a line are never cut.
TEST(TextPainterTest, TextsStayBetweenTheirBoxesSidesWithTheirMarksWhole) {
  testing::EnsureApplication();
  const char* long_name = "สารานุกรมประวัติศาสตร์ไทยฉบับสมบูรณ์ เล่มที่ ๑๒";
  for (Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}) {
    SCOPED_TRACE(static_cast<int>(alignment));
    const PlacedItem item = Text(long_name, QRect(200, 100, 300, 65), alignment);
    const QRect ink = TextInk(item);
    EXPECT_GE(ink.left(), item.box.left());
    EXPECT_LE(ink.right(), item.box.right());
    EXPECT_GT(ink.width(), item.box.width() - 10);  // cut, so it fills the box
  }
  // A box lower than its line: the stacked marks and the lower vowel show.
  const PlacedItem low = Text("ญี่ปุ่น", QRect(200, 100, 300, 10), Qt::AlignLeft);
  const QRect ink = TextInk(low);
  EXPECT_GT(ink.bottom(), low.box.bottom() + 10);
}

// `item` alone on a page drawn as the preview draws it at `dpi`.
QImage OnScreen(const PlacedItem& item, double dpi) {
  Page page;
  page.items.push_back(item);
  return RenderPage(page, 3000, 300, dpi);
}

// Texts cut to their boxes as the layouts place them (the end replaced by
// "…", or just fitting) show whole on the screen at every zoom: the preview
// cuts nothing more off than the printout does.
TEST(TextPainterTest, APlacedTextShowsWholeInThePreview) {
  testing::EnsureApplication();
  const char* texts[] = {
      "พระราชบัญญัติวิธีพิจารณาความอาญา ว่าด้วยการสอบสวนปราบปราม",
      "นางสาวสมศรี ใจดีมีสุข", "M0002 Somchai Wongsawat",
      "123/45 หมู่ 6 ถนนพหลโยธิน ตำบลบ้านใหม่ อำเภอเมือง"};
  int checked = 0;
  for (const char* family : {"EucrosiaUPC", "Arial"}) {
    for (const char* utf8 : texts) {
      for (int width = 150; width <= 700; width += 61) {
        PlacedItem item = Text(utf8, QRect(100, 100, width, 60), Qt::AlignLeft);
        item.font.family = QString::fromLatin1(family);
        item.text = ElidedText(item.font, item.text, width);
        PlacedItem wide = item;
        wide.box.setWidth(width + 2000);
        for (double dpi : {96.0, 120.0, 150.0}) {
          SCOPED_TRACE(item.text.toStdString() + " " + family + " at " + std::to_string(dpi));
          EXPECT_TRUE(OnScreen(item, dpi) == OnScreen(wide, dpi));
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 100);
  Page page;
  for (const char* utf8 : texts) {
    PlacedItem item = Text(utf8, QRect(50, 50 + 70 * static_cast<int>(page.items.size()), 333, 60),
                           Qt::AlignLeft);
    item.text = ElidedText(item.font, item.text, item.box.width());
    page.items.push_back(item);
  }
  testing::SaveShot(RenderPage(page, 450, 350, 96), "placed_texts_preview.png");
}

// The bounds of the dark dots of a page image of one dot per tenth of a
// millimetre, within `area`.
QRect InkWithin(const QImage& image, const QRect& area) {
  QRect ink;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

// An underlined heading is underlined under its text only, wherever its
// alignment puts the text in the box: in a PDF as on the screen.
TEST(TextPainterTest, AnUnderlineRunsUnderItsTextOnlyInAPdf) {
  testing::EnsureApplication();
  QTemporaryDir dir;
  PageModel model;
  model.width = 1000;
  model.height = 300;
  Page page;
  const std::pair<const char*, Qt::Alignment> headings[] = {
      {"จำนวน", Qt::AlignRight}, {"ค่าปรับ", Qt::AlignHCenter}, {"รายการ", Qt::AlignLeft}};
  for (int i = 0; i < 3; ++i) {
    PlacedItem item = Text(headings[i].first, QRect(50 + 300 * i, 100, 250, 60), headings[i].second);
    item.font.bold = true;
    item.font.underline = true;
    page.items.push_back(item);
  }
  model.pages.push_back(page);
  const QString pdf = dir.filePath("headings.pdf");
  WritePdf(model, pdf);
  testing::RunTool("pdftoppm", {"-r", "254", "-png", "-singlefile", pdf, dir.filePath("page")});
  const QImage image(dir.filePath("page.png"));
  ASSERT_NEAR(image.width(), model.width, 1);
  testing::SaveShot(image, "underlined_headings_pdf.png");
  for (const PlacedItem& item : page.items) {
    SCOPED_TRACE(item.text.toStdString());
    const QRect expected = TextInk(item);
    const QRect printed = InkWithin(image, item.box.adjusted(0, -40, 0, 40));
    EXPECT_NEAR(printed.left(), expected.left(), 3);
    EXPECT_NEAR(printed.right(), expected.right(), 3);
    EXPECT_NEAR(printed.bottom(), expected.bottom(), 3);
  }
}

}  // namespace
}  // namespace plat::report
