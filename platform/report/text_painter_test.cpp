#include "platform/report/text_painter.h"

#include <gtest/gtest.h>

#include "platform/report/ink_test_support.h"
#include "platform/report/report_test_support.h"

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

}  // namespace
}  // namespace plat::report
