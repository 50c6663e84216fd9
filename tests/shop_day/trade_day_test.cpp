// The trade side of a clerk's day on the real program, worked only through
// its screens: log in, set up a VAT shop with its document heads, register a
// customer, a supplier, a sales person and items with quantity-break prices,
// take goods in, sell across a price break, print the tax invoice; then, as
// a shop without VAT, two delivery notes on credit billed to the customer
// with their billing note; an EAN-13 label sheet; log out. The expected
// values are those of the trade documents', billing's and labels' own
// scenarios.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QImage>
#include <QRectF>
#include <string>
#include <vector>

#include "barcode/qt/pdf_pages.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window_registry.h"
#include "tests/shop_day/day_steps.h"

namespace shop_day {
namespace {

namespace driver = plat::ui::driver;

// The tax invoice step looks for this name as a literal of its own, so the two have to change
// together.
const char kCustomer[] = "ลูกค้าดี จำกัด";
// Registered in the sales person window and later picked from ComboBox3 by NewDocument, so both
// uses must have the same text.
const char kSalesPerson[] = "สมชาย";

// The first page of a printed PDF as a picture beside it, to be looked at.
void RenderFirstPage(const QString& pdf) {
  // Renders page 1 alone at 70 dpi, with the PDF's path plus "-look" as the output prefix. No
  // expectation reads the picture.
  plat::report::testing::RunTool("pdftoppm",
                                 {"-png", "-r", "70", "-f", "1", "-l", "1", pdf, pdf + "-look"});
}

// Turns the trade window's controls into clerk's actions, so that the steps below read as
// documents and lines. The helpers act on whatever document the window is showing, and the stock
// and settings helpers go through the day's runner and its database.
class TradeDayTest : public DayTest {
 protected:
  // Looked up on each call rather than kept, because steps close the window and open it again, and
  // the same window class serves both goods in and sales.
  QWidget& Trade() { return Window("Tmobile"); }
  std::string Shown(const char* name) {
    return driver::Text(ShopDayRunner::Control(Trade(), name)).toStdString();
  }

  // A new document's header: add, the party by code, the sales person, the
  // term (and the discount where the kind has one), save.
  void NewDocument(const char* party, const char* term, const char* discount = nullptr) {
    QWidget& trade = Trade();
    ShopDayRunner::Click(trade, "SpeedButton1");
    // The search mode is chosen before the party is typed, since Enter in Edit26 starts the search
    // and the steps pass codes, not names.
    ShopDayRunner::ChooseItem(trade, "RadioGroup2", 0);  // search by code
    ShopDayRunner::TypeAndEnter(trade, "Edit26", party);
    ShopDayRunner::Click(trade, "Button7");
    ShopDayRunner::Pick(trade, "ComboBox3", U(kSalesPerson));
    ShopDayRunner::Pick(trade, "ComboBox1", U(term));
    // A null discount leaves the field untouched, while "0" is typed in like any other value. The
    // intake and the VAT sale pass none; both delivery notes pass one.
    if (discount != nullptr) ShopDayRunner::Retype(trade, "DBEdit6", discount);
    ShopDayRunner::Click(trade, "SpeedButton8");
  }

  // Opens the line panel on the item `code`.
  void StartLine(const char* code) {
    // Quantity and FinishLine work on the panel this opens, so it has to come first. An empty code
    // opens a line without an item.
    ShopDayRunner::Click(Trade(), "BitBtn1");
    ShopDayRunner::TypeAndEnter(Trade(), "MaskEdit1", code);
  }
  void Quantity(const char* quantity) {
    ShopDayRunner::Retype(Trade(), "Edit5", quantity);
    // Enter makes the window take the quantity and show the matching price, which the sale step
    // reads from Edit10. It can be repeated on one open line, as that step does with 2 and then 3.
    driver::PressKey(ShopDayRunner::Control(Trade(), "Edit5"), Qt::Key_Return);
  }
  void FinishLine(const char* discount) {
    // The discount is a percentage: 10 on two pieces at 53.50 turns 107.00 into 96.30. The button
    // then stores the line, so the other fields must already be filled.
    ShopDayRunner::Retype(Trade(), "Edit6", discount);
    ShopDayRunner::Click(Trade(), "Button2");
  }
  void AddLine(const char* code, const char* quantity, const char* discount = "0") {
    StartLine(code);
    Quantity(quantity);
    FinishLine(discount);
  }
  // A line without an item (it moves no stock), its name, price and unit
  // typed.
  void AddFreeTextLine(const char* name, const char* quantity, const char* price,
                       const char* discount) {
    StartLine("");
    ShopDayRunner::TypeAndEnter(Trade(), "Edit8", U(name));
    // The quantity goes before the price because Enter on it can set the price field, as the sale
    // step shows for items; the typed price then stands.
    Quantity(quantity);
    ShopDayRunner::Retype(Trade(), "Edit7", U("ครั้ง"));
    ShopDayRunner::Retype(Trade(), "Edit10", price);
    FinishLine(discount);
  }

  // The item's stock on hand by the stock rule, checked against its stored
  // lines summed here.
  double CheckedStock(const std::string& code) {
    // A sum over no rows comes back as no row or as empty text, and std::stod would throw on the
    // latter, so both are read as 0.
    const auto sum = [&](const std::string& table, int post) {
      const std::vector<std::string> total =
          day_.Column("select sum(PRO_QTY) from " + table + " where PRO_NO = '" + code +
                      "' and STK_POST = " + std::to_string(post));
      return total.empty() || total[0].empty() ? 0.0 : std::stod(total[0]);
    };
    // Opening stock plus posted intake less posted sales. After the first sale P001 gives 0 + 10 -
    // 3 = 7 and P002 gives 5 + 0 - 2 = 3.
    const double from_lines = Number("select PRO_TOTAL from product where PRO_NO = '" + code + "'") +
                              sum("order1", 2) - sum("invoice1", 1);
    const double by_rule = day_.Stock(code).OnHand();
    // A mismatch is recorded with the item code and the test goes on; the caller then compares the
    // program's own figure with its expected number.
    EXPECT_DOUBLE_EQ(by_rule, from_lines) << code;
    return by_rule;
  }

  // Choice 1 is a shop with VAT and 0 one without. The choice also selects the sale number series:
  // SALE2000001 is made under VAT, SALE1000001 without it.
  void ChangeTaxSystem(int choice) {
    day_.ChooseMenu("N20");
    QWidget& settings = Window("TRef_rent_sys");
    ShopDayRunner::Click(settings, "btnEdit");
    ShopDayRunner::ChooseItem(settings, "rgTypeVat", choice);
    ShopDayRunner::Click(settings, "btnSave");
    ShopDayRunner::Click(settings, "btnClose");
  }
};

// The symbols of an A9 EAN-13 sheet printed at the label window's margins
// (top 2 mm, left 6 mm), read label by label from the page rendered at 300
// dpi: three labels a row 54.2 mm apart, rows 21.7 mm apart, each symbol
// 29.9 x 14.6 mm under its name.
std::vector<std::string> ReadA9Labels(const QString& pdf) {
  constexpr int kDpi = 300;
  const std::vector<QImage> pages = barcode::testing::RenderPdfPages(pdf, kDpi);
  // Any other page count gives an empty list, which the caller's check for 30 labels turns into a
  // failure.
  if (pages.size() != 1) return {};
  std::vector<std::string> read;
  for (int label = 0; label < 30; ++label) {
    // Remainder and quotient by 3 give the column and the row. Label 5 has index 4, so column 1
    // and row 1: its symbol starts at 6 + 4.8 + 54.2 = 65.0 mm from the left and 2 + 2.4 + 21.7 =
    // 26.1 mm from the top.
    const QRectF symbol(6 + 4.8 + 54.2 * (label % 3), 2 + 2.4 + 21.7 * (label / 3), 29.9, 14.6);
    read.push_back(
        barcode::testing::ReadSymbolAt(pages[0], symbol, kDpi, ZXing::BarcodeFormat::EAN13));
  }
  return read;
}

// Each step has a title, the clerk's actions and the checks on what they left. The steps share one
// shop and one database, so they cannot be reordered or run alone: later figures rest on the
// parties, prices, stock and numbers made earlier. Some steps also leave a window open for the
// next, and some checks press buttons after reading the state before them.
TEST_F(TradeDayTest, GoodsInSaleAcrossABreakTaxInvoiceBillingAndALabelSheet) {
  Run({
      {"admin logs in with the first password",
       [&] { LogIn(); },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         EXPECT_TRUE(day_.Main().MenuAction("mout_stock")->isEnabled());
         EXPECT_TRUE(day_.Main().MenuAction("m_R_Bill")->isEnabled());
         ShopDayRunner::Click(Window("Tpasswd"), "Button2");  // to work
       }},
      {"the shop's settings: VAT, heads ORDR and SALE, the full tax invoice layout, breaks at "
       "1, 3, 50, 100 and 500",
       [&] {
         day_.ChooseMenu("N20");
         QWidget& settings = Window("TRef_rent_sys");
         ShopDayRunner::Click(settings, "btnEdit");
         ShopDayRunner::Retype(settings, "eOF_NAME", U("ร้านหนังสือดี"));
         ShopDayRunner::Retype(settings, "eOF_ADD1", "12 Ratchada Rd.");
         ShopDayRunner::Retype(settings, "eOF_TAXID", "0105551234567");
         ShopDayRunner::Retype(settings, "eOF_TEL", "02-111-2222");
         // These heads begin the document numbers expected later: ORDR for goods in and SALE for
         // sales.
         ShopDayRunner::Retype(settings, "ePREFIX3", "ORDR");
         ShopDayRunner::Retype(settings, "ePREFIX4", "SALE");
         ShopDayRunner::ChooseItem(settings, "rgPrint", 1);      // blank paper, full layout
         ShopDayRunner::ChooseItem(settings, "rgPaperSale", 1);  // the full A4 document
         ShopDayRunner::ChooseItem(settings, "rgTypeVat", 1);    // VAT
         // Quantities from which the successive price levels apply. P001 costs 60 from 1 and 53.50
         // from 3, which is the break the sale step crosses.
         const char* const thresholds[] = {"1", "3", "50", "100", "500"};
         for (int k = 0; k < 5; ++k) {
           const std::string field = "eSCALE" + std::to_string(k + 1);
           ShopDayRunner::Retype(settings, field.c_str(), thresholds[k]);
         }
         ShopDayRunner::Click(settings, "btnSave");
         ShopDayRunner::Click(settings, "btnClose");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         EXPECT_EQ(Text("select TYPE_VAT from veltosys"), "1");
         EXPECT_EQ(Text("select LINE5 from veltosys"), "1");
         EXPECT_EQ(Text("select VIEW1 from veltosys"), "0");
         EXPECT_EQ(Text("select PREFIX3 from rent_sys"), "ORDR");
         EXPECT_EQ(Text("select PREFIX4 from rent_sys"), "SALE");
         EXPECT_EQ(Text("select SCALE2 from scale"), "3");
         EXPECT_EQ(Text("select SCALE5 from scale"), "500");
       }},
      {"customer C0001, supplier S0001 and sales person S01",
       [&] {
         const auto on_credit = [](QWidget& window) {
           ShopDayRunner::Pick(window, "ComboTerm", U("30 ว."));
         };
         const std::vector<std::pair<const char*, QString>> address = {
             {"EditAdd1", "99/1 Sukhumvit Rd."},
             {"EditAdd2", "Khlong Toei"},
             {"EditProvince", "Bangkok"},
             {"EditZip", "10110"},
             {"EditTel", "02-333-4444"}};
         // Customer and supplier share the address and differ in code and name, so the common
         // fields are appended to those two.
         const auto party = [&](const char* code, const char* name) {
           std::vector<std::pair<const char*, QString>> fields = {{"EditCode", code},
                                                                  {"EditName", U(name)}};
           fields.insert(fields.end(), address.begin(), address.end());
           return fields;
         };
         day_.ChooseMenu("N43");
         AddRow("TRef_Customer", party("C0001", kCustomer), on_credit);
         day_.CloseWindow("TRef_Customer");
         day_.ChooseMenu("N61");
         AddRow("TRef_Supply", party("S0001", "ผู้ขายดี"), on_credit);
         day_.CloseWindow("TRef_Supply");
         day_.ChooseMenu("N71");
         AddRow("TRef_Sale", {{"EditCode", "S01"}, {"EditName", U(kSalesPerson)}});
         day_.CloseWindow("TRef_Sale");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         // The stored text is in code page 874, so the expected term is converted from Unicode
         // before comparing.
         EXPECT_EQ(Text("select CUST_CRE from customer where CUST_NO = 'C0001'"),
                   plat::ui::ToCp874(U("30 ว.")));
         EXPECT_EQ(Text("select CUST_NO from supply"), "S0001");
         EXPECT_EQ(Text("select SALE_NO from sale"), "S01");
       }},
      {"items P001 (none, 40, 60, 53.50 from 3) and P002 (5, 30, 53.50), and a notebook",
       [&] {
         day_.ChooseMenu("N5");
         // The product type is registered before the items, because each of them picks it from the
         // type list by name.
         AddRow("TRef_Book_Type", {{"EditTypeNo", "01"}, {"EditTypeName", U("สินค้าทั่วไป")}});
         day_.CloseWindow("TRef_Book_Type");
         day_.ChooseMenu("N39");
         const auto goods = [](QWidget& window) {
           ShopDayRunner::Pick(window, "ComboProType", U("สินค้าทั่วไป"));
         };
         // EditSP2 is the price at the second threshold, here from 3 pieces. The opening total of
         // 0 means that P001's later stock comes from the intake alone.
         AddRow("TRef_Part_Rent",
                {{"EditProNo", "P001"},
                 {"EditProName", U("หนังสือการ์ตูน")},
                 {"EditProUnit", U("ชิ้น")},
                 {"EditBPrice", "40"},
                 {"EditSPrice", "60"},
                 {"EditSP2", "53.50"},
                 {"EditProTotal", "0"}},
                goods);
         AddRow("TRef_Part_Rent",
                {{"EditProNo", "P002"},
                 {"EditProName", U("ปากกา")},
                 {"EditProUnit", U("ชิ้น")},
                 {"EditBPrice", "30"},
                 {"EditSPrice", "53.50"},
                 {"EditProTotal", "5"}},
                goods);
         // Twelve digits on purpose: the label step has the window work out the thirteenth.
         AddRow("TRef_Part_Rent",
                {{"EditProNo", "885123456789"},
                 {"EditProName", U("สมุดบันทึก")},
                 {"EditProUnit", U("เล่ม")},
                 {"EditSPrice", "25"}},
                goods);
         day_.CloseWindow("TRef_Part_Rent");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         EXPECT_DOUBLE_EQ(Number("select PRO_BPRICE from product where PRO_NO = 'P001'"), 40);
         EXPECT_DOUBLE_EQ(Number("select PRO_SP2 from product where PRO_NO = 'P001'"), 53.5);
         EXPECT_DOUBLE_EQ(Number("select PRO_SPRICE from product where PRO_NO = 'P002'"), 53.5);
         EXPECT_DOUBLE_EQ(CheckedStock("P001"), 0);
         EXPECT_DOUBLE_EQ(CheckedStock("P002"), 5);
       }},
      {"15/03/2567: 10 of P001 taken in from S0001 for cash on ORDR4000001",
       [&] {
         // The date is set before the window opens and becomes the document's date. Years are
         // Buddhist ones, so 2567 is 2024.
         day_.SetToday(ThaiDay(15, 3, 2567));
         day_.ChooseMenu("m_instock");
         // Queued before NewDocument, since the prompt for a first number appears while the
         // document is being made. With the head and kind 4 the answer becomes ORDR4000001.
         day_.Dialogs().QueueInput("000001");  // the shop's first intake number
         NewDocument("S0001", "สด");
         AddLine("P001", "10");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kFirstNumberPrompt);
         EXPECT_EQ(Shown("DBEdit2"), "ORDR4000001");
         // Prices include 7% VAT. Ten at 40 make 400.00, of which 400 / 1.07 = 373.83 is the value
         // before tax and 26.17 the tax.
         EXPECT_EQ(Shown("Label55"), "373.83");
         EXPECT_EQ(Shown("Label16"), "26.17");
         EXPECT_EQ(Shown("Panel3"), "400.00");
         const std::string header = " from order0 where INV_NO = 'ORDR4000001'";
         // The wider tolerance allows for the value before tax being stored unrounded, as 373.8318
         // would be; the sum of 400 is exact and is held to 1e-9.
         EXPECT_NEAR(Number("select TOTAL" + header), 373.83, 0.005);
         EXPECT_NEAR(Number("select TAX" + header), 26.17, 0.005);
         EXPECT_NEAR(Number("select SUM_TOTAL" + header), 400.00, 1e-9);
         // The cash intake counts as settled at once, while the credit sale in the next step
         // starts with 0.
         EXPECT_EQ(Text("select FG_OK" + header), "1");
         EXPECT_EQ(Text("select INV_DATE" + header), "15/03/2567");
         EXPECT_DOUBLE_EQ(Number("select UNIT_PRICE from order1 where PRO_NO = 'P001'"), 40);
         EXPECT_DOUBLE_EQ(CheckedStock("P001"), 10);
         EXPECT_TRUE(day_.SavePicture("trade_day_intake"));
         day_.CloseWindow("Tmobile");
       }},
      {"a sale to C0001 on 30 days: 2 of P001 cost 60, 3 cost 53.50 each",
       [&] {
         day_.ChooseMenu("mout_stock");
         day_.Dialogs().QueueInput("000001");  // the shop's first sale number
         NewDocument("C0001", "30 ว.");
         StartLine("P001");
         // Two pieces are below the threshold of 3 and cost 60 each. Raising the quantity to 3 on
         // the same open line must bring the price down to 53.50, and it is this second quantity
         // that gets stored.
         Quantity("2");
         EXPECT_EQ(Shown("Edit10"), "60");
         Quantity("3");
         EXPECT_EQ(Shown("Edit10"), "53.5");
         FinishLine("0");
         AddLine("P002", "2", "10");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kFirstNumberPrompt);
         EXPECT_EQ(Shown("DBEdit2"), "SALE2000001");
         // Thirty days from 15/03 end on 14/04, as March has 31 days.
         EXPECT_EQ(Shown("DBEdit4"), "14/04/2567");
         // Three at 53.50 make 160.50 and two at 53.50 less 10% make 96.30, together 256.80 with
         // VAT. Divided by 1.07 that is 240.00, leaving 16.80 of tax.
         EXPECT_EQ(Shown("Label55"), "240.00");
         EXPECT_EQ(Shown("Label16"), "16.80");
         EXPECT_EQ(Shown("Panel3"), "256.80");
         const std::string header = " from invoice where INV_NO = 'SALE2000001'";
         // The billing number is made of 0, the year 67, the month 04 of the due date, the kind 2
         // and the customer's code.
         EXPECT_EQ(Text("select P_BILL" + header), "067042C0001");
         EXPECT_EQ(Text("select DUE_DATE" + header), "14/04/2567");
         EXPECT_EQ(Text("select FG_OK" + header), "0");
         EXPECT_NEAR(Number("select TOTAL" + header), 240.00, 1e-9);
         EXPECT_NEAR(Number("select TAX" + header), 16.80, 1e-9);
         EXPECT_NEAR(Number("select SUM_TOTAL" + header), 256.80, 1e-9);
         EXPECT_DOUBLE_EQ(Number("select UNIT_PRICE from invoice1 where PRO_NO = 'P001'"), 53.5);
         EXPECT_DOUBLE_EQ(CheckedStock("P001"), 7);
         EXPECT_DOUBLE_EQ(CheckedStock("P002"), 3);
         // The window stays open on this sale: the next two steps try another line on it and print
         // it.
         EXPECT_TRUE(day_.SavePicture("trade_day_sale"));
       }},
      {"8 more of P001 are refused: 7 are left",
       [&] { AddLine("P001", "8"); },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), std::vector<std::string>{"จำนวนไม่พอ..."});
         // Still the two lines of the sale, so the refused one was not stored, and the stock below
         // stays at 7.
         EXPECT_EQ(day_.Column("select AUTO from invoice1").size(), 2u);
         EXPECT_DOUBLE_EQ(CheckedStock("P001"), 7);
       }},
      {"the tax invoice is previewed and printed to PDF",
       [&] { ShopDayRunner::Click(Trade(), "SpeedButton9"); },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         const QString pdf = PrintPreviewedSlip("trade_day_tax_invoice.pdf");
         RenderFirstPage(pdf);
         const QString text = PdfText(pdf);
         // The printed number is split by dashes, unlike the stored SALE2000001. The last text is
         // the total of 256.80 spelled out in Thai words.
         for (const char* expected :
              {"ใบส่งสินค้า/ใบกำกับภาษี", "SALE-2-000001", "14/04/2567", "ลูกค้าดี จำกัด", "240.00",
               "16.80", "256.80", "< สองร้อยห้าสิบหกบาท แปดสิบสตางค์ >"}) {
           EXPECT_TRUE(text.contains(Printed(expected))) << expected << "\n" << text.toStdString();
         }
         day_.CloseWindow("Tmobile");
       }},
      {"without VAT: delivery notes of 10/03/2567 (less 20) and 20/03/2567 to C0001",
       [&] {
         // Switched before the trade window opens, so the new documents fall in the series without
         // VAT. That series has no number yet, which is why the first-number prompt comes up
         // again.
         ChangeTaxSystem(0);
         day_.SetToday(ThaiDay(10, 3, 2567));
         day_.ChooseMenu("mout_stock");
         day_.Dialogs().QueueInput("000001");  // the first delivery note number
         NewDocument("C0001", "30 ว.", "20");
         // Three at 10 less 10% make 27 and five at 100 make 500, so 527 in all. The document's
         // own discount of 20 is an amount, not a percentage, and leaves 507 with no tax added.
         AddFreeTextLine("ค่าห่อปก", "3", "10", "10");
         AddFreeTextLine("ค่าเข้าเล่ม", "5", "100", "0");
         EXPECT_EQ(Shown("Label55"), "527.00");
         EXPECT_EQ(Shown("Label19"), "20.00");
         EXPECT_EQ(Shown("Panel3"), "507.00");
         // The date moves on while the window is open, and the second note must follow it: its due
         // date is 19/04, not 09/04. It takes number 000002 without a prompt, so one queued answer
         // covers both notes.
         day_.SetToday(ThaiDay(20, 3, 2567));
         NewDocument("C0001", "30 ว.", "0");
         AddFreeTextLine("ค่าเข้าเล่ม", "1", "93", "0");
         day_.CloseWindow("Tmobile");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kFirstNumberPrompt);
         // The digit after SALE keeps out the VAT sale, whose number begins with SALE2.
         const std::string notes = " from invoice where INV_NO like 'SALE1%' order by INV_NO";
         EXPECT_EQ(day_.Column("select INV_NO" + notes),
                   (std::vector<std::string>{"SALE1000001", "SALE1000002"}));
         // Same customer, same due month and same kind give both notes one billing number, which
         // is what lets the next step bill them together.
         EXPECT_EQ(day_.Column("select P_BILL" + notes),
                   (std::vector<std::string>{"067041C0001", "067041C0001"}));
         EXPECT_EQ(day_.Column("select DUE_DATE" + notes),
                   (std::vector<std::string>{"09/04/2567", "19/04/2567"}));
         EXPECT_EQ(day_.Column("select SUM_TOTAL" + notes),
                   (std::vector<std::string>{"507", "93"}));
         // Lines without items move no stock.
         EXPECT_DOUBLE_EQ(CheckedStock("P001"), 7);
       }},
      {"15/04/2567: April's bills of C0001 listed, its billing note printed, paid",
       [&] {
         // Both delivery notes fall due in April, the month of this date.
         day_.SetToday(ThaiDay(15, 4, 2567));
         day_.ChooseMenu("m_R_Bill");
         ShopDayRunner::ChooseItem(Window("TP_Bill2"), "RadioGroup1", 0);  // not yet dealt with
       },
       [&] {
         QWidget& billing = Window("TP_Bill2");
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         auto& list = driver::Find<QAbstractItemView>(billing, "DBGrid1");
         // The VAT sale is due in April too but is not among the rows. This is an ASSERT because
         // the cell checks below need both rows; it leaves this check function only.
         ASSERT_EQ(list.model()->rowCount(), 2);
         EXPECT_EQ(driver::CellText(list, 0, 0), "067041C0001");
         EXPECT_EQ(driver::CellText(list, 0, 2), "507.00");
         EXPECT_EQ(driver::CellText(list, 1, 2), "93.00");
         // 507 and 93 make 600. The list total and the group total agree because the two rows form
         // a single billing group.
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(billing, "LabelListTotal")), "600.00");
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(billing, "LabelGroupTotal")), "600.00");
         EXPECT_TRUE(day_.SavePicture("trade_day_billing"));

         // Printing and payment are done here, after the list has been read, so the checks above
         // see the bills while they are still unpaid.
         ShopDayRunner::Click(billing, "ButtonBillingNote");
         const QString pdf = PrintPreviewedSlip("trade_day_billing_note.pdf");
         RenderFirstPage(pdf);
         const QString text = PdfText(pdf);
         // The billing number 067041C0001 is printed with dashes between its parts, and 600 is
         // also spelled out in Thai.
         for (const char* expected : {"ใบวางบิล", "0-67-04-1-C0001", "< หกร้อยบาทถ้วน>", "600.00",
                                      "SALE-1-000001", "09/04/2567", "19/04/2567"}) {
           EXPECT_TRUE(text.contains(Printed(expected))) << expected << "\n" << text.toStdString();
         }

         ShopDayRunner::Click(billing, "ButtonEdit");
         ShopDayRunner::ChooseItem(billing, "RadioGroup2", 1);  // money received
         // One save settles the whole group: both notes turn to 1, while the VAT sale, under
         // another billing number, has to stay at 0.
         ShopDayRunner::Click(billing, "ButtonSave");
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         EXPECT_EQ(day_.Column("select FG_OK from invoice where INV_NO like 'SALE1%'"),
                   (std::vector<std::string>{"1", "1"}));
         EXPECT_EQ(Text("select FG_OK from invoice where INV_NO = 'SALE2000001'"), "0");
         day_.CloseWindow("TP_Bill2");
       }},
      {"an A9 sheet of the notebook's EAN-13, labels 1 to 3 left empty, names on the right",
       [&] {
         day_.ChooseMenu("m_barcode");
         QWidget& labels = Window("Tprint_barcode");
         ShopDayRunner::ChooseItem(labels, "RadioGroup1", 1);  // the 13th digit worked out
         // The beginning of the name is enough to find the notebook, the one registered item whose
         // name starts this way.
         ShopDayRunner::TypeAndEnter(labels, "Edit5", U("สมุด"));
         for (const char* position : {"A9Pos1", "A9Pos2", "A9Pos3"}) {
           // These positions are the first row of the sheet. Clicking them takes them out of the
           // print, so reading them back must find no symbol.
           driver::Click(ShopDayRunner::Control(labels, position));
         }
         ShopDayRunner::ChooseItem(labels, "RadioGroup3", 1);  // names shown
         ShopDayRunner::ChooseItem(labels, "RadioGroup4", 2);  // on the right
         ShopDayRunner::Click(labels, "Button2");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         // EAN-13 weights the twelve digits 1 and 3 in turn. For 885123456789 the sum is 132, and
         // 8 more reach the next multiple of ten, so the thirteenth digit is 8.
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(Window("Tprint_barcode"), "Edit1")),
                   "8851234567898");
         const QString pdf = PrintPreviewedSlip("trade_day_labels_a9.pdf");
         RenderFirstPage(pdf);
         const std::vector<std::string> read = ReadA9Labels(pdf);
         // Stops here if the sheet did not come out as one page, for which ReadA9Labels returns
         // nothing.
         ASSERT_EQ(read.size(), 30u);
         for (size_t label = 0; label < read.size(); ++label) {
           // The index starts at 0, so the first three are labels 1 to 3; the message adds 1 to
           // name the label as the sheet counts it.
           EXPECT_EQ(read[label], label < 3 ? "<unread>" : "8851234567898") << label + 1;
         }
         day_.CloseWindow("Tprint_barcode");
       }},
      {"the clerk logs out",
       [&] { LogOut(); },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         // The menus for goods in and billing, used earlier in the day, must be disabled again,
         // and the login window must not be left open.
         EXPECT_FALSE(day_.Main().MenuAction("m_instock")->isEnabled());
         EXPECT_FALSE(day_.Main().MenuAction("m_R_Bill")->isEnabled());
         EXPECT_FALSE(day_.Main().MenuAction("m_ref")->isEnabled());
         EXPECT_FALSE(plat::ui::Windows().IsOpen("Tpasswd"));
       }},
  });
}

}  // namespace
}  // namespace shop_day
