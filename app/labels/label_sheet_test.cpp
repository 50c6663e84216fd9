// The label sheets run from the label values: the page model for places and
// switches, and the PDF read back by the reference reader for the symbols.

#include "app/labels/label_sheet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <initializer_list>

#include "app/shop/app_values.h"
#include "barcode/qt/pdf_pages.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing_application.h"

namespace app {
namespace {

using plat::report::PageModel;
using plat::report::PlacedItem;

constexpr int kDpi = 300;
const char kName[] = "ปากกาลูกลื่นน้ำเงิน";

// Every position on, names and rules printed, centred, the window's default
// margins; `off` lists the positions switched off.
void SetLabelValues(const std::string& code, std::initializer_list<int> off = {}) {
  bar_text = code;
  bar_name = plat::ui::ToCp874(QString::fromUtf8(kName));
  bar_pos.fill(true);
  for (int position : off) bar_pos[position - 1] = false;
  bar_top = 2;
  bar_left = 6;
  bar_lines = 1;
  bar_show_name = 1;
  bar_align = 1;
}

std::vector<const PlacedItem*> ItemsOfKind(const PageModel& model, PlacedItem::Kind kind) {
  std::vector<const PlacedItem*> found;
  for (const PlacedItem& item : model.pages.at(0).items) {
    if (item.kind == kind) found.push_back(&item);
  }
  return found;
}

const PlacedItem* Named(const PageModel& model, const QString& name) {
  for (const PlacedItem& item : model.pages.at(0).items) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

QRectF Millimetres(const QRect& tenths) {
  return QRectF(tenths.left() / 10.0, tenths.top() / 10.0, tenths.width() / 10.0,
                tenths.height() / 10.0);
}

// The sheet's one page, rendered, with the text of every symbol the reader
// finds in the boxes the page model gives.
struct PrintedSheet {
  PageModel model;
  QImage page;
  std::vector<std::string> read;
};

PrintedSheet PrintSheet(const LabelSheetForm& form, ZXing::BarcodeFormat format) {
  LabelSheet sheet(form);
  PrintedSheet printed{sheet.quickrep1().Prepare(), {}, {}};
  const QDir pictures(plat::ui::testing::PictureDir());
  const QString pdf = pictures.filePath(QLatin1String(form.form_class) + ".pdf");
  sheet.quickrep1().ExportToPdf(pdf);
  const std::vector<QImage> pages = barcode::testing::RenderPdfPages(pdf, kDpi);
  EXPECT_EQ(pages.size(), 1u) << form.form_class;
  if (pages.empty()) return printed;
  printed.page = pages[0];
  for (const PlacedItem* item : ItemsOfKind(printed.model, PlacedItem::Kind::kCustom)) {
    printed.read.push_back(
        barcode::testing::ReadSymbolAt(pages[0], Millimetres(item->box), kDpi, format));
  }
  return printed;
}

class LabelSheetTest : public plat::ui::testing::WithApplication {};

TEST_F(LabelSheetTest, A9Ean13PrintsTheTickedPositionsCorrectedAtTheWindowsMargins) {
  // A wrong 13th digit, positions 1 to 3 off, names right-aligned.
  SetLabelValues("8851234567890", {1, 2, 3});
  bar_align = 2;
  const PrintedSheet printed = PrintSheet(Tbarcode_a9_ean13, ZXing::BarcodeFormat::EAN13);

  EXPECT_EQ(printed.model.width, 1600);
  EXPECT_EQ(printed.model.height, 2200);
  // 160 x 220 mm at 300 dpi, give or take the rounding of PDF points.
  EXPECT_NEAR(printed.page.width(), 1890, 3);
  EXPECT_NEAR(printed.page.height(), 2598, 3);
  ASSERT_EQ(printed.read.size(), 27u);
  for (const std::string& code : printed.read) EXPECT_EQ(code, "8851234567898");
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(Named(printed.model, QString("QrEan%1").arg(k)), nullptr) << k;
    EXPECT_EQ(Named(printed.model, QString("QRLabel%1").arg(k)), nullptr) << k;
  }

  // Label 4 starts the second row: 6 + 4.8 mm across, 2 + 24.1 mm down, its
  // name at the top right and the bars below it down to the cell's 14.6 mm.
  const PlacedItem* name = Named(printed.model, "QRLabel4");
  const PlacedItem* bars = Named(printed.model, "QrEan4");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(name->box.topLeft(), QPoint(108, 261));
  EXPECT_EQ(name->text, QString::fromUtf8(kName));
  EXPECT_EQ(name->alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(bars->box.left(), 108);
  EXPECT_EQ(bars->box.top(), 261 + 53);
  EXPECT_EQ(bars->box.bottom() + 1, 261 + 146);
  EXPECT_EQ(ItemsOfKind(printed.model, PlacedItem::Kind::kLine).size(), 9u);
}

TEST_F(LabelSheetTest, EverySheetPrintsItsCodeReadablyOnItsOwnPaper) {
  struct Case {
    const LabelSheetForm& form;
    const char* code;
    ZXing::BarcodeFormat format;
    const char* expected;
    size_t labels;  // all 30 flags are set: the A10 sheets print 24
    QSize paper;    // tenths of a millimetre
  };
  const QSize a4(2100, 2970);
  const QSize sticker(1600, 2200);
  const Case cases[] = {
      // The "A4" EAN-13 sheet prints on A4 paper, as its name says.
      {Tbarcode_a4_ean13, "885123456789", ZXing::BarcodeFormat::EAN13, "8851234567898", 30, a4},
      {Tbarcode_a4_128, "AB1234CD", ZXing::BarcodeFormat::Code128, "AB1234CD", 30, a4},
      {Tbarcode_a9_128, "AB1234CD", ZXing::BarcodeFormat::Code128, "AB1234CD", 30, sticker},
      {Tbarcode_a10_ean13, "4006381333931", ZXing::BarcodeFormat::EAN13, "4006381333931", 24,
       sticker},
      {Tbarcode_a10_128, "123456789012", ZXing::BarcodeFormat::Code128, "123456789012", 24,
       sticker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form.form_class);
    SetLabelValues(c.code);
    const PrintedSheet printed = PrintSheet(c.form, c.format);
    EXPECT_EQ(QSize(printed.model.width, printed.model.height), c.paper);
    ASSERT_EQ(printed.read.size(), c.labels);
    for (size_t k = 0; k < c.labels; ++k) EXPECT_EQ(printed.read[k], c.expected) << k + 1;
  }
}

// A line's box has no height: it stands for the strip it is drawn along.
QRect Footprint(const PlacedItem& item) {
  if (item.kind != PlacedItem::Kind::kLine) return item.box;
  return QRect(item.box.left(), item.box.center().y(), item.box.width(), 1);
}

TEST_F(LabelSheetTest, NoElementGrowsOutOfItsCellOrOverprintsAnother) {
  struct Case {
    const LabelSheetForm& form;
    const char* longest_code;
    int element_width;  // tenths of a millimetre, as the layout gives it
  };
  const Case cases[] = {
      {Tbarcode_a4_ean13, "8851234567898", 299},  {Tbarcode_a4_128, "AB12CD34EF56", 318},
      {Tbarcode_a9_ean13, "8851234567898", 299},  {Tbarcode_a9_128, "AB12CD34EF56", 318},
      {Tbarcode_a10_ean13, "8851234567898", 299}, {Tbarcode_a10_128, "AB12CD34EF56", 318},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form.form_class);
    SetLabelValues(c.longest_code);
    LabelSheet sheet(c.form);
    const PageModel model = sheet.quickrep1().Prepare();
    const std::vector<PlacedItem>& items = model.pages.at(0).items;
    for (const PlacedItem* bars : ItemsOfKind(model, PlacedItem::Kind::kCustom)) {
      EXPECT_EQ(bars->box.width(), c.element_width) << bars->name.toStdString();
    }
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_TRUE(QRect(0, 0, model.width, model.height).contains(Footprint(items[i])));
      for (size_t j = i + 1; j < items.size(); ++j) {
        EXPECT_FALSE(Footprint(items[i]).intersects(Footprint(items[j])))
            << items[i].name.toStdString() << " and " << items[j].name.toStdString();
      }
    }
  }
}

TEST_F(LabelSheetTest, NamesRulesAndPositionsFollowTheirSwitches) {
  SetLabelValues("AB1234CD", {5});
  bar_show_name = 0;
  bar_lines = 0;
  bar_align = 0;
  LabelSheet sheet(Tbarcode_a4_128);
  PageModel model = sheet.quickrep1().Prepare();
  EXPECT_TRUE(ItemsOfKind(model, PlacedItem::Kind::kText).empty());
  EXPECT_TRUE(ItemsOfKind(model, PlacedItem::Kind::kLine).empty());
  EXPECT_EQ(ItemsOfKind(model, PlacedItem::Kind::kCustom).size(), 29u);
  // Without names the bars take their whole cell: 10 + 1.1 mm down.
  EXPECT_EQ(Named(model, "QrEan1")->box.top(), 111);
  EXPECT_EQ(Named(model, "QrEan1")->box.height(), 132);

  // The same sheet runs again with the new values: names left-aligned, none
  // where the barcode is off, the ten rules.
  bar_show_name = 1;
  bar_lines = 1;
  model = sheet.quickrep1().Prepare();
  const std::vector<const PlacedItem*> names = ItemsOfKind(model, PlacedItem::Kind::kText);
  EXPECT_EQ(names.size(), 29u);
  for (const PlacedItem* name : names) {
    EXPECT_EQ(name->alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  }
  EXPECT_EQ(Named(model, "QRLabel5"), nullptr);
  EXPECT_EQ(ItemsOfKind(model, PlacedItem::Kind::kLine).size(), 10u);
}

TEST_F(LabelSheetTest, OnlyTheA9AndA10SheetsTakeTheWindowsMargins) {
  SetLabelValues("8851234567898");
  bar_show_name = 0;
  bar_top = 1.5;
  bar_left = 9;
  struct Case {
    const LabelSheetForm& form;
    QPoint first_element;  // tenths of a millimetre from the paper's corner
  };
  const Case cases[] = {
      {Tbarcode_a4_ean13, {100 + 69, 100 + 106}},  // the fixed 10 mm margins
      {Tbarcode_a9_ean13, {90 + 48, 15 + 24}},
      {Tbarcode_a10_128, {90 + 61, 15 + 53}},
  };
  for (const Case& c : cases) {
    LabelSheet sheet(c.form);
    const PageModel model = sheet.quickrep1().Prepare();
    EXPECT_EQ(Named(model, "QrEan1")->box.topLeft(), c.first_element) << c.form.form_class;
  }
}

}  // namespace
}  // namespace app
