// The barcode elements of report layouts: sizing from the code, widening
// within the label cell, and a data-bound element printed over a dataset to
// PDF and read back symbol by symbol.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "barcode/qt/barcode_elements.h"
#include "barcode/qt/pdf_pages.h"
#include "platform/data/data_source.h"
#include "platform/report/page_output.h"
#include "platform/report/report_test_support.h"

namespace barcode {
namespace {

using plat::report::Length;
using plat::report::ReportUnit;
using plat::report::TQRCustom;
using plat::report::TQuickRep;

constexpr int kDpi = 150;
const QString kMemberCodes = QStringLiteral(RZ_TESTDATA_DIR "/member_codes.report");

// A report in `units` with one detail band holding an empty custom place.
struct OnePlaceReport {
  // The report takes over the band, and the band the element, as unique pointers, so place only
  // borrows the element and is good as long as the report lives.
  explicit OnePlaceReport(ReportUnit units) {
    report.SetUnits(units);
    auto band = std::make_unique<plat::report::TQRBand>("Detail", plat::report::BandType::kDetail);
    place = &static_cast<TQRCustom&>(
        report.AddBand(std::move(band)).Add(std::make_unique<TQRCustom>("Bar")));
  }
  TQuickRep report;
  TQRCustom* place = nullptr;
};

// The place is left without a size, which lets the symbol's 239 x 80 through; a place with a width
// of its own keeps it, as the 77 in the next test shows.
TEST(QrEanTest, NewElementTakesTheSymbolsSizeAndCodeWithSecurityOff) {
  OnePlaceReport layout(ReportUnit::kLayout);
  TQrEan element(*layout.place, layout.report);
  EXPECT_EQ(element.Ean().BarCode(), "9771210107001");
  EXPECT_EQ(element.Ean().TypBarCode(), bcEan13);
  EXPECT_FALSE(element.Ean().Security());
  EXPECT_DOUBLE_EQ(layout.place->Width().To(ReportUnit::kLayout), 239);
  EXPECT_DOUBLE_EQ(layout.place->Height().To(ReportUnit::kLayout), 80);
}

// The 32.5 mm are turned into the report's unit and then rounded: 32 in millimetres (the half goes
// to the even number), 1.28 and so 1 in inches, 325 in native units of a tenth of a millimetre. A
// character width of 0 and a report in pixels both leave the 77 untouched.
TEST(QrEanTest, CharWidthSizesTheElementInWholeReportUnitsHalvesToEven) {
  struct Case {
    ReportUnit units;
    double char_width_mm;
    double expected;  // in the report's units
  };
  // 13 characters: 32.5 mm.
  for (const Case& c : {Case{ReportUnit::kMillimetres, 2.5, 32}, Case{ReportUnit::kInches, 2.5, 1},
                        Case{ReportUnit::kNative, 2.5, 325}, Case{ReportUnit::kMillimetres, 0, 77},
                        Case{ReportUnit::kLayout, 2.5, 77}}) {
    OnePlaceReport layout(c.units);
    layout.place->SetWidth(Length::In(c.units, 77));
    TQrEan element(*layout.place, layout.report);
    element.SetCharWidthMM(c.char_width_mm);
    EXPECT_DOUBLE_EQ(layout.place->Width().To(c.units), c.expected)
        << static_cast<int>(c.units) << " " << c.char_width_mm;
  }
  OnePlaceReport layout(ReportUnit::kMillimetres);
  layout.place->SetWidth(Length::Mm(10));
  TQrEan element(*layout.place, layout.report);
  element.SetCharWidthMM(2.5);
  // The 13 characters of the default code gave 32 mm; a code of 8 characters sizes the element
  // again without another call of SetCharWidthMM.
  element.SetBarCode("12345670");  // now EAN-8's length: 20 mm
  EXPECT_EQ(element.Ean().BarCode(), "12345670");
  EXPECT_DOUBLE_EQ(layout.place->Width().Mm(), 20);
}

TEST(QrEanTest, WideningToTheLeastSymbolWidthStaysInsideTheLabelCell) {
  OnePlaceReport layout(ReportUnit::kMillimetres);
  layout.report.Page().SetLeftMargin(Length::Mm(10));
  layout.report.Page().SetRightMargin(Length::Mm(10));
  layout.place->SetLeft(Length::Mm(6.9));
  layout.place->SetWidth(Length::Mm(29.9));
  layout.place->SetHeight(Length::Mm(15.1));
  TQrEan element(*layout.place, layout.report);
  element.SetCellWidth(Length::Mm(59.8));  // the next column starts 59.8 mm on
  // The type change asks for 63.2 mm but the cell is 59.8 wide, so the place grows from 29.9 to
  // the cell's width only and does not reach into the next label. No character width is set, so
  // the code's length plays no part.
  element.SetTypBarCode(bcCode128);
  EXPECT_DOUBLE_EQ(layout.place->Width().Mm(), 59.8);
  EXPECT_EQ(element.Ean().BarCode(), BarCodeInfo(bcCode128).Example);

  // Without a cell the least width (239 layout units, 63.2 mm) fits the page.
  OnePlaceReport free(ReportUnit::kMillimetres);
  free.place->SetWidth(Length::Mm(29.9));
  free.place->SetHeight(Length::Mm(15.1));
  TQrEan roomy(*free.place, free.report);
  // Turning automatic sizing off still widens the element, since the widening does not depend on
  // the value passed. The tolerance covers the conversion between millimetres and layout units.
  roomy.SetAutoSize(false);
  EXPECT_NEAR(free.place->Width().To(ReportUnit::kLayout), 239, 1e-9);
}

TEST(QrEanTest, DataBoundElementPrintsEveryRowsCodeReadBackFromThePdf) {
  std::vector<std::vector<plat::Variant>> rows;
  std::vector<std::string> codes;
  // Codes run from M1037 to M1740 and all differ, so a row printed twice, skipped or out of order
  // shows in the last comparison.
  for (int i = 1; i <= 20; ++i) {
    codes.push_back("M" + std::to_string(1000 + i * 37));
    rows.push_back({plat::VarFromString(codes.back())});
  }
  auto data =
      plat::report::testing::MakeDataSet({{"CUST_NO", plat::TFieldType::ftString, 10}}, rows);
  plat::TDataSource source;
  source.SetDataSet(data.get());

  TQuickRep report(kMemberCodes);
  // The dataset is bound twice: here to the report, which steps through the rows, and below
  // through the source to the element, which reads the field of the current row.
  report.BindDataSet("Members", data.get());
  AttachBarcodeElements(report);
  TQrDBEan& element = BarcodeElement<TQrDBEan>(report, "CodeBar");
  EXPECT_EQ(element.Ean().TypBarCode(), bcCode39Standard);
  EXPECT_FALSE(element.Ean().ShowLabels());
  EXPECT_TRUE(element.Ean().Font().bold());
  element.SetDataSource(&source);
  int before = 0, after = 0;
  element.OnBeforePrint = [&](TQrCustomEan*) { ++before; };
  element.OnAfterPrint = [&](TQrCustomEan*) { ++after; };

  QTemporaryDir dir;
  const QString pdf = dir.filePath("codes.pdf");
  const plat::report::PageModel model = report.Prepare();
  plat::report::WritePdf(model, pdf);
  // Only the final pass prints.
  EXPECT_EQ(before, 20);
  EXPECT_EQ(after, 20);

  const std::vector<QImage> pages = testing::RenderPdfPages(pdf, kDpi);
  ASSERT_EQ(pages.size(), model.pages.size());
  ASSERT_EQ(pages.size(), 2u);
  // Setting RZ_BARCODE_SHOTS to a directory keeps a picture of the first page for looking at; the
  // checks do not depend on it.
  if (qEnvironmentVariableIsSet("RZ_BARCODE_SHOTS")) {
    pages[0].save(QDir(qEnvironmentVariable("RZ_BARCODE_SHOTS")).filePath("member_codes.png"));
  }
  std::vector<std::string> read;
  for (size_t page = 0; page < pages.size(); ++page) {
    for (const plat::report::PlacedItem* item :
         plat::report::testing::ItemsNamed(model.pages[page], "CodeBar")) {
      // Item boxes are in tenths of a millimetre, while the reader is given millimetres.
      const QRectF box_mm(item->box.left() / 10.0, item->box.top() / 10.0, item->box.width() / 10.0,
                          item->box.height() / 10.0);
      read.push_back(
          testing::ReadSymbolAt(pages[page], box_mm, kDpi, ZXing::BarcodeFormat::Code39));
    }
  }
  EXPECT_EQ(read, codes);
}

TEST(QrEanTest, DataBoundElementWithoutItsSourcePrintsNothing) {
  auto data = plat::report::testing::MakeDataSet({{"CUST_NO", plat::TFieldType::ftString, 10}},
                                                 {{plat::VarFromString("M1")}});
  auto source = std::make_unique<plat::TDataSource>();
  source->SetDataSet(data.get());
  TQuickRep report(kMemberCodes);
  report.BindDataSet("Members", data.get());
  AttachBarcodeElements(report);
  TQrDBEan& element = BarcodeElement<TQrDBEan>(report, "CodeBar");
  element.SetDataSource(source.get());
  EXPECT_EQ(element.Ean().BarCode(), "M1");
  // Destroying the source must detach the link, or the element would keep a dangling pointer; the
  // detached element drops to an empty code at once.
  source.reset();
  EXPECT_EQ(element.DataSource(), nullptr);
  EXPECT_EQ(element.Ean().BarCode(), "");
  // The report still has its own binding to the dataset, so the row makes a page and only the
  // barcode is absent from it.
  plat::report::PageModel model = report.Prepare();
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_TRUE(plat::report::testing::ItemsNamed(model.pages[0], "CodeBar").empty());
}

TEST(QrEanTest, LayoutNamingAnUnknownTypeIsRefusedNamingTheElement) {
  QTemporaryDir dir;
  QFile file(dir.filePath("odd.report"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"bands": [{"name": "Detail", "type": "detail", "height": 20, "elements": [
      {"type": "custom", "element": "TQrEan", "name": "Odd", "left": 0, "top": 0,
       "width": 30, "height": 10, "barcodeType": "bcCode49"}]}]})");
  file.close();
  TQuickRep report(file.fileName());
  // The report itself is built outside the try block, so loading the layout has to succeed and the
  // refusal has to come from attaching the elements.
  try {
    AttachBarcodeElements(report);
    FAIL() << "no error";
  } catch (const plat::Exception& e) {
    EXPECT_STREQ(e.what(), R"(Barcode element "Odd": unknown barcode type "bcCode49")");
  }
}

}  // namespace
}  // namespace barcode
