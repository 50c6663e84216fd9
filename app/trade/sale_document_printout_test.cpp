// The sale document layouts: the scenario's tax invoice read back from its
// PDF, titles and switches by kind, variant and stationery, detail heights
// by the attribute lines, and the print dispatch by LINE5.

#include "app/trade/sale_document_printout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/shop/app_values.h"
#include "app/shop/text/baht_text.h"
#include "app/trade/testing/trade_document_test_support.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/report/ink_test_support.h"
#include "platform/report/page_model.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/text_elements.h"
#include "platform/report/text_measure.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing_application.h"

namespace app {
namespace {

using plat::report::PageModel;
using plat::report::PlacedItem;

// Gives each test a new shop database holding one tax invoice of two lines, and points the prn_
// globals at it. The line amounts are 160.50 and 96.30, together 256.80 with VAT inside, which
// splits into 240.00 and 16.80 at 7 %. Tests that need another document store one and change the
// globals; since those are shared by the whole process, the constructor sets them afresh for every
// test.
class SaleDocumentPrintoutTest : public plat::ui::testing::WithApplication {
 protected:
  SaleDocumentPrintoutTest() {
    AddScenarioRows(shop_);
    // The printout appends "logo.bmp" directly to this path, so the closing slash is required.
    data_path = shop_.Folder().string() + "/";
    db_file = shop_.FileName();
    max_conn = 5;
    multi_user = true;
    TradeDocumentStore sale(shop_.Database(), 2);
    // Thirty days of credit from 15/03/2567 end on 14/04/2567, the date the PDF test looks for.
    TradeHeader header = NewHeader(2, "1", "C0001", "15/03/2567", "30 \xc7.");
    header.Set("CUST_NAME", kCustomerName);
    header.Set("REF_ORDER", "PO-77");
    TradeLine line;
    line.pro_no = "P001";
    line.pro_name = kComicName;
    // 3 x 53.50 = 160.50. This line has only the first attribute, so its row takes the middle
    // height on the full design.
    line.pro_qty = 3;
    line.unit_price = 53.5;
    line.price = 160.5;
    line.attrib = "SN-0001";
    sale.InsertDocument(header, "SALE2", line, "1", 0, "000001");
    // The number is known only after the insert: "SALE2" and "000001" give SALE2000001, printed as
    // SALE-2-000001 where dashes are used.
    prn_inv_no = header.Text("INV_NO");
    // The same object is reused for the second line, so whatever is not set again, such as the
    // unit price, carries over. 2 x 53.50 = 107.00, less 10 % is 96.30.
    line.inv_no = prn_inv_no;
    line.pro_no = "P002";
    line.pro_name = kPenName;
    line.pro_qty = 2;
    line.discount = 10;
    line.price = 96.3;
    // Only the second attribute remains, which gives this row the full height of three lines.
    line.attrib.clear();
    line.attrib2 = "BLUE";
    sale.SaveLine(line, "1", 0);
    prn_kind = 2;
    prn_variant = 1;
  }

  // A line of `quantity` at `unit_price`, VAT by `v_status` at 7 %.
  static TradeLine VatLine(const std::string& name, double quantity, double unit_price,
                           const char* v_status) {
    // The price is left unset; callers check the stored totals or the printed amounts instead.
    TradeLine line;
    line.pro_name = name;
    line.pro_qty = quantity;
    line.unit_price = unit_price;
    line.v_status = v_status;
    line.tax_rate = 7;
    return line;
  }

  // A new document of `kind` (1 or 2) stored with its first line under
  // `vat_mode`; its number.
  std::string StoreDocument(int32_t kind, const TradeLine& first_line, double discount,
                            const std::string& vat_mode = "1") {
    // The prefix carries the kind as its last digit, "SALE1" or "SALE2". The header is passed to
    // the store and read afterwards, because the insert fills in its number.
    TradeDocumentStore store(shop_.Database(), kind);
    TradeHeader header = NewHeader(kind, vat_mode, "C0001", "15/03/2567", "30 \xc7.");
    store.InsertDocument(header, "SALE" + std::to_string(kind), first_line, vat_mode, discount,
                         "000001");
    return header.Text("INV_NO");
  }

  // The texts of the first page with their element names.
  static std::map<QString, const PlacedItem*> Items(const PageModel& pages) {
    // The pointers refer into the page model, so it must outlive the map. Detail elements repeat
    // once per row under one name and the last row wins; tests that need a certain row walk the
    // items themselves.
    std::map<QString, const PlacedItem*> items;
    for (const PlacedItem& item : pages.pages.at(0).items) items[item.name] = &item;
    return items;
  }
  // Returns "(none)" for an element that was not placed, which keeps it apart from one placed with
  // an empty text.
  static QString TextOf(const PageModel& pages, const char* name) {
    const auto items = Items(pages);
    const auto found = items.find(name);
    return found == items.end() ? QStringLiteral("(none)") : found->second->text;
  }

  // Collects the messages instead of showing them, so tests can count what the printout reported.
  plat::HeadlessDialogs dialogs_;
  FreshShopDatabase shop_{"d_rep_shop"};
  QTemporaryDir output_;
};

// The expected totals follow from the fixture's lines: 160.50 + 96.30 = 256.80, of which 16.80 is
// VAT. "SN-0001" and "BLUE" show that both attribute lines print on the full design.
TEST_F(SaleDocumentPrintoutTest, TaxInvoiceReadsBackFromItsPdf) {
  SaleDocumentPrintout printout(SaleLayout::kPrnDO8);
  const QString pdf = output_.filePath("tax_invoice.pdf");
  printout.Report().ExportToPdf(pdf);
  const QString text = plat::report::testing::PdfText(pdf);
  for (const char* expected :
       {"SALE-2-000001", "240.00", "16.80", "256.80", "< สองร้อยห้าสิบหกบาท แปดสิบสตางค์ >",
        "ใบส่งสินค้า/ใบกำกับภาษี", "TAX INVOICE", "14/04/2567", "SN-0001", "BLUE"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                            << text.toStdString();
  }
  // A missing logo is reported once; the document still prints.
  printout.Report().Prepare();
  // Two runs of one printout, the export and the extra Prepare, lead to a single message. The
  // expected text is converted to CP 874 because that is how the messages are kept.
  const std::vector<std::string> shown = dialogs_.Texts();
  EXPECT_EQ(std::count(shown.begin(), shown.end(),
                       plat::ui::ToCp874(QString::fromUtf8("ไม่พบรูป logo.bmp"))),
            1);
}

TEST_F(SaleDocumentPrintoutTest, DetailHeightFollowsTheAttributeLines) {
  SaleDocumentPrintout printout(SaleLayout::kPrnDO9);
  const PageModel pages = printout.Report().Prepare();
  std::vector<int> name_tops;
  std::vector<QString> numbers;
  for (const PlacedItem& item : pages.pages.at(0).items) {
    if (item.name == "PRO_NAME") name_tops.push_back(item.box.top());
    if (item.name == "QRSysData1") numbers.push_back(item.text);
    EXPECT_NE(item.name, "PRO_NO");  // the line number takes its place
  }
  ASSERT_EQ(name_tops.size(), 2u);
  // The distance between the two names is the height of the first row. Boxes are measured in
  // tenths of a millimetre, so 135 stands for 13.5 mm.
  EXPECT_EQ(name_tops[1] - name_tops[0], 135);  // ATTRIB only: 13.5 mm
  EXPECT_EQ(numbers, (std::vector<QString>{"1", "2"}));
  EXPECT_EQ(TextOf(pages, "QRLabel7"), QString::fromUtf8("ลำดับที่"));
}

TEST_F(SaleDocumentPrintoutTest, TitlesBySaleKindVariantAndStationery) {
  // Each row gives the values handed over and what must appear: the title, the cashier line
  // QRLabel24 and the frame QRShape10. Variant 0 carries neither title nor frames, and LINE1 "0"
  // removes the frames while the title stays.
  const struct {
    int32_t kind;
    int32_t variant;
    const char* line1;
    const char* title;
    bool cashier;
    bool frames;
  } cases[] = {{1, 1, "1", "ใบส่งของ", false, true},
               {1, 2, "1", "ใบเสร็จรับเงิน", true, true},
               {2, 2, "1", "ใบเสร็จรับเงิน/ใบกำกับภาษี", true, true},
               {2, 0, "1", "(none)", false, false},
               {1, 2, "0", "ใบเสร็จรับเงิน", true, false}};
  for (const auto& c : cases) {
    // The setting is changed before the printout is prepared, because the shop row is read at that
    // moment. The stored document remains the fixture's one of kind 2; just the kind and variant
    // handed over differ.
    shop_.Exec(std::string("UPDATE veltosys SET LINE1 = '") + c.line1 + "'");
    prn_kind = c.kind;
    prn_variant = c.variant;
    SaleDocumentPrintout printout(SaleLayout::kPrnDO8);
    const PageModel pages = printout.Report().Prepare();
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.variant << "/" << c.line1);
    const QString title = TextOf(pages, "QRLabel1");
    EXPECT_EQ(title, c.variant == 0 ? QString("(none)") : QString::fromUtf8(c.title));
    EXPECT_EQ(Items(pages).count("QRLabel24") == 1, c.cashier);
    EXPECT_EQ(Items(pages).count("QRShape10") == 1, c.frames);
    // For kind 1 the VAT caption is empty, and the element is then expected to be absent from the
    // page.
    EXPECT_EQ(Items(pages).count("QRLabel54") == 1, c.kind == 2);  // the VAT value
    EXPECT_EQ(TextOf(pages, "QRLabel30").isEmpty(), false);        // the tax-ID line
  }
}

// Each design printed to PDF and read back: its number, totals and the
// captions that only it carries.
TEST_F(SaleDocumentPrintoutTest, EveryLayoutPrintsTheDocument) {
  // The absent texts matter as much as the expected ones. "P001" must vanish where a running
  // number takes the first column, and "BLUE", the second attribute, prints on the full design
  // only. The bilingual layouts show the number without dashes, and TPrnDO2 prints a discount of
  // 0.00 where TPrnDO9s leaves it out.
  const struct {
    SaleLayout layout;
    const char* file;
    std::vector<const char*> expected;
    std::vector<const char*> absent;
  } cases[] = {
      {SaleLayout::kPrnDO8, "TPrnDO8", {"SALE-2-000001", "P001"}, {}},
      {SaleLayout::kPrnDO9, "TPrnDO9", {"SALE-2-000001", "ลำดับที่"}, {"P001"}},
      {SaleLayout::kPrnDO2,
       "TPrnDO2",
       {"SALE2000001", "ใบส่งสินค้าและใบกำกับภาษี", "0.00", "CUSTOMER NO.", "P001", "หนังสือการ์ตูน SN-0001",
        "< สองร้อยห้าสิบหกบาท แปดสิบสตางค์ >"},
       {"BLUE", "Fax."}},
      {SaleLayout::kPrnDO1, "TPrnDO1", {"SALE2000001", "NO."}, {"P001"}},
      {SaleLayout::kPrnDO9s,
       "TPrnDO9s",
       {"SALE-2-000001", "ใบส่งสินค้า/ใบกำกับภาษี", "รวมทั้งสิ้น", "P001"},
       {"ส่วนลด", "สองร้อย", "BLUE", "ราคาสุทธิ"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    SaleDocumentPrintout printout(c.layout);
    const QString pdf = output_.filePath(QString(c.file) + ".pdf");
    printout.Report().ExportToPdf(pdf);
    const QString text = plat::report::testing::PdfText(pdf);
    std::vector<const char*> expected = c.expected;
    // The three totals are the same on all five layouts, so they are added here and not repeated
    // in each case.
    for (const char* amount : {"240.00", "16.80", "256.80"}) expected.push_back(amount);
    for (const char* wanted : expected) {
      EXPECT_TRUE(text.contains(QString::fromUtf8(wanted))) << wanted << "\n" << text.toStdString();
    }
    for (const char* unwanted : c.absent) {
      EXPECT_FALSE(text.contains(QString::fromUtf8(unwanted))) << unwanted;
    }
    if (const char* dir = std::getenv("RZ_UI_PICTURES")) {
      // QFile::copy does not overwrite, so a picture left by an earlier run has to go first.
      QFile::remove(QDir(dir).filePath(QString(c.file) + ".pdf"));
      QFile::copy(pdf, QDir(dir).filePath(QString(c.file) + ".pdf"));
    }
  }
}

// A document mixing an item with VAT added (2 x 53.50) and one with VAT
// inside (120.00): every layout and variant prints the totals the window
// showed and stored, 219.15 / 15.34 / 234.49, not the figures of one VAT
// mode for all lines.
TEST_F(SaleDocumentPrintoutTest, AMixedVatDocumentPrintsWhatTheWindowStored) {
  // 2 x 53.50 = 107.00 takes 7.49 VAT on top. The 120.00 below holds 7.85 VAT inside, leaving
  // 112.15. The totals are therefore 219.15, 15.34 and 234.49.
  const TradeLine added = VatLine(kComicName, 2, 53.5, "0");
  prn_inv_no = StoreDocument(2, added, 0);
  TradeLine inside = VatLine(kPenName, 1, 120, "1");
  inside.inv_no = prn_inv_no;
  TradeDocumentStore(shop_.Database(), 2).SaveLine(inside, "1", 0);
  const std::vector<std::string> stored = shop_.Column(
      "select TOTAL from invoice where INV_NO = '" + prn_inv_no + "'");
  ASSERT_EQ(stored.size(), 1u);
  // The stored total is checked first, so a failure further down points to the printing and not to
  // the document. The tolerance is half of the smallest coin.
  ASSERT_NEAR(std::stod(stored[0]), 219.15, 0.005);
  const QString words = "<" + plat::ui::ToQString(ThaiBahtText("234.49")) + ">";
  // Every design as a tax invoice; the full page also as receipt and set.
  const std::pair<SaleLayout, int32_t> cases[] = {
      {SaleLayout::kPrnDO8, 1}, {SaleLayout::kPrnDO8, 2},  {SaleLayout::kPrnDO8, 0},
      {SaleLayout::kPrnDO9, 1}, {SaleLayout::kPrnDO2, 1},  {SaleLayout::kPrnDO1, 1},
      {SaleLayout::kPrnDO9s, 1}};
  for (const auto& [layout, variant] : cases) {
    SCOPED_TRACE(testing::Message()
                 << "layout " << static_cast<int>(layout) << " variant " << variant);
    prn_variant = variant;
    SaleDocumentPrintout printout(layout);
    // Layout and variant are both part of the name, so no case overwrites the file of another.
    const QString pdf = plat::ui::testing::PictureDir() +
                        QString("/sale_layout%1_variant%2_mixed_vat.pdf")
                            .arg(static_cast<int>(layout))
                            .arg(variant);
    printout.Report().ExportToPdf(pdf);
    const QString text = plat::report::testing::PdfText(pdf);
    for (const char* amount : {"219.15", "15.34", "234.49"}) {
      EXPECT_TRUE(text.contains(amount)) << amount << "\n" << text.toStdString();
    }
    // These come from treating both lines as having VAT inside: 107.00 + 120.00 = 227.00, which
    // splits into 212.15 and 14.85.
    for (const char* amount : {"212.15", "14.85", "227.00"}) {
      EXPECT_FALSE(text.contains(amount)) << amount;
    }
    // The short design has no line for the amount in words.
    if (layout != SaleLayout::kPrnDO9s) {
      EXPECT_TRUE(text.contains(words)) << text.toStdString();
    }
  }
}

// A reference of the column's full 20 characters prints within its box on
// the bilingual designs, whole or cut with "…", never a glyph cut in half.
TEST_F(SaleDocumentPrintoutTest, AFullReferencePrintsWithinItsBox) {
  const QString reference = "REF-1234567890-ABCDE";
  shop_.Exec("update invoice set REF_ORDER = '" + reference.toStdString() +
             "' where INV_NO = '" + prn_inv_no + "'");
  for (SaleLayout layout : {SaleLayout::kPrnDO2, SaleLayout::kPrnDO1}) {
    SCOPED_TRACE(static_cast<int>(layout));
    SaleDocumentPrintout printout(layout);
    const PageModel pages = printout.Report().Prepare();
    const auto items = Items(pages);
    ASSERT_TRUE(items.count("REF_ORDER"));
    const PlacedItem& printed = *items.at("REF_ORDER");
    // The width is measured in the font the item was placed with, which may be smaller than the
    // one in the layout.
    EXPECT_LE(plat::report::TextWidth(printed.font, printed.text), printed.box.width());
    // Either the whole reference, or a true beginning of it followed by the mark; chopped(1) takes
    // the mark off before comparing.
    EXPECT_TRUE(printed.text == reference ||
                (printed.text.endsWith(QChar(0x2026)) && reference.startsWith(printed.text.chopped(1))))
        << printed.text.toStdString();
    const QString pdf = plat::ui::testing::PictureDir() +
                        QString("/sale_layout%1_reference.pdf").arg(static_cast<int>(layout));
    printout.Report().ExportToPdf(pdf);
    // The page model is only a plan of the page, so the PDF is read back to confirm that it
    // carries the same text.
    EXPECT_TRUE(plat::report::testing::PdfText(pdf).contains(printed.text));
  }
}

// VAT on top stores the header's rate as 0 while its lines bore 7 %: every
// design prints the rate the VAT was worked at beside that VAT.
TEST_F(SaleDocumentPrintoutTest, VatOnTopPrintsTheRateItsLinesWereTaxedAt) {
  // 352.71 at 7 % is 24.6897, stored as 24.69. The last argument "0" selects VAT on top for the
  // header, matching the line's own "0".
  prn_inv_no = StoreDocument(2, VatLine(kComicName, 1, 352.71, "0"), 0, "0");
  const auto stored = [&](const char* column) {
    return std::stod(shop_.Column(std::string("select ") + column +
                                  " from invoice where INV_NO = '" + prn_inv_no + "'")
                         .at(0));
  };
  // Makes sure the header really holds 0. Otherwise a printout that took the header's rate could
  // pass the checks below.
  ASSERT_EQ(stored("TAX_RATE"), 0);
  ASSERT_NEAR(stored("TAX"), 24.69, 0.005);
  for (SaleLayout layout : {SaleLayout::kPrnDO8, SaleLayout::kPrnDO9, SaleLayout::kPrnDO2,
                            SaleLayout::kPrnDO1, SaleLayout::kPrnDO9s}) {
    SCOPED_TRACE(static_cast<int>(layout));
    SaleDocumentPrintout printout(layout);
    const PageModel pages = printout.Report().Prepare();
    EXPECT_EQ(TextOf(pages, "QRDBText13"), "7");
    const QString pdf = plat::ui::testing::PictureDir() +
                        QString("/sale_layout%1_vat_on_top.pdf").arg(static_cast<int>(layout));
    printout.Report().ExportToPdf(pdf);
    const QString text = plat::report::testing::PdfText(pdf);
    EXPECT_TRUE(text.contains("24.69")) << text.toStdString();
    // The word boundary keeps rates such as 10 % from matching, since no boundary lies between the
    // 1 and the 0.
    EXPECT_FALSE(text.contains(QRegularExpression("\\b0 ?%"))) << text.toStdString();
  }
}

// The logo comes from the data folder, else from the folder the program runs
// in; a shop that prints no logo is never told of a missing one.
TEST_F(SaleDocumentPrintoutTest, EveryLayoutFindsTheLogoWhereTheShopKeepsIt) {
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString data_logo = QDir(QString::fromStdString(data_path)).filePath("logo.bmp");
  // The current folder belongs to the whole process, so it is remembered here and restored after
  // the last case.
  const QString working = QDir::currentPath();
  const struct {
    const char* where;  // "data", "current" or "none"
    const char* line4;
    bool printed;
    bool reported;
  } cases[] = {{"data", "1", true, false},
               {"current", "1", true, false},
               {"none", "1", false, true},
               {"none", "0", false, false}};
  for (const auto& c : cases) {
    // Every case starts in a new empty folder and without a logo in the data folder, so a picture
    // saved for one case cannot be found by the next.
    QTemporaryDir current;
    QDir::setCurrent(current.path());
    QFile::remove(data_logo);
    if (std::string(c.where) == "data") picture.save(data_logo, "BMP");
    if (std::string(c.where) == "current") picture.save("logo.bmp", "BMP");
    shop_.Exec(std::string("UPDATE veltosys SET LINE4 = '") + c.line4 + "'");
    // All five layouts run against each case, because the design decides where the shop name goes
    // but must not change how the logo is found.
    for (SaleLayout layout : {SaleLayout::kPrnDO8, SaleLayout::kPrnDO9, SaleLayout::kPrnDO2,
                              SaleLayout::kPrnDO1, SaleLayout::kPrnDO9s}) {
      SCOPED_TRACE(testing::Message()
                   << c.where << " " << c.line4 << " layout " << static_cast<int>(layout));
      // Messages pile up over all cases, so the count before this printout is kept and only an
      // increase counts as a report.
      const size_t shown = dialogs_.Texts().size();
      SaleDocumentPrintout printout(layout);
      const PageModel pages = printout.Report().Prepare();
      const auto items = Items(pages);
      const auto logo = items.find("QRImage1");
      // An element may be placed with no picture in it, so the image itself is checked as well.
      EXPECT_EQ(logo != items.end() && !logo->second->image.isNull(), c.printed);
      EXPECT_EQ(dialogs_.Texts().size() > shown, c.reported);
    }
  }
  QDir::setCurrent(working);
}

// A document of kind 1 whose discount found no goods to come off (its one
// line deleted) prints the discount its totals applied: none.
TEST_F(SaleDocumentPrintoutTest, DiscountWithoutLinesPrintsWhatTheTotalsApplied) {
  TradeLine line;
  line.pro_name = kPenName;
  line.pro_qty = 1;
  prn_inv_no = StoreDocument(1, line, 15);
  TradeDocumentStore sale(shop_.Database(), 1);
  // The header keeps its discount while the only line goes, so there is a discount on record and
  // nothing to take it from.
  sale.DeleteLine(prn_inv_no, sale.ReadLines(prn_inv_no).at(0).auto_id, 15);
  prn_kind = 1;
  prn_variant = 2;
  // The three designs treat an applied discount of zero differently. The full one leaves it blank,
  // the bilingual one always prints the amount, and the short one prints 0.00 because the header
  // still carries a discount. The short design has no amount after discount, hence the null.
  const struct {
    SaleLayout layout;
    const char* discount;
    const char* after_discount;  // element of the amount after discount
  } cases[] = {{SaleLayout::kPrnDO8, "", "QRLabel59"},
               {SaleLayout::kPrnDO2, "0.00", "QRLabel60"},
               {SaleLayout::kPrnDO9s, "0.00", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    SaleDocumentPrintout printout(c.layout);
    const PageModel pages = printout.Report().Prepare();
    // An empty caption is not placed on the page, so blank is expected as "(none)".
    EXPECT_EQ(TextOf(pages, "QRLabel55"), c.discount[0] ? QString(c.discount) : "(none)");
    if (c.after_discount != nullptr) {
      EXPECT_EQ(TextOf(pages, c.after_discount), "0.00");
    }
    EXPECT_EQ(TextOf(pages, "QRLabel53"), "0.00");
  }
}

// A 47-character item name with its attribute, large amounts, the shop's
// tax ID and its longest address and contacts: every element of every
// layout keeps to its own place.
TEST_F(SaleDocumentPrintoutTest, LongDataLeavesEveryElementItsOwnPlace) {
  const QString name = QString::fromUtf8("สารานุกรมประวัติศาสตร์ไทยฉบับสมบูรณ์ เล่มที่ ๑๒");
  ASSERT_EQ(name.size(), 47);
  // Without a where clause this changes both lines, and 99 x 99,999.50 = 9,899,950.50 makes the
  // amounts wide. The header is not touched, so its totals stay those of the fixture. The Thai
  // text is converted to CP 874 before it enters the statement.
  shop_.Exec("UPDATE invoice1 SET PRO_NAME = '" + plat::ui::ToCp874(name) +
             "', PRO_QTY = 99, UNIT_PRICE = 99999.5, PRICE = 9899950.5");
  shop_.Exec(plat::ui::ToCp874(QString::fromUtf8(
      "UPDATE veltosys SET OF_TAXID = '1234567890123', LINE4 = '1', OF_ADD1 = '999/99 "
      "หมู่บ้านสวนหลวงพาร์ควิลล์ ซอยอ่อนนุช 17 แยก 5 ถนนสุขุมวิท 77 แขวงสวนหลวง', OF_ADD2 = "
      "'เขตสวนหลวง', OF_ADD4 = 'กรุงเทพมหานคร', OF_TEL = '02-111-2222 ต่อ 1234, 081-234-5678', "
      "OF_FAX = '02-111-2223 ต่อ 99', OF_EMAIL = 'customer.service.department@leafbooks-bkk.co.th'")));
  // A real picture makes the logo take up its room, so the shop name beside it is tested in its
  // shifted position.
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  picture.save(QDir(QString::fromStdString(data_path)).filePath("logo.bmp"), "BMP");
  for (int32_t variant : {1, 2}) {
    prn_variant = variant;
    for (SaleLayout layout : {SaleLayout::kPrnDO8, SaleLayout::kPrnDO9, SaleLayout::kPrnDO2,
                              SaleLayout::kPrnDO1, SaleLayout::kPrnDO9s}) {
      SCOPED_TRACE(testing::Message()
                   << "layout " << static_cast<int>(layout) << " variant " << variant);
      SaleDocumentPrintout printout(layout);
      const PageModel pages = printout.Report().Prepare();
      ASSERT_FALSE(pages.pages.empty());
      // Comparing with an empty list, instead of testing for emptiness, makes a failure name the
      // elements that collide.
      EXPECT_EQ(plat::report::testing::Collisions(pages.pages[0]), std::vector<std::string>{});
      const QString picture =
          plat::ui::testing::PictureDir() +
          QString("/sale_layout%1_variant%2_long").arg(static_cast<int>(layout)).arg(variant);
      printout.Report().ExportToPdf(picture + ".pdf");
      // Renders the first page as a PNG at 100 dpi beside the PDF, so the layout can also be
      // judged by eye.
      plat::report::testing::RunTool("pdftoppm", {"-png", "-r", "100", "-singlefile", "-f", "1",
                                                  "-l", "1", picture + ".pdf", picture});
    }
  }
}

// A description too long for its column even at the smallest legible size
// (46 wide characters and the serial number on TPrnDO1): it prints at that
// size on the row's baseline, cut with a visible mark.
TEST_F(SaleDocumentPrintoutTest, ATooLongDescriptionIsCutWithAMarkAtALegibleSize) {
  // Only the first line is changed. With its serial number the description becomes 46 + 1 + 7 = 54
  // characters.
  shop_.Exec("UPDATE invoice1 SET PRO_NAME = '" + std::string(46, 'W') + "' WHERE PRO_NO = 'P001'");
  SaleDocumentPrintout printout(SaleLayout::kPrnDO1);
  const PageModel pages = printout.Report().Prepare();
  const PlacedItem* description = nullptr;
  const PlacedItem* quantity = nullptr;
  for (const PlacedItem& item : pages.pages.at(0).items) {
    // Both elements repeat for each row; the null checks keep the first of each, which belong to
    // the same line.
    if (item.name == "QRLabel65" && description == nullptr) description = &item;
    if (item.name == "PRO_QTY" && quantity == nullptr) quantity = &item;
  }
  ASSERT_NE(description, nullptr);
  ASSERT_NE(quantity, nullptr);
  // 6.5 points is the smallest size allowed; the tiny allowance covers floating-point rounding.
  EXPECT_GE(plat::report::DeviceFont(description->font).pointSizeF(), 6.5 - 1e-9);
  EXPECT_TRUE(description->text.endsWith(QChar(0x2026))) << description->text.toStdString();
  // The element still carries the layout's font, while the placed item has the reduced one. Adding
  // each font's ascent to its box top gives the baseline, so a smaller description must sit lower
  // in the row to line up with the quantity. One unit, a tenth of a millimetre, is allowed for
  // rounding.
  const auto& element = printout.Report().Element<plat::report::TQRLabel>("QRLabel65");
  EXPECT_NEAR(description->box.top() + plat::report::TextAscent(description->font),
              quantity->box.top() + plat::report::TextAscent(element.Font()), 1);
  const QString picture = plat::ui::testing::PictureDir() + "/sale_layout_TPrnDO1_cut";
  printout.Report().ExportToPdf(picture + ".pdf");
  EXPECT_TRUE(plat::report::testing::PdfText(picture + ".pdf").contains(QChar(0x2026)));
  plat::report::testing::RunTool("pdftoppm", {"-png", "-r", "100", "-singlefile", "-f", "1", "-l",
                                              "1", picture + ".pdf", picture});
}

// Covers each accepted value, then one past the range and the empty text, for which
// PrintSaleDocument does nothing.
TEST(SaleLayoutTest, Line5ChoosesTheLayout) {
  EXPECT_EQ(LayoutForLine5("0"), SaleLayout::kPrnDO9s);
  EXPECT_EQ(LayoutForLine5("1"), SaleLayout::kPrnDO8);
  EXPECT_EQ(LayoutForLine5("6"), SaleLayout::kPrnDO8);
  EXPECT_EQ(LayoutForLine5("2"), SaleLayout::kPrnDO9);
  EXPECT_EQ(LayoutForLine5("3"), SaleLayout::kPrnDO9);
  EXPECT_EQ(LayoutForLine5("4"), SaleLayout::kPrnDO2);
  EXPECT_EQ(LayoutForLine5("5"), SaleLayout::kPrnDO1);
  EXPECT_EQ(LayoutForLine5("7"), std::nullopt);
  EXPECT_EQ(LayoutForLine5(""), std::nullopt);
}

}  // namespace
}  // namespace app
