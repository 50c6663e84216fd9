/*
 * Runs one small slip through the PDF export, the page renderer and the printer path, and checks
 * what comes out as text, page size and pixels. SampleSlip owns the rows and the report, and fills
 * in the header elements from the report's BeforePrint. Each test makes the application object
 * first, since fonts need it, then a temporary folder that has to outlive the files read back from
 * it. Layout checks compare the boxes of the page model with the rendered image.
 */
#include <gtest/gtest.h>

#include <QPrinter>
#include <QStandardPaths>

#include "platform/report/graphic_elements.h"
#include "platform/report/page_output.h"
#include "platform/report/page_painter.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/report.h"
#include "platform/report/report_test_support.h"
#include "platform/report/text_elements.h"

// The sample slip of forms/ printed over three Thai lines: to PDF, read back
// with poppler's pdftotext, and to images. With RZ_REPORT_SHOTS set, the
// rendered page is also written there as PNG for a person to look at.
namespace plat::report {
namespace {

using testing::Cp874;
using testing::EnsureApplication;
using testing::ItemsNamed;
using testing::MakeDataSet;
using testing::PdfText;
using testing::RunTool;
using testing::SaveShot;

const QString kSample = QStringLiteral(RZ_FORMS_DIR "/sample.report");

// Values follow the column order given below. The bill number is stored bare, 11 characters, and
// is expected on paper as RENT-1-000042. The totals 1 x 25, 2 x 12.5 and 1 x 1234.5 add up to the
// 1,284.50 that the tests look for.
std::unique_ptr<plat::testing::ArrayDataSet> SlipLines() {
  auto line = [](const char* code, const char* name, int qty, double price) {
    return std::vector<Variant>{VarFromString("RENT1000042"),
                                VarFromString(code),
                                VarFromString(Cp874(QString::fromUtf8(name))),
                                VarFromInt(qty),
                                VarFromFloat(price),
                                VarFromFloat(qty * price)};
  };
  return MakeDataSet(
      {{"V_BILL", TFieldType::ftString, 11},
       {"V_CODE", TFieldType::ftString, 13},
       {"V_NAME", TFieldType::ftString, 80},
       {"QTY", TFieldType::ftInteger},
       {"PRICE", TFieldType::ftFloat},
       {"TOTAL", TFieldType::ftFloat}},
      {line("B0001", "แฮร์รี่ พอตเตอร์ เล่ม ๑", 1, 25), line("B0002", "ปู่ย่าเล่านิทาน", 2, 12.5),
       line("B0003", "กฎหมายแพ่งฉบับปรับปรุง", 1, 1234.5)});
}

// The slip as the rental counter's printout prepares it.
class SampleSlip {
 public:
  // The dataset is bound as a plain pointer, so lines_ is declared before report_: it is built
  // first and destroyed last. The handler keeps its own copy of the path, because the tests pass a
  // temporary string that is gone once the constructor returns.
  explicit SampleSlip(const QString& logo_path) : lines_(SlipLines()), report_(kSample) {
    report_.BindDataSet("Query1", lines_.get());
    report_.BeforePrint = [this, logo_path](TQuickRep& report, bool&) {
      report.Element<TQRImage>("QRImage1").LoadPicture(logo_path);
      // Text goes in both ways here: this caption as code page 874 bytes, the ones below as
      // literals.
      report.Element<TQRLabel>("ShopName").SetCaptionCp874(Cp874("ร้านหนังสือรุ่งอรุณ"));
      report.Element<TQRLabel>("ShopAddress").SetCaption("๑๒ ถนนสุขุมวิท กรุงเทพฯ 10110");
      report.Element<TQRLabel>("CustName").SetCaption("นายสมชาย ใจดี");
      report.Element<TQRLabel>("Deposit").SetCaption("0.00");
    };
  }
  TQuickRep& Report() { return report_; }

 private:
  std::unique_ptr<plat::testing::ArrayDataSet> lines_;
  TQuickRep report_;
};

// A solid dark blue square has a grey value of 20, far below the limit of 160 in HasInk, so the
// logo counts as ink wherever it is drawn.
QString WriteLogo(const QTemporaryDir& dir) {
  QImage logo(64, 64, QImage::Format_RGB32);
  logo.fill(Qt::darkBlue);
  QString path = dir.filePath("logo.bmp");
  logo.save(path, "BMP");
  return path;
}

TEST(SampleSlipTest, PdfReadsBackTheThaiTextsAndAmountsInOrder) {
  EnsureApplication();
  QTemporaryDir dir;
  SampleSlip slip(WriteLogo(dir));
  QString pdf = dir.filePath("slip.pdf");
  slip.Report().ExportToPdf(pdf);

  QString text = PdfText(pdf);
  QStringList expected{"ใบเช่าหนังสือ",         "ร้านหนังสือรุ่งอรุณ", "RENT-1-000042", "นายสมชาย ใจดี",
                       "แฮร์รี่ พอตเตอร์ เล่ม ๑", "25.00",         "ปู่ย่าเล่านิทาน",    "12.50",
                       "กฎหมายแพ่งฉบับปรับปรุง", "1,234.50",      "มัดจำ",          "รวมเงิน",
                       "1,284.50",           "ผู้เช่า",          "เจ้าหน้าที่",       "หน้า 1"};
  // Each search starts behind the previous match, which checks the order and tells repeated
  // amounts apart: "12.50" has to come after the second line's name. A text that is missing leaves
  // the position alone, so the ones after it are still checked.
  qsizetype at = 0;
  for (const QString& part : expected) {
    qsizetype found = text.indexOf(part, at);
    EXPECT_GE(found, 0) << part.toStdString() << " after " << at << " in\n" << text.toStdString();
    if (found >= 0) at = found + part.size();
  }
  QString pages = RunTool("pdfinfo", {pdf});
  EXPECT_TRUE(pages.contains(QRegularExpression("Pages:\\s+1\\n")));
  // PDF sizes are in points, 72 to the inch: 612 x 396 is 8.5 x 5.5 inches. The width is the same
  // 2159 tenths of a millimetre that the image test uses.
  EXPECT_TRUE(pages.contains(QRegularExpression("Page size:\\s+612(\\.\\d+)? x 396")));

  // With -singlefile pdftoppm adds no page number to the name, only the extension, so the picture
  // is slip.png.
  RunTool("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, dir.filePath("slip")});
  QImage page(dir.filePath("slip.png"));
  ASSERT_FALSE(page.isNull());
  SaveShot(page, "sample_slip_pdf.png");
}

// Whether the part of `image` under `box` (tenths of a millimetre) has a
// pixel darker than light grey.
bool HasInk(const QImage& image, const QRect& box, double dpi) {
  // An inch is 254 tenths of a millimetre; at 150 dpi a box 100 wide covers 59 pixels. Widths and
  // heights are held to at least one pixel, or a thin rule would be rounded away and never found.
  double scale = dpi / 254.0;
  QRect pixels(static_cast<int>(box.x() * scale), static_cast<int>(box.y() * scale),
               std::max(1, static_cast<int>(box.width() * scale)),
               std::max(1, static_cast<int>(box.height() * scale)));
  // Pixels outside the image can't be read. A box wholly off the page leaves nothing to loop over
  // and counts as having no ink.
  pixels = pixels.intersected(image.rect());
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 160) return true;
    }
  }
  return false;
}

TEST(SampleSlipTest, RenderedPageHasInkWhereTheLayoutPutsIt) {
  EnsureApplication();
  QTemporaryDir dir;
  SampleSlip slip(WriteLogo(dir));
  PageModel model = slip.Report().Prepare();
  ASSERT_EQ(model.pages.size(), 1u);
  constexpr double kDpi = 150;
  QImage image = RenderPage(model, 0, kDpi);
  SaveShot(image, "sample_slip_page.png");
  // 2159 x 150 / 254 is exactly 1275 pixels.
  EXPECT_EQ(image.width(), qCeil(2159 * kDpi / 254));
  const Page& page = model.pages[0];
  for (const char* name : {"QRImage1", "QRLabel1", "ShopName", "V_NAME", "TOTAL", "GrandTotal",
                           "QRShape3", "QRLabel15"}) {
    auto items = ItemsNamed(page, name);
    ASSERT_FALSE(items.empty()) << name;
    for (const PlacedItem* item : items) EXPECT_TRUE(HasInk(image, item->box, kDpi)) << name;
  }
  // Nothing between the last line and the footer, nor in the right margin.
  int last_line = ItemsNamed(page, "V_NAME").back()->box.bottom();
  int footer = ItemsNamed(page, "QRShape3")[0]->box.top();
  // Starts half a millimetre below the last name and ends about as far above the footer's rule, so
  // ink on the edge of either doesn't count. It reaches from 114 to 2113 of the 2159 across.
  EXPECT_FALSE(HasInk(image, QRect(114, last_line + 5, 2000, footer - last_line - 10), kDpi));
  // Text is never cut to its box: a caption in a box lower than its line
  // still prints its vowels below the box.
  slip.Report().Element<TQRLabel>("QRLabel14").SetHeight(Length::Mm(1));
  // The first model holds boxes already placed, so the new height shows only in a model prepared
  // again.
  PageModel squeezed = slip.Report().Prepare();
  QImage squeezed_image = RenderPage(squeezed, 0, kDpi);
  QRect box = ItemsNamed(squeezed.pages[0], "QRLabel14")[0]->box;
  EXPECT_EQ(box.height(), 10);
  // One millimetre is 10 units. The strip looked at begins just under the box and is 6 mm high, so
  // ink in it can't come from inside the box.
  EXPECT_TRUE(HasInk(squeezed_image, QRect(box.left(), box.bottom() + 1, box.width(), 60), kDpi));
}

TEST(SampleSlipTest, PrinterPathWritesTheSamePages) {
  EnsureApplication();
  QTemporaryDir dir;
  SampleSlip slip(WriteLogo(dir));
  // Writing to a PDF file lets the printer path run on a machine that has no printer, and gives a
  // result whose text can be read back.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("printed.pdf"));
  PrinterFacts facts = FactsOf(printer);
  EXPECT_FALSE(facts.is_printer_canvas);
  EXPECT_GT(facts.dpi_x, 0);
  // The file has to be complete when this returns: it is read while the printer object still
  // exists.
  PrintPages(slip.Report().Prepare(), printer);
  QString text = PdfText(dir.filePath("printed.pdf"));
  EXPECT_TRUE(text.contains("1,284.50")) << text.toStdString();
  EXPECT_TRUE(text.contains("ปู่ย่าเล่านิทาน")) << text.toStdString();
}

TEST(SampleSlipTest, MissingLogoStopsTheRun) {
  EnsureApplication();
  QTemporaryDir dir;
  // No logo is written, so the path names nothing. Building the slip must still succeed, as the
  // picture is loaded only when the run calls BeforePrint; the exception then leaves ExportToPdf
  // before an output file exists.
  SampleSlip slip(dir.filePath("logo.bmp"));
  EXPECT_THROW(slip.Report().ExportToPdf(dir.filePath("slip.pdf")), plat::Exception);
  EXPECT_FALSE(QFile::exists(dir.filePath("slip.pdf")));
}

}  // namespace
}  // namespace plat::report
