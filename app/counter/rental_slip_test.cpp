// The slips on a shop database: amounts and texts read from the page model,
// one slip of each family written as PDF and read back with pdftotext.
#include "app/counter/rental_slip.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "app/counter/testing/rental_test_support.h"
#include "engine/sql/query.h"
#include "platform/report/ink_test_support.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/report_test_support.h"

namespace app {
namespace {

using plat::report::testing::TextsNamed;

// The short slip's left margin, 11.43 mm, in the page model's tenths.
constexpr int kLeftMargin = 114;

// One v_rent row, reduced to what the tests vary; an empty r_bill stands for a line not on a
// return slip.
struct Line {
  const char* v_bill;
  const char* r_bill;
  const char* code;
  double total, earn, fine;
};

class RentalSlipTest : public ShopWindowTest {
 protected:
  RentalSlipTest() { FillRentalShop(shop_, "1"); }

  // Stores the line with QTY 1 and PRICE equal to TOTAL, so price x quantity agrees with the
  // stored total. The dates make it two days late, yet FINE_BATH holds whatever the test passes:
  // the slips sum the stored fine and do not work it out from the dates.
  void Insert(const Line& line) {
    rz::TRZQuery query;
    query.SetDatabaseName(shop_.Database().DatabaseName());
    query.SetSQL(
        "insert into v_rent (V_BILL, R_BILL, V_CODE, V_NAME, M_CODE, D_BORROW, D_LIMIT, D_RETURN, "
        "QTY, PRICE, TOTAL, EARN, FINE_BATH, STK_POST, F_END) values (:b, :r, :c, :n, 'M0001', "
        ":d1, :d2, :d3, 1, :p, :t, :e, :f, 0, '2')");
    query.ParamByName("b").SetAsString(line.v_bill);
    query.ParamByName("r").SetAsString(line.r_bill);
    query.ParamByName("c").SetAsString(line.code);
    // Text goes into the table as CP874, which the slips expect when they set captions from it.
    query.ParamByName("n").SetAsString(Cp874(QString::fromUtf8("หนังสือทดสอบ ") + line.code));
    query.ParamByName("d1").SetAsDateTime(ThaiDay(1, 3, 2551));
    query.ParamByName("d2").SetAsDateTime(ThaiDay(4, 3, 2551));
    query.ParamByName("d3").SetAsDateTime(ThaiDay(6, 3, 2551));
    query.ParamByName("p").SetAsFloat(line.total);
    query.ParamByName("t").SetAsFloat(line.total);
    query.ParamByName("e").SetAsFloat(line.earn);
    query.ParamByName("f").SetAsFloat(line.fine);
    query.ExecSQL();
  }

  static QString Text(const plat::report::PageModel& model, const char* name) {
    const std::vector<QString> texts = TextsNamed(model, name);
    return texts.empty() ? QString("<none>") : texts.front();
  }
};

// The third line belongs to another bill and must stay out of the sums: deposits 20 + 0, grand
// total 30 + 15 + 20 = 65.
TEST_F(RentalSlipTest, RentalTotalsSumTheStoredAmountsInTheLayoutsPattern) {
  Insert({"RENT2000001", "", "B001", 30, 20, 0});
  Insert({"RENT2000001", "", "B002", 15, 0, 0});
  Insert({"RENT2000002", "", "B002", 15, 0, 0});
  rent_bill = "RENT2000001";
  TPrnRent short_slip(1);
  const plat::report::PageModel page = short_slip.Prepare();
  EXPECT_EQ(Text(page, "Deposit"), "20.00");
  EXPECT_EQ(Text(page, "GrandTotal"), "65.00");
  // Two detail rows show that the line query is limited to the bill as well, not just the totals.
  EXPECT_EQ(TextsNamed(page, "V_CODE").size(), 2u);

  rent_bill = "RENT2000002";
  // The same zero deposit goes through two layouts, because the text for zero depends on the
  // layout's mask.
  EXPECT_EQ(Text(TPrnRent(1).Prepare(), "Deposit"), "0.00");
  EXPECT_EQ(Text(TPrnRent(3).Prepare(), "Deposit"), "Zero");
}

TEST_F(RentalSlipTest, ReturnSlipSettlesDepositsAgainstFines) {
  struct Case {
    double fine2;
    const char* refund;
    const char* payment;
  };
  // Deposits come to 50 in each case, so fines of 80, 20 and 50 cover a payment, a refund and an
  // even settlement where both sides show a dash.
  const Case cases[] = {{80, "-", "30.00"}, {20, "30.00", "-"}, {50, "-", "-"}};
  int n = 0;
  for (const Case& c : cases) {
    // A new return number per case keeps the lines of earlier cases, which stay in the table, out
    // of the sums.
    const std::string bill = "RETN200000" + std::to_string(++n);
    Insert({"RENT2000001", bill.c_str(), "B001", 18, 50, 0});
    Insert({"RENT2000001", bill.c_str(), "B002", 15, 0, c.fine2});
    // Must be set before Prepare, since the slip reads the global when it runs.
    retn_bill = bill;
    const plat::report::PageModel page = TPrnRent(2).Prepare();
    EXPECT_EQ(Text(page, "Refund"), c.refund) << c.fine2;
    EXPECT_EQ(Text(page, "Payment"), c.payment) << c.fine2;
    EXPECT_EQ(Text(TPrnRent(6).Prepare(), "Payment"), c.payment) << c.fine2;
  }
}

TEST_F(RentalSlipTest, PreprintedModeKeepsTheListedCaptionsAndTheData) {
  // Any value but "1" in LINE1 selects pre-printed mode; the slip reads it at Prepare.
  shop_.Exec("update rent_sys set LINE1 = '0'");
  Insert({"RENT2000001", "", "B001", 18, 50, 0});
  rent_bill = "RENT2000001";
  const plat::report::PageModel page = TPrnRent(1).Prepare();
  EXPECT_EQ(Text(page, "Title"), "<none>");
  EXPECT_EQ(Text(page, "FootText"), "<none>");
  // Three captions with the same name prefix separate the two outcomes: this one is switched off,
  // while the next two are on the layout's keep list.
  EXPECT_EQ(Text(page, "QRLabel7"), "<none>");                    // "รายการ"
  EXPECT_EQ(Text(page, "QRLabel6"), QString::fromUtf8("รหัส"));    // left on
  EXPECT_EQ(Text(page, "QRLabel20"), QString::fromUtf8("ผู้เช่า"));  // left on
  // Bill number and amounts are data, so they print whatever the stationery carries.
  EXPECT_EQ(Text(page, "BillNo"), "RENT2000001");
  EXPECT_EQ(Text(page, "Deposit"), "50.00");
}

TEST_F(RentalSlipTest, LogoOnlyWhenAskedAndAMissingFileStillPrints) {
  Insert({"RENT2000001", "", "B001", 18, 50, 0});
  rent_bill = "RENT2000001";
  shop_.Exec("update rent_sys set LINE2 = '1'");
  const plat::report::PageModel missing = TPrnRent(1).Prepare();  // no logo.bmp
  // Stops the test before pages[0] is indexed if nothing was produced.
  ASSERT_EQ(missing.pages.size(), 1u);
  EXPECT_EQ(Text(missing, "ShopName"), QString::fromUtf8("ร้านหนังสือใบไม้"));
  EXPECT_EQ(plat::report::testing::ItemsNamed(missing.pages[0], "ShopName")[0]->box.left(),
            kLeftMargin + 24);  // 2.4 mm: the lines move left without the logo

  // Written to the very path the slip loads from, so the second run finds the file that the first
  // one missed.
  QImage logo(32, 32, QImage::Format_RGB32);
  logo.fill(Qt::darkGreen);
  ASSERT_TRUE(logo.save(QString::fromStdString(data_path + "logo.bmp"), "BMP"));
  const plat::report::PageModel with_logo = TPrnRent(1).Prepare();
  EXPECT_FALSE(plat::report::testing::ItemsNamed(with_logo.pages[0], "QRImage1").empty());
  // 20.9 mm in tenths: the name line now starts to the right of the logo.
  EXPECT_EQ(plat::report::testing::ItemsNamed(with_logo.pages[0], "ShopName")[0]->box.left(),
            kLeftMargin + 209);
}

// Layouts 3 and 1 cover both forms of the shop address, with the Thai word before the postcode and
// with two blanks in its place.
TEST_F(RentalSlipTest, ShopAndMemberLines) {
  Insert({"RENT2000001", "", "B001", 18, 50, 0});
  rent_bill = "RENT2000001";
  const plat::report::PageModel page = TPrnRent(3).Prepare();
  EXPECT_EQ(Text(page, "ShopAddress"), QString::fromUtf8("12 ถนนสุขุมวิท กรุงเทพฯ รหัสไปรษณีย์ 10110"));
  // The leading blank belongs to the text, as each part of the phone line brings its own; with no
  // fax number stored, nothing follows.
  EXPECT_EQ(Text(page, "ShopPhone"), " Tel. 02-123-4567");
  EXPECT_EQ(Text(page, "ShopTax"), QString::fromUtf8("เลขประจำตัวผู้เสียภาษี 1234567890123"));
  // A fax and no phone: the line ends in " Fax. " and the fax.
  EXPECT_EQ(Text(page, "MemberAddress"),
            QString::fromUtf8("99 ซอยงามวงศ์วาน   11000  Fax. 02-999-9999"));
  EXPECT_EQ(Text(TPrnRent(1).Prepare(), "ShopAddress"),
            QString::fromUtf8("12 ถนนสุขุมวิท กรุงเทพฯ  10110"));
}

// A 47-character item name (the register's field holds 50) and large
// amounts stay inside their own boxes on every slip, with and without the logo.
TEST_F(RentalSlipTest, LongDataLeavesEveryElementItsOwnPlace) {
  const QString name = QString::fromUtf8("สารานุกรมประวัติศาสตร์ไทยฉบับสมบูรณ์ เล่มที่ ๑๒");
  // Guards the sample itself: an edit that shortens the name would weaken the test unnoticed.
  ASSERT_EQ(name.size(), 47);
  Insert({"RENT2000001", "RETN2000001", "B001", 9876.5, 8765.25, 7654.75});
  // Insert fixes the quantity at 1 and puts a prefix in the name, so both are overwritten
  // afterwards. TOTAL stays as stored, while the calculated sum_price grows to 9876.5 x 999 =
  // 9866623.5.
  shop_.Exec("update v_rent set V_NAME = '" + Cp874(name) + "', QTY = 999");
  rent_bill = "RENT2000001";
  // With both numbers set, odd and even layouts find the same line in the loop over all eight.
  retn_bill = "RETN2000001";
  QImage logo(32, 32, QImage::Format_RGB32);
  logo.fill(Qt::darkGreen);
  ASSERT_TRUE(logo.save(QString::fromStdString(data_path + "logo.bmp"), "BMP"));
  // Both settings are needed because the logo changes the left edges of the shop lines, and so
  // what they might run into.
  for (const char* line2 : {"1", "0"}) {
    shop_.Exec(std::string("update rent_sys set LINE2 = '") + line2 + "'");
    for (int number = 1; number <= 8; ++number) {
      SCOPED_TRACE(::testing::Message() << "TPrnRent" << number << " logo " << line2);
      TPrnRent slip(number);
      const plat::report::PageModel model = slip.Prepare();
      ASSERT_EQ(model.pages.size(), 1u);
      EXPECT_EQ(plat::report::testing::Collisions(model.pages[0]), std::vector<std::string>{});
      // Drawn in the logo round alone, since the file name does not tell the rounds apart and a
      // second one would overwrite the first.
      if (std::string(line2) == "1") {
        const QString picture =
            plat::ui::testing::PictureDir() + QString("/TPrnRent%1_long").arg(number);
        slip.ExportToPdf(picture + ".pdf");
        plat::report::testing::RunTool(
            "pdftoppm", {"-png", "-r", "100", "-singlefile", picture + ".pdf", picture});
      }
    }
  }
}

// The largest sum the money boxes take, as a line's price, deposit and fine
// and so as the slip's totals, prints whole on every slip: nothing cut with
// "…", nothing meeting its neighbour.
TEST_F(RentalSlipTest, LargestSumsPrintWhole) {
  // On a rental slip the grand total adds deposit to price and reaches 1,999,999.98. On a return
  // slip fines equal deposits, so refund and payment show dashes and the totals carry the large
  // sums.
  Insert({"RENT2000001", "RETN2000001", "B001", 999999.99, 999999.99, 999999.99});
  rent_bill = "RENT2000001";
  retn_bill = "RETN2000001";
  for (int number = 1; number <= 8; ++number) {
    SCOPED_TRACE(::testing::Message() << "TPrnRent" << number);
    TPrnRent slip(number);
    const plat::report::PageModel model = slip.Prepare();
    ASSERT_EQ(model.pages.size(), 1u);
    if (number <= 2) {  // a rental and a return slip, to be looked at
      const QString picture =
          plat::ui::testing::PictureDir() + QString("/TPrnRent%1_largest").arg(number);
      slip.ExportToPdf(picture + ".pdf");
      plat::report::testing::RunTool("pdftoppm",
                                     {"-png", "-r", "100", "-singlefile", picture + ".pdf", picture});
    }
    int sums = 0;
    for (const plat::report::PlacedItem& item : model.pages[0].items) {
      EXPECT_FALSE(item.text.contains(QChar(0x2026))) << item.name.toStdString();
      // Works on a copy because remove changes the string. The commas go first, as the masks print
      // 999,999.99; each matching item adds 1 to the count.
      sums += QString(item.text).remove(',').contains("999999.99");
    }
    // The short rental slips print no sums.
    if (number != 5 && number != 7) {
      // Without this check the test would also pass on a page that shows no amounts.
      EXPECT_GT(sums, 0);
    }
    EXPECT_EQ(plat::report::testing::Collisions(model.pages[0]), std::vector<std::string>{});
  }
}

// One slip of each family as PDF, read back and drawn to PNG; with
// RZ_UI_PICTURES set the pictures stay there to be looked at.
TEST_F(RentalSlipTest, EachFamilyPrintsToPdf) {
  Insert({"RENT2000001", "RETN2000001", "B001", 18, 50, 10});
  // A second line lets the test see that printing goes on past the first row.
  Insert({"RENT2000001", "RETN2000001", "B002", 13.5, 0, 0});
  rent_bill = "RENT2000001";
  retn_bill = "RETN2000001";
  QTemporaryDir dir;
  for (int number : {1, 2, 3, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE(number);
    const QString pdf = dir.filePath(QString("TPrnRent%1.pdf").arg(number));
    TPrnRent(number).ExportToPdf(pdf);
    QProcess text;
    text.start("pdftotext", {"-raw", pdf, "-"});
    // Also fails when the tool cannot be started, so pdftotext must be installed and on the path;
    // the wait is limited to 20 seconds.
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString read = QString::fromUtf8(text.readAllStandardOutput());
    // Odd layouts carry the rental number and even ones the return number, which shows that the
    // slip chose the right bill.
    EXPECT_TRUE(read.contains(number % 2 ? "RENT2000001" : "RETN2000001")) << read.toStdString();
    EXPECT_TRUE(read.contains("B002")) << read.toStdString();
    QProcess png;
    // The picture goes outside `dir`, which is removed with its contents when the test ends.
    png.start("pdftoppm", {"-png", "-r", "70", "-singlefile", pdf,
                           plat::ui::testing::PictureDir() + QString("/TPrnRent%1").arg(number)});
    ASSERT_TRUE(png.waitForFinished(20000));
    EXPECT_EQ(png.exitCode(), 0);
  }
}

}  // namespace
}  // namespace app
