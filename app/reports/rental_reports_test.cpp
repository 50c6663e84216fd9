// The rental report windows on one month of rental lines around the range's
// edges (lines at 00:00 and 23:59 of the first and last day, and of the days
// just outside), with today fixed at 15/03/2569: each report's rows and
// totals against figures worked out by hand, and each printout read back
// from its PDF.

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include "app/counter/testing/rental_test_support.h"
#include "app/reports/member_list.h"
#include "app/reports/member_panel_grid.h"
#include "app/reports/popular_items.h"
#include "app/reports/rental_income.h"
#include "app/reports/rental_line_report.h"
#include "app/shop/database/sql_statement.h"
#include "app/shop/database/lock_wait_sign.h"
#include "app/shop/testing/damaged_page_test_support.h"
#include "app/shop/testing/other_copy_test_support.h"
#include "app/shop/testing/register_test_support.h"
#include "app/shop/text/thai_date.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/report.h"
#include "platform/report/text_measure.h"
#include "platform/rtl/exception.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/radio_group.h"

namespace app {
namespace {

using ::testing::ElementsAre;

// One rental line of the fixture.
struct Line {
  const char* bill;
  const char* code;
  const char* name;
  const char* member;
  plat::TDateTime borrowed;  // with a time of day: the column keeps the date
  plat::TDateTime due;
  plat::TDateTime returned;  // 0: none
  double quantity;
  double price;
  double fine;
  // Goes into F_END: the expected lists show "1" for a line still out, "2" for one returned on
  // time and "3" for one returned late.
  const char* state;
  // Only R09 sets another media, which is how the late report's media choice can be seen to change
  // the list.
  const char* media = "5";
};

// The time is added as a fraction of a day, so At(5, 3, 12, 0) is 05/03/2569 plus 0.5. The year is
// fixed to match the clock that Open hands to the windows.
plat::TDateTime At(int day, int month, int hour, int minute) {
  return ThaiDay(day, month, 2569) + plat::EncodeTime(hour, minute, 0, 0);
}

// Longer than the 40 characters the popular items keep of a name, so the cut shows there.
const char kLongName[] = "หนังสือการ์ตูนชุดยาวมากเล่มที่หนึ่งพิมพ์ครั้งที่สอง";  // 45 characters

// Fills v_rent before each test and drives one report window at a time. Open points window_ at the
// newest window, and Choose and Picker look for their controls there, so a test with several
// windows open must set window_ itself to go back to an earlier one.
class RentalReportTest : public testing::RegisterWindowTest {
 protected:
  void SetUp() override {
    // Set before a window is opened, because the tests read and type dates as text, such as
    // 10/02/2569.
    plat::ui::SetDateTextRules({&ThaiDateStr, &ThaiStrToDate});
    // R01 and R06 sit just outside March on either side, R02 to R05 on its first and last day, and
    // R07 to R09 inside it. Changing a quantity, price, fine or date here changes the hand-worked
    // figures of several tests below.
    const std::vector<Line> lines = {
        {"R01", "B001", "Alpha", "M1", At(28, 2, 23, 59), ThaiDay(3, 3, 2569), 0, 1, 10, 0, "1"},
        {"R02", "B002", "Beta", "M1", At(1, 3, 0, 0), ThaiDay(4, 3, 2569), 0, 1.5, 20, 0, "1"},
        {"R03", "B003", kLongName, "M2", At(1, 3, 23, 59), ThaiDay(15, 3, 2569), 0, 2, 15, 0, "1"},
        {"R04", "B001", "Alpha", "M2", At(31, 3, 0, 0), ThaiDay(3, 4, 2569), 0, 2.5, 10, 0, "1"},
        {"R05", "B002", "Beta", "M3", At(31, 3, 23, 59), ThaiDay(7, 4, 2569), ThaiDay(31, 3, 2569),
         1, 20, 0, "2"},
        {"R06", "B003", kLongName, "M3", At(1, 4, 0, 0), ThaiDay(4, 4, 2569), 0, 1, 10, 0, "1"},
        {"R07", "B001", "Alpha", "M1", At(10, 3, 9, 30), ThaiDay(12, 3, 2569), ThaiDay(14, 3, 2569),
         1, 10, 10, "3"},
        {"R08", "B002", "Beta", "M2", At(5, 3, 12, 0), ThaiDay(8, 3, 2569), ThaiDay(7, 3, 2569), 3,
         20, 0, "2"},
        {"R09", "B004", "Delta", "M3", At(20, 3, 8, 0), ThaiDay(22, 3, 2569), ThaiDay(25, 3, 2569),
         1, 30, 6, "3", "3"},
    };
    rz::TRZQuery insert;
    insert.SetDatabaseName(shop_.Database().DatabaseName());
    for (const Line& line : lines) {
      ExecStatement(
          insert,
          {"insert into v_rent (v_bill, v_code, v_media, v_name, m_code, d_borrow, "
           "d_limit, d_return, qty, price, fine_bath, f_end, stk_post) values (:b, :c, "
           ":m, :n, :mc, :db, :dl, :dr, :q, :p, :f, :s, 1)"},
          {SqlParam::Text("b", line.bill), SqlParam::Text("c", line.code),
           SqlParam::Text("m", line.media),
           SqlParam::Text("n", plat::ui::ToCp874(QString::fromUtf8(line.name))),
           SqlParam::Text("mc", line.member), SqlParam::Date("db", line.borrowed),
           SqlParam::Date("dl", line.due),
           line.returned == 0 ? SqlParam::Text("dr", "") : SqlParam::Date("dr", line.returned),
           SqlParam::Number("q", line.quantity), SqlParam::Number("p", line.price),
           SqlParam::Number("f", line.fine), SqlParam::Text("s", line.state)});
    }
  }

  // Shows a report window (today 15/03/2569) and activates it.
  template <class Window, class... Args>
  Window& Open(Args... args) {
    // The clock reads 18:00, not midnight. A report that kept the time of day would find R03, due
    // on 15/03 at 00:00, already past its due date.
    auto* window = new Window(args..., [] { return ThaiDay(15, 3, 2569) + 0.75; });
    window_ = window;
    frame_.ShowChild(window);
    // Until the first activation is over, Process returns at once, so a choice made right after
    // Open would list nothing without this call.
    window->Activate();
    return *window;
  }
  void Choose(const char* group, int index) {
    auto& radio = plat::ui::driver::Find<plat::ui::RadioGroup>(*window_, group);
    // The index counts the group's radio buttons in the order findChildren returns them, from 0.
    plat::ui::driver::Click(*radio.findChildren<QRadioButton*>().at(index));
  }
  plat::ui::DatePicker& Picker(const char* name) {
    return plat::ui::driver::Find<plat::ui::DatePicker>(*window_, name);
  }
  // The listed rows, each its named columns joined by "|", as UTF-8.
  std::vector<std::string> Listed(RentalReportWindow& report,
                                  const std::vector<const char*>& columns) {
    std::vector<std::string> rows;
    rz::TRZQuery& query = report.Query1();
    // A closed query gives the same empty result as an open one without rows, so tests that care
    // about the difference ask Active() themselves.
    if (!query.Active()) return rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (const char* column : columns) {
        // The bar is left out while the row is still empty, so an empty first column leaves no
        // trace: "" and "x" give "x", not "|x".
        row += (row.empty() ? "" : "|") + query.FieldByName(column)->AsString();
      }
      // Converted to UTF-8 so that Thai values compare equal to the literals in this file.
      rows.push_back(plat::ui::ToQString(row).toStdString());
    }
    return rows;
  }
  // The printout's text as pdftotext reads it.
  QString PrintedText(RentalReportWindow& report, const QString& picture) {
    // The directory goes when the function returns, so the PDF has to be read before that.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    // Printout processes the window first if its query is closed, so the text can come from a run
    // the test never asked for by a click.
    report.Printout()->ExportToPdf(pdf);
    // With the variable set, the first page is also saved as a PNG to look at; the picture name
    // serves nothing else.
    if (qEnvironmentVariableIsSet("RZ_UI_PICTURES")) {
      plat::report::testing::RunTool(
          "pdftoppm", {"-r", "80", "-png", "-singlefile", pdf,
                       plat::ui::testing::PictureDir() + "/" + picture + "_printout"});
    }
    return plat::report::testing::PdfText(pdf);
  }
  // Each part is searched for after the end of the one before, with any text allowed between.
  // Parts match as substrings, so "6" is also found inside a longer number. A missing part fails
  // the test but leaves the position alone, so the parts after it are still checked.
  static void ExpectInOrder(const QString& text, const QStringList& parts) {
    qsizetype at = 0;
    for (const QString& part : parts) {
      const qsizetype found = text.indexOf(part, at);
      EXPECT_GE(found, 0) << part.toStdString() << " after " << at << " in\n" << text.toStdString();
      if (found >= 0) at = found + part.size();
    }
  }
};

TEST_F(RentalReportTest, ItemsOutCountTheMonthsEdgeDaysAndAddPriceTimesQuantity) {
  TRflag& out = Open<TRflag>(RentalLineState::kOut);
  // The activation fills in the month of the fixed today, from its first to its last day.
  EXPECT_EQ(Picker("FromDate").Text(), "01/03/2569");
  EXPECT_EQ(Picker("ToDate").Text(), "31/03/2569");
  EXPECT_FALSE(out.Query1().Active());  // empty until processed
  Click("ProcessButton");
  // Borrowed 01/03 at 00:00 and 23:59 and 31/03 at 00:00; not 28/02 23:59
  // nor 01/04 00:00. Quantities 1.5, 2 and 2.5 count 2 each; the money is
  // 1.5 x 20 + 2 x 15 + 2.5 x 10. By name, Thai before Latin.
  EXPECT_THAT(Listed(out, {"V_BILL", "D_BORROW_TH", "D_LIMIT_TH"}),
              ElementsAre("R03|01/03/2569|15/03/2569", "R04|31/03/2569|03/04/2569",
                          "R02|01/03/2569|04/03/2569"));
  EXPECT_EQ(out.Count(), 6);
  // The money takes the quantities as they are, 30 + 30 + 25. With the rounded quantities of the
  // count it would be 40 + 30 + 20 = 90.
  EXPECT_EQ(out.Money(), 85 * 10000);
  EXPECT_EQ(Text("CountTotal"), "6");
  // The money format shows no decimals for a whole amount.
  EXPECT_EQ(Text("MoneyTotal"), "85");
  EXPECT_TRUE(Control("MoneyTotal").isVisible());
  EXPECT_FALSE(Control("ComboMedia").isVisible());

  Choose("RadioOrder", 1);  // by bill
  // No click on the process button is needed: the choice itself lists the rows again, now in bill
  // order.
  EXPECT_THAT(Listed(out, {"V_BILL"}), ElementsAre("R02", "R03", "R04"));

  // The printout follows the bill order just chosen. Its lines show the quantities 1.5 and 2.5 as
  // entered, while the total is the 6 of the rounded count.
  ExpectInOrder(PrintedText(out, "TRflag1_qProc"), {"รายการระหว่างเช่า / ยืม",
                                                    "หน้า 1",
                                                    "เลขใบสำคัญ",
                                                    "ว.ด.ป.ยืม",
                                                    "กำหนดส่งคืน",
                                                    "จำนวนเช่า",
                                                    "R02",
                                                    "Beta",
                                                    "M1",
                                                    "01/03/2569",
                                                    "04/03/2569",
                                                    "1.5",
                                                    "R03",
                                                    "R04",
                                                    "31/03/2569",
                                                    "03/04/2569",
                                                    "2.5",
                                                    "รวม",
                                                    "6",
                                                    "รวมเงิน",
                                                    "85",
                                                    "บาท"});
  ExpectCaptionsFit();
  Picture("TRflag1");
}

TEST_F(RentalReportTest, FromDateMovesTheToDateAndAReversedRangeListsNothing) {
  TRflag& out = Open<TRflag>(RentalLineState::kOut);
  // All by keyboard: a date typed and Enter, Enter again, Enter on the button.
  QLineEdit& from = Picker("FromDate").Edit();
  from.setFocus();
  from.clear();
  plat::ui::driver::Type(from, "10/02/2569");
  plat::ui::driver::PressKey(from, Qt::Key_Return);
  // The to-date moves to the last day of the typed month; February 2569 is February 2026, with 28
  // days.
  EXPECT_EQ(Picker("ToDate").Text(), "28/02/2569");
  EXPECT_TRUE(Picker("ToDate").Edit().hasFocus());
  plat::ui::driver::PressKey(Picker("ToDate").Edit(), Qt::Key_Return);
  EXPECT_TRUE(Control("ProcessButton").hasFocus());
  Enter("ProcessButton");
  // R01 was borrowed at 23:59 on the to-date itself, so the last day counts in full.
  EXPECT_THAT(Listed(out, {"V_BILL"}), ElementsAre("R01"));
  Picker("FromDate").SetDate(ThaiDay(1, 4, 2569));
  // Set after the from-date, since a new from-date can move the to-date and undo the reversed
  // range.
  Picker("ToDate").SetDate(ThaiDay(31, 3, 2569));
  Click("ProcessButton");
  EXPECT_TRUE(Listed(out, {"V_BILL"}).empty());
  EXPECT_EQ(out.Count(), 0);
}

TEST_F(RentalReportTest, ReturnedOnTimeAndLateWithTheMediaChoice) {
  TRflag& on_time = Open<TRflag>(RentalLineState::kReturnedOnTime);
  Choose("RadioOrder", 1);  // the first activation is over: it processes
  EXPECT_THAT(Listed(on_time, {"V_BILL", "D_RETURN_TH"}),
              ElementsAre("R05|31/03/2569", "R08|07/03/2569"));
  // R05 adds 1 and R08 adds 3.
  EXPECT_EQ(on_time.Count(), 4);
  EXPECT_FALSE(Control("MoneyTotal").isVisible());
  ExpectInOrder(
      PrintedText(on_time, "TRflag2_qProc"),
      {"สินค้าคืน กรณีปกติ", "ว.ด.ป.คืน", "จำนวนคืน", "R05", "R08", "07/03/2569", "3", "รวม", "4"});

  // The first window stays open, but from here on the controls looked up are those of the late
  // report.
  TRflag& late = Open<TRflag>(RentalLineState::kReturnedLate);
  EXPECT_TRUE(Control("ComboMedia").isVisible());
  Click("ProcessButton");
  EXPECT_THAT(Listed(late, {"V_BILL"}), ElementsAre("R07"));  // media "5" only
  auto& media = plat::ui::driver::Find<QComboBox>(*window_, "ComboMedia");
  media.setCurrentIndex(5);  // "ทุกประเภท"
  // QComboBox sends activated only for a user's own choice, not for setCurrentIndex, so the test
  // sends it by hand to set off the processing.
  emit media.activated(5);
  EXPECT_THAT(Listed(late, {"V_BILL"}), ElementsAre("R07", "R09"));
  // R07 and R09 count 1 each.
  EXPECT_EQ(late.Count(), 2);
  Picture("TRflag3");
}

TEST_F(RentalReportTest, OverdueLeavesOutLinesDueTodayAndCountsTheDaysOver) {
  TRflag& overdue = Open<TRflag>(RentalLineState::kOverdue);
  EXPECT_EQ(Text("TodayDate"), "15/03/2569");
  EXPECT_FALSE(Control("FromDate").isVisible());
  Click("ProcessButton");
  // Still out and due before 15/03: R01 (due 03/03) and R02 (04/03); R03 is
  // due today. Names in descending order.
  EXPECT_THAT(Listed(overdue, {"V_BILL", "count_day"}), ElementsAre("R02|11", "R01|12"));
  // R02's 1.5 counts as 2, and R01 adds 1.
  EXPECT_EQ(overdue.Count(), 3);
  ExpectInOrder(PrintedText(overdue, "TRflag4_qProc"),
                {"สินค้าเกินกำหนดแล้ว ยังไม่ส่งคืน", "วันที่ยืม", "วันครบกำหนด", "R02", "R01", "รวม", "3"});
  Picture("TRflag4");
}

TEST_F(RentalReportTest, IncomeAddsRentOfWholeQuantitiesAndFinesOfEveryState) {
  TRdebit1& income = Open<TRdebit1>();
  Click("ProcessButton");
  // March's lines: R02 2 x 20, R03 2 x 15, R04 2 x 10, R05 20, R07 10
  // (fine 10), R08 3 x 20, R09 30 (fine 6).
  EXPECT_THAT(Listed(income, {"V_BILL", "sum_total", "FINE_BATH"}),
              ::testing::UnorderedElementsAre("R02|40|0", "R03|30|0", "R04|20|0", "R05|20|0",
                                              "R07|10|10", "R08|60|0", "R09|30|6"));
  // Rounded quantities from R02 to R09 without R06: 2 + 2 + 2 + 1 + 1 + 3 + 1.
  EXPECT_EQ(income.Count(), 12);
  EXPECT_EQ(income.Rent(), 210 * 10000);
  // The fines of R07 and R09, 10 + 6, are kept apart from the rent and meet it only in the grand
  // total.
  EXPECT_EQ(income.Fines(), 16 * 10000);
  EXPECT_EQ(income.GrandTotal(), income.Rent() + income.Fines());
  EXPECT_EQ(Text("GrandTotal"), "226");
  // In the printed text the grand total 226 comes before the column sums: 12 for the count, 16 for
  // the fines and 210 for the rent.
  ExpectInOrder(PrintedText(income, "TRdebit1"), {"รายงานแสดงรายรับ", "เลขใบสำคัญ", "ค่าเช่า", "รวมเงิน",
                                                  "226", "บาท", "รวม", "12", "16", "210"});
  ExpectCaptionsFit();
  Picture("TRdebit1");
}

TEST_F(RentalReportTest, PopularItemsSumEveryLineWithTheNameOfTheirLines) {
  TRproduct2& popular = Open<TRproduct2>();
  Click("ProcessButton");
  const std::string long_name =
      QString::fromUtf8(kLongName).left(40).toStdString();  // cut to 40 characters
  // Fewest first by default. The sums take every line whatever its date or state, and keep the
  // halves: B001 is 1 + 2.5 + 1 = 4.5 from R01, R04 and R07, and B002 is 1.5 + 1 + 3 = 5.5 from
  // R02, R05 and R08.
  EXPECT_THAT(
      Listed(popular, {"v_code", "mycount", "mv_name"}),
      ElementsAre("B004|1|Delta", "B003|3|" + long_name, "B001|4.5|Alpha", "B002|5.5|Beta"));
  Choose("RadioOrder", 1);
  // Most rented first.
  EXPECT_THAT(Listed(popular, {"v_code"}), ElementsAre("B002", "B001", "B003", "B004"));
  Choose("RadioOrder", 2);
  // By code; by name the Thai title of B003 would not stand between Beta and Delta.
  EXPECT_THAT(Listed(popular, {"v_code"}), ElementsAre("B001", "B002", "B003", "B004"));
  ExpectInOrder(PrintedText(popular, "TRproduct2"),
                {"รายชื่อสินค้าทีได้รับความนิยม", "จำนวนที่เช่า", "B001", "Alpha", "4.5", "B002", "Beta",
                 "5.5", "B003", "B004", "Delta", "1"});
  Picture("TRproduct2");
}

// One damaged page of rental lines, in its header or in its records: the
// popular items would count fewer rentals or wrong quantities, so none is
// shown and the clerk is told in Thai.
TEST_F(RentalReportTest, PopularItemsOverADamagedPageShowNoFigures) {
  const std::vector<int64_t> pages = testing::AddMarkedRentalLines(shop_);
  // With five pages or more, the middle one picked below is neither the first nor the last.
  ASSERT_GE(pages.size(), 5u);
  testing::WithEachPageDamage(shop_.FileName(), pages[pages.size() / 2], [this] {
    TRproduct2& popular = Open<TRproduct2>();
    Click("ProcessButton");
    testing::ExpectToldUnreadFigures(NewBoxes(), "v_rent");
    EXPECT_FALSE(popular.Query1().Active());
    // The failed run left the query closed, so Printout processes again and meets the same damage;
    // it throws rather than returning a printout with no rows.
    EXPECT_THROW(popular.Printout(), plat::Exception);
    popular.close();
    // A deferred delete would otherwise wait for the event loop. Sending it now removes the window
    // before the next round damages the file in another way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
  // Once the damage is undone, a new window must read the same lines without a message.
  TRproduct2& popular = Open<TRproduct2>();
  Click("ProcessButton");
  EXPECT_THAT(NewBoxes(), ::testing::IsEmpty());
  // A superset, because the fixture's own codes B001 to B004 are in the list as well.
  EXPECT_THAT(Listed(popular, {"v_code", "mycount"}),
              ::testing::IsSupersetOf({"C0|40", "C1|40", "C2|40", "C3|40", "C4|40"}));
}

// Another copy's lock on the rental lines is told as a lock, not as a
// damaged file, and the next run, once the copy let go, reads afresh.
TEST_F(RentalReportTest, PopularItemsMeetingAnotherCopysLockAreToldAsALock) {
  const testing::ShopErrorTexts as_the_program_words_them;
  LockWaitWatch watch{std::chrono::milliseconds(500)};
  // The watcher is a local of this test, so it has to be taken out again before the test ends, as
  // the last line does.
  rz::SetLockWaitWatcher(&watch);
  TRproduct2& popular = Open<TRproduct2>();
  {
    // The other copy lives only to the end of this block; the second click comes after it is gone.
    const auto copy = testing::OtherCopy::HoldingTable(shop_.FileName(), "v_rent", 3000);
    Click("ProcessButton");
    // Process passes a lock failure on unchanged, so the clerk reads the lock's own words and not
    // those for figures that could not be read.
    EXPECT_THAT(NewBoxes(), ElementsAre("เครื่องอื่นกำลังใช้ข้อมูลนี้อยู่ ยังทำรายการนี้ไม่ได้ตอนนี้ "
                                        "กรุณารอสักครู่ แล้วลองใหม่อีกครั้ง"));
    // A lock closes the list just as damage does, so no half-read figures stay on the screen.
    EXPECT_FALSE(popular.Query1().Active());
    EXPECT_TRUE(copy->Finished());
  }
  Click("ProcessButton");
  EXPECT_THAT(NewBoxes(), ::testing::IsEmpty());
  EXPECT_THAT(Listed(popular, {"v_code"}), ElementsAre("B004", "B003", "B001", "B002"));
  rz::SetLockWaitWatcher(nullptr);
}

TEST_F(RentalReportTest, MemberListOfAllGradesKeepsMembersWithoutAGrade) {
  Exec("insert into grade (grade) values ('A')");
  Exec("insert into grade (grade) values ('B')");
  // The blanks around the first address part are there on purpose: the panel must join the parts
  // without them.
  Exec(
      "insert into customer_rent (cust_no, cust_name, cust_group, cust_add1, cust_add2, "
      "cust_add4, cust_zip, cust_tel, cust_fax) values ('M1', 'สมชาย ใจดี', 'A', ' 12 ซอยสุข ', "
      "'แขวงบางนา', 'กรุงเทพฯ', '10260', '02-111', '02-222')");
  Exec("insert into customer_rent (cust_no, cust_name, cust_group) values ('M2', 'กานดา', 'B')");
  Exec("insert into customer_rent (cust_no, cust_name) values ('M3', 'ไม่มีเกรด')");
  TRmember1& members = Open<TRmember1>();
  auto& grade = plat::ui::driver::Find<QComboBox>(*window_, "ComboGrade");
  // The two grades and the entry for all of them at index 0.
  EXPECT_EQ(grade.count(), 3);
  EXPECT_EQ(grade.itemText(0), "ทั้งหมด");
  Click("ProcessButton");
  // Thai order, not the order of the character codes: the name of M3 starts with a vowel written
  // before its consonant and sorts under that consonant, ahead of M1. By plain codes M3 would come
  // last.
  EXPECT_THAT(Listed(members, {"CUST_NO"}), ElementsAre("M2", "M3", "M1"));  // by name
  EXPECT_EQ(Text("CountTotal"), "3");
  auto& panels = plat::ui::driver::Find<MemberPanelGrid>(*window_, "Panels");
  // Panels are numbered from 0, so this is the third row of the list, M1.
  EXPECT_EQ(panels.PanelTexts(2).at(0), "M1");
  EXPECT_EQ(panels.PanelTexts(2).at(3), "12 ซอยสุข แขวงบางนา");
  EXPECT_EQ(panels.PanelTexts(2).at(4), "กรุงเทพฯ 10260");
  // A panel past the last member shows empty texts.
  EXPECT_EQ(panels.PanelTexts(3).at(0), "");

  grade.setCurrentIndex(1);
  emit grade.activated(1);
  EXPECT_THAT(Listed(members, {"CUST_NO"}), ElementsAre("M1"));
  EXPECT_EQ(members.Count(), 1);
  // Changing the index alone sends no activated signal; the order chosen next runs the processing,
  // which reads both choices.
  grade.setCurrentIndex(0);
  Choose("RadioOrder", 2);  // by grade, then code
  // The member without a grade comes before A and B.
  EXPECT_THAT(Listed(members, {"CUST_NO"}), ElementsAre("M3", "M1", "M2"));
  ExpectInOrder(PrintedText(members, "TRmember1"),
                {"รายงานทะเบียนสมาชิก", "รหัสสมาชิก", "M3", "ไม่มีเกรด", "M1", "สมชาย ใจดี", "A",
                 "12 ซอยสุข แขวงบางนา", "กรุงเทพฯ 10260 Tel. 02-111 02-222", "M2", "กานดา", "B"});
  Picture("TRmember1");
}

// A member's name of the column's full 100 characters prints within its
// column: smaller, and cut with "…" past the smallest legible size.
TEST_F(RentalReportTest, MemberListPrintsALongNameWithinItsColumn) {
  // Three repeats run past 100 characters, so the cut leaves exactly the full length of the
  // column.
  const QString name =
      QString::fromUtf8("มหาวิทยาลัยเทคโนโลยีพระจอมเกล้าธนบุรี ").repeated(3).left(100);
  Exec(QString("insert into customer_rent (cust_no, cust_name) values ('M9', '%1')").arg(name));
  TRmember1& members = Open<TRmember1>();
  Click("ProcessButton");
  const auto printout = members.Printout();
  // The page model gives every placed text with its font and box, so widths can be measured, which
  // the text read back from a PDF does not allow.
  const plat::report::PageModel model = printout->Prepare();
  QString printed;
  for (const plat::report::PlacedItem& item : model.pages.at(0).items) {
    // Wrapped text is spread over several lines, so its width as one line may rightly exceed its
    // box.
    if (item.kind != plat::report::PlacedItem::Kind::kText || item.word_wrap) continue;
    EXPECT_LE(plat::report::TextWidth(item.font, item.text), item.box.width())
        << item.text.toStdString();
    // Found by its first 20 characters, since the end may have been cut off.
    if (item.text.startsWith(name.left(20))) printed = item.text;
  }
  ASSERT_FALSE(printed.isEmpty());
  EXPECT_TRUE(printed == name || printed.endsWith(QChar(0x2026))) << printed.toStdString();
  EXPECT_TRUE(PrintedText(members, "TRmember1_long_name").contains(printed));
}

TEST_F(RentalReportTest, ReportBeforeAnyProcessingPrintsWhatTheChoicesSelect) {
  TRflag& out = Open<TRflag>(RentalLineState::kOut);
  // No button was clicked, so the rows come in the default order by name: the Thai title of R03,
  // then Alpha and Beta.
  ExpectInOrder(PrintedText(out, "TRflag1_unprocessed"), {"R03", "R04", "R02", "รวม", "6"});
}

// Tables that can no longer be read (here dropped under the windows): each
// processing says so in Thai and leaves no list and none of the totals of
// the run before, and "&รายงาน" prints nothing.
TEST_F(RentalReportTest, ReportsWhoseRowsCannotBeReadShowNoFigures) {
  Exec("insert into customer_rent (cust_no, cust_name) values ('M1', 'สมชาย')");
  // A window with the names of the controls that show its totals.
  struct Shown {
    RentalReportWindow* report;
    std::vector<const char*> totals;
  };
  const std::vector<Shown> shown = {
      {&Open<TRflag>(RentalLineState::kOut), {"CountTotal", "MoneyTotal"}},
      {&Open<TRdebit1>(), {"CountTotal", "RentTotal", "FineTotal", "GrandTotal"}},
      {&Open<TRmember1>(), {"CountTotal"}},
  };
  // A good run first, so that each window has figures to lose; otherwise the empty totals checked
  // later would prove nothing.
  for (const Shown& window : shown) {
    window_ = window.report;
    Click("ProcessButton");
    EXPECT_NE(Text(window.totals.front()), "");
    // Closed so that none of the windows still has a list open on the tables when they are
    // dropped.
    window.report->Query1().Close();
  }
  ASSERT_THAT(NewBoxes(), ::testing::IsEmpty());
  Exec("drop table v_rent");
  Exec("drop table customer_rent");
  for (const Shown& window : shown) {
    SCOPED_TRACE(window.report->objectName().toStdString());
    // Open left window_ at the last window made, so each round points it at the window whose
    // button and totals are meant.
    window_ = window.report;
    Click("ProcessButton");
    const std::vector<std::string> boxes = NewBoxes();
    // An assertion that stops the test, because the next line reads the first message.
    ASSERT_EQ(boxes.size(), 1u);
    // Only the opening words are compared; what follows them is left open.
    EXPECT_TRUE(boxes[0].starts_with("อ่านข้อมูลได้ไม่ครบ จึงไม่แสดงตัวเลข")) << boxes[0];
    EXPECT_FALSE(window.report->Query1().Active());
    for (const char* total : window.totals) EXPECT_EQ(Text(total), "") << total;
    // With the query closed, Printout runs the processing once more, and its error reaches the
    // caller in place of a printout.
    EXPECT_THROW(window.report->Printout(), plat::Exception);
  }
}

}  // namespace
}  // namespace app
