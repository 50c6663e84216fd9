// Billing and collection driven as a clerk would: the April scenario of two
// delivery notes (listing, totals, the status save), a range ending
// mid-month, the billing note, receipt and list read back from their PDFs,
// a group changed by another copy before the save, closing the window while
// a printout is open, the keyboard, and documents on a damaged page.

#include "app/trade/billing/billing_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <map>

#include "app/shop/testing/damaged_page_test_support.h"
#include "app/shop/testing/shop_window_test_support.h"
#include "app/trade/billing/bill_status_save.h"
#include "app/trade/testing/billing_test_support.h"
#include "platform/report/preview_window.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"

namespace app {
namespace {

namespace driver = plat::ui::driver;
using plat::ui::DataGrid;

// Starts each test with two delivery notes of customer C0001 in one bill group, 507.00 and 93.00,
// both with status 0, and one VAT sale that must stay out of the list. The helpers work the window
// through its named widgets, and the results are read back from the invoice table.
class BillingWindowTest : public ShopWindowTest {
 protected:
  BillingWindowTest() {
    UseShopDateTexts();
    AddScenarioRows(shop_, "0");
    // 3 x 10 less 10 % and 5 x 100, less 20: due 09/04/2567.
    first_ = StoredDocument(shop_, 1, "C0001", "10/03/2567", 20,
                            {BillingLine("", 3, 10, 10), BillingLine("", 5, 100, 0)});
    // 93.00, due 19/04/2567.
    second_ = StoredDocument(shop_, 1, "C0001", "20/03/2567", 0, {BillingLine("", 1, 93, 0)});
    // A sale with VAT in the same month is never billed here.
    WrittenDocument(shop_, "invoice", "SALE2000001", "067042C0001", "10/04/2567", 50);
  }

  // The clock is fixed at 15 April 2024, which is 2567 in the Buddhist era (2024 + 543), so the
  // default range covers both notes whatever day the test runs. FormActivate must have run before
  // Filter can work, as it sets processed_.
  TP_Bill2& Open() {
    auto* window = new TP_Bill2([] { return plat::EncodeDate(2024, 4, 15); });
    frame_.ShowChild(window);
    window->Activate();
    return *window;
  }

  template <typename T = QWidget>
  T& Get(TP_Bill2& window, const char* name) {
    return driver::Find<T>(window, name);
  }
  // The filter choice as a click on it.
  void Filter(TP_Bill2& window, int index) {
    // The index is set first because the window's handler reads it as soon as clicked() arrives.
    // The signal is emitted by hand, since the listing hangs on clicked() and not on the index.
    auto& filter = Get<plat::ui::RadioGroup>(window, "RadioGroup1");
    filter.SetItemIndex(index);
    emit filter.clicked();
  }
  void SaveStatus(TP_Bill2& window, int status) {
    // Edit has to come before the choice: it enables the save button and loads the document's
    // current FG_OK into the group, which would overwrite an index set earlier.
    driver::Click(Get(window, "ButtonEdit"));
    Get<plat::ui::RadioGroup>(window, "RadioGroup2").SetItemIndex(status);
    driver::Click(Get(window, "ButtonSave"));
  }
  QString Shown(TP_Bill2& window, const char* name) { return driver::Text(Get(window, name)); }
  std::vector<std::string> Statuses() {
    // The pattern leaves out the VAT sale, SALE2000001, so the result holds the billed notes
    // alone, in number order.
    return shop_.Column("select FG_OK from invoice where INV_NO like 'SALE1%' order by INV_NO");
  }

  std::string first_;
  std::string second_;
};

// Follows the two notes from the listing through the three printouts to the status save, then
// lists again to see them gone.
TEST_F(BillingWindowTest, AprilScenario) {
  // The queries and the printed texts below name this number outright.
  EXPECT_EQ(first_, "SALE1000001");
  // 3 x 10 less 10 % is 27, and with 5 x 100 that makes 527. The document's own reduction of 20 is
  // not in TOTAL; it shows in the 507.00 of the list.
  EXPECT_EQ(shop_.Column("select TOTAL from invoice where INV_NO = 'SALE1000001'"),
            std::vector<std::string>{"527"});
  // Different due dates in the same month give one bill number, which is what makes the two notes
  // a single group.
  EXPECT_EQ(shop_.Column("select P_BILL from invoice where INV_NO like 'SALE1%' order by INV_NO"),
            (std::vector<std::string>{"067041C0001", "067041C0001"}));
  TP_Bill2& window = Open();
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("การวางบิล / เก็บเงิน  ประเภทใบส่งของ"));
  EXPECT_EQ(Get<plat::ui::DatePicker>(window, "Picker1").Text(), "01/04/2567");
  EXPECT_EQ(Get<plat::ui::DatePicker>(window, "Picker2").Text(), "30/04/2567");
  EXPECT_FALSE(Get(window, "ButtonBillingNote").isEnabled());
  // Nothing is listed before a filter is chosen.
  driver::Click(Get(window, "ButtonProcess"));
  // The filter index is still -1 here, and the click on process goes through with it.
  EXPECT_EQ(Get<DataGrid>(window, "DBGrid1").model()->rowCount(), 0);
  EXPECT_EQ(Shown(window, "LabelListTotal"), "0.00");

  Filter(window, 0);
  auto& list = Get<DataGrid>(window, "DBGrid1");
  struct Row {
    const char* p_bill;
    const char* amount;
  };
  // The bill number repeats because the list has a row per document; a row per group would show
  // 600.00 once.
  const Row rows[] = {{"067041C0001", "507.00"}, {"067041C0001", "93.00"}};
  ASSERT_EQ(list.model()->rowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(driver::CellText(list, row, 0), rows[row].p_bill);
    EXPECT_EQ(driver::CellText(list, row, 1), plat::ui::ToQString(kCustomerName));
    EXPECT_EQ(driver::CellText(list, row, 2), rows[row].amount);
  }
  // 507.00 + 93.00. The list and the group agree because the one group holds all that is listed.
  EXPECT_EQ(Shown(window, "LabelListTotal"), "600.00");
  EXPECT_EQ(Shown(window, "LabelGroupTotal"), "600.00");
  EXPECT_EQ(Get<DataGrid>(window, "DBGrid2").model()->rowCount(), 2);
  EXPECT_TRUE(Get(window, "ButtonBillingNote").isEnabled());
  EXPECT_TRUE(Get(window, "ButtonEdit").isEnabled());
  // The choice stays disabled until the edit button is pressed, although the group can already be
  // marked.
  EXPECT_FALSE(Get(window, "RadioGroup2").isEnabled());
  SavePicture(window, "billing_april");

  // Built from the same request as the window's own print button, but read directly instead of
  // through a preview.
  BillPrintout note(window.PrintRequest(BillLayout::kBillingNote));
  const QString text = PrintedText(note.Report(), "billing_note");
  for (const char* expected :
       {"ใบวางบิล", "0-67-04-1-C0001", "< หกร้อยบาทถ้วน>", "600.00", "SALE-1-000001", "09/04/2567",
        "19/04/2567", "ลูกค้าดี จำกัด", "ร้านหนังสือดี", "Tel. 02-111-2222"}) {
    EXPECT_TRUE(text.contains(PdfForm(expected))) << expected << "\n" << text.toStdString();
  }
  // The receipt is the layout whose request carries the customer's address, looked up in the
  // customer table.
  BillPrintout receipt(window.PrintRequest(BillLayout::kReceipt));
  const QString receipt_text = PrintedText(receipt.Report(), "billing_receipt");
  for (const char* expected :
       {"ใบเสร็จรับเงิน", "0-67-04-1-C0001", "99/1 Sukhumvit Rd. Khlong Toei Bangkok 10110", "600.00",
        "หมายเหตุ"}) {
    EXPECT_TRUE(receipt_text.contains(PdfForm(expected))) << expected << "\n"
                                                          << receipt_text.toStdString();
  }
  BillPrintout issued(window.PrintRequest(BillLayout::kIssuedBills));
  const QString issued_text = PrintedText(issued.Report(), "billing_issued");
  for (const char* expected : {"รายงานการ วางบิล", "เดือน เมษายน พ.ศ. 2567", "507.00", "93.00",
                               "รวมเป็นเงิน", "600.00", "หน้า 1"}) {
    EXPECT_TRUE(issued_text.contains(PdfForm(expected))) << expected << "\n"
                                                         << issued_text.toStdString();
  }
  // Both documents appear in the report, so their shared bill number is printed twice.
  EXPECT_EQ(issued_text.count("067041C0001"), 2);

  SaveStatus(window, 1);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"1", "1"}));
  // A successful save ends the editing: save and the choice go off, edit comes back.
  EXPECT_FALSE(Get(window, "ButtonSave").isEnabled());
  EXPECT_TRUE(Get(window, "ButtonEdit").isEnabled());
  EXPECT_FALSE(Get(window, "RadioGroup2").isEnabled());
  // The list stays until the next listing, which no longer finds them.
  EXPECT_EQ(list.model()->rowCount(), 2);
  Filter(window, 0);
  EXPECT_EQ(list.model()->rowCount(), 0);
  // An empty listing takes the printing away again.
  EXPECT_FALSE(Get(window, "ButtonBillingNote").isEnabled());
}

TEST_F(BillingWindowTest, RangeEndingMidMonthListsAndSavesOnlyWhatLiesInIt) {
  TP_Bill2& window = Open();
  // The range now ends between the due dates: 09/04/2567 is in, 19/04/2567 is out. Setting the
  // second picker does not trigger the month-end rule, which is tied to the first.
  Get<plat::ui::DatePicker>(window, "Picker2").SetDate(plat::EncodeDate(2024, 4, 15));
  Filter(window, 0);
  EXPECT_EQ(Get<DataGrid>(window, "DBGrid1").model()->rowCount(), 1);
  EXPECT_EQ(Shown(window, "LabelListTotal"), "507.00");
  EXPECT_EQ(Shown(window, "LabelGroupTotal"), "507.00");
  SaveStatus(window, 2);
  // Both notes share a bill number, yet the second keeps status 0: the save writes the documents
  // of the group as cut by the date range.
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"2", "0"}));
}

TEST_F(BillingWindowTest, ShopLinesLeaveOutBlankParts) {
  // One part is empty and one is a single space; both have to count as blank.
  shop_.Exec("UPDATE veltosys SET OF_TEL = '', OF_FAX = '02-111-2223', OF_ADD2 = ' '");
  TP_Bill2& window = Open();
  Filter(window, 0);
  BillPrintout note(window.PrintRequest(BillLayout::kBillingNote));
  std::map<QString, QString> texts;
  const plat::report::PageModel pages = note.Report().Prepare();
  // Collects the first page's texts by item name, so a printed line can be compared whole and not
  // just searched for.
  for (const auto& item : pages.pages.at(0).items) texts[item.name] = item.text;
  // The line starts with the space before "Fax." because the telephone part in front of it is left
  // out.
  EXPECT_EQ(texts["ShopContact"], " Fax. 02-111-2223 Email : shop@example.com");
  EXPECT_EQ(texts["ShopAddress"], "12 Ratchada Rd. Bangkok 10310");
  EXPECT_EQ(texts["Total"], "600.00");
}

// The longest address and contacts the settings take end before the labels
// "เลขที่" and "วันที่" beside them, on the billing note and the receipt as
// printed.
TEST_F(BillingWindowTest, LongShopLinesEndBeforeTheNumberAndDateLabels) {
  shop_.Exec(plat::ui::ToCp874(QString::fromUtf8(
      "UPDATE veltosys SET OF_ADD1 = '999/99 หมู่บ้านสวนหลวงพาร์ควิลล์ ซอยอ่อนนุช 17 แยก 5 ถนนสุขุมวิท 77 "
      "แขวงสวนหลวง', OF_ADD2 = 'เขตสวนหลวง', OF_ADD4 = 'กรุงเทพมหานคร', OF_TEL = "
      "'02-111-2222 ต่อ 1234, 081-234-5678', OF_FAX = '02-111-2223 ต่อ 99', OF_EMAIL = "
      "'customer.service.department@leafbooks-bkk.co.th'")));
  TP_Bill2& window = Open();
  Filter(window, 0);
  for (const auto& [layout, name] : {std::pair{BillLayout::kBillingNote, "billing_note_long_address"},
                                     std::pair{BillLayout::kReceipt, "receipt_long_address"}}) {
    SCOPED_TRACE(name);
    BillPrintout printout(window.PrintRequest(layout));
    // The returned text is not needed; the call is there for the PDF it leaves, which PdfWords
    // opens next.
    PrintedText(printout.Report(), name);
    const std::vector<plat::report::testing::PdfWord> words = plat::report::testing::PdfWords(
        plat::ui::testing::PictureDir() + "/" + name + ".pdf");
    for (const char* caption : {"เลขที่", "วันที่"}) {
      // The label in the header: the highest word of its text.
      const plat::report::testing::PdfWord* label = nullptr;
      for (const auto& word : words) {
        // A smaller y_min lies higher on the page, so the same caption further down, as in a table
        // heading, is not taken.
        if (word.text == QString::fromUtf8(caption) && (label == nullptr || word.y_min < label->y_min)) {
          label = &word;
        }
      }
      ASSERT_NE(label, nullptr) << caption;
      // Counts the words compared, so that a label with nothing beside it cannot pass unnoticed.
      int beside = 0;
      for (const auto& word : words) {
        // Words share a row when their heights overlap by more than 1 at both edges. With a label
        // from 100 to 112, a word from 105 to 117 is on its row, while one from 111 to 123 belongs
        // to the next.
        const bool same_row = word.y_min < label->y_max - 1 && label->y_min + 1 < word.y_max;
        // Also skips the label itself, whose x_min equals its own.
        if (!same_row || word.x_min >= label->x_min) continue;
        ++beside;
        EXPECT_LE(word.x_max, label->x_min) << word.text.toStdString() << " beside " << caption;
      }
      EXPECT_GT(beside, 3) << caption;  // the shop's line is on that row
    }
  }
}

TEST_F(BillingWindowTest, ClosingTheFromCalendarEndsTheRangeAtItsMonthEnd) {
  TP_Bill2& window = Open();
  auto& from = Get<plat::ui::DatePicker>(window, "Picker1");
  // February 2024 is a leap month, so the end must become the 29th and not the 28th.
  from.SetDate(plat::EncodeDate(2024, 2, 10));
  // The month-end rule listens to closeUp, which is emitted here in place of a real calendar
  // closing.
  emit from.closeUp();
  EXPECT_EQ(Get<plat::ui::DatePicker>(window, "Picker2").Text(), "29/02/2567");
  // Closing the calendar moves the end date but lists nothing.
  EXPECT_EQ(Get<DataGrid>(window, "DBGrid1").model()->rowCount(), 0);
}

// The window still shows statuses 0 and 0 when the table holds 0 and 2, so the comparison inside
// the save fails and the first note must stay unmarked too.
TEST_F(BillingWindowTest, GroupChangedByAnotherCopyIsNotRemarked) {
  TP_Bill2& window = Open();
  Filter(window, 0);
  // Another copy saves the second note meanwhile.
  shop_.Exec("UPDATE invoice SET FG_OK = 2 WHERE INV_NO = '" + second_ + "'");
  SaveStatus(window, 1);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"0", "2"}));
  // The box texts arrive in code page 874 while the constant is UTF-8, hence the conversion.
  EXPECT_EQ(dialogs_.Texts().back(), plat::ui::ToCp874(QString::fromUtf8(kGroupChangedMessage)));
  // Still editing, now over the group as it is: saving again marks both.
  EXPECT_TRUE(Get(window, "ButtonSave").isEnabled());
  // Column 4 is FG_OK: the refused save has read the group again and shows the other copy's
  // status.
  EXPECT_EQ(driver::CellText(Get<DataGrid>(window, "DBGrid2"), 1, 4), "2");
  // No new edit is needed. The choice still stands at 1, and the rows now shown, 0 and 2, match
  // the table.
  driver::Click(Get(window, "ButtonSave"));
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"1", "1"}));

  // A document another copy added to the group stops the save as well.
  Filter(window, 1);
  shop_.Exec(
      "INSERT INTO invoice (INV_NO, P_BILL, INV_DATE, DUE_DATE, CUST_NO, SUM_TOTAL, FG_OK, "
      "FG_BILL) VALUES ('SALE1000003', '067041C0001', '25/03/2567', '24/04/2567', 'C0001', "
      "5, 1, 0)");
  // The new document already has status 1 and is due inside the range, so the reread gives three
  // documents against the two shown. Had the save gone through, the notes would read 2.
  SaveStatus(window, 2);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"1", "1", "1"}));
}

// One printout is opened as a preview and another is held directly, then the window is destroyed
// before the second is read.
TEST_F(BillingWindowTest, PrintoutOutlivesItsWindow) {
  TP_Bill2& window = Open();
  Filter(window, 0);
  driver::Click(Get(window, "ButtonBillingNote"));
  auto previews = [] {
    int count = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // Adds 1 for a visible preview and 0 for any other top-level widget.
      count += qobject_cast<plat::report::TQRPreview*>(top) != nullptr && top->isVisible();
    }
    return count;
  };
  EXPECT_EQ(previews(), 1);
  BillPrintout note(window.PrintRequest(BillLayout::kBillingNote));
  window.close();
  // Carries out the pending deletions, so the window is really gone before the printout is read;
  // `window` must not be used from here on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The printout prints what it took when it started, the window gone.
  const QString text = PrintedText(note.Report(), "billing_note_after_close");
  EXPECT_TRUE(text.contains(PdfForm("< หกร้อยบาทถ้วน>"))) << text.toStdString();
  // The loop runs over a list returned by value, so closing previews does not disturb it.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (qobject_cast<plat::report::TQRPreview*>(top) != nullptr) top->close();
  }
  // The closed previews are deleted here, before they are counted for the last time.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_EQ(previews(), 0);
}

TEST_F(BillingWindowTest, KeyboardListsAndSaves) {
  TP_Bill2& window = Open();
  // Sets the filter without clicked(), so the listing waits for the Enter on the process button.
  Get<plat::ui::RadioGroup>(window, "RadioGroup1").SetItemIndex(0);
  auto& from = Get<plat::ui::DatePicker>(window, "Picker1");
  driver::PressKey(from.Edit(), Qt::Key_Return);
  auto& to = Get<plat::ui::DatePicker>(window, "Picker2");
  // Focus may sit on the picker or on the edit inside it; the next key goes to whichever widget
  // has it.
  EXPECT_TRUE(to.Edit().hasFocus() || to.hasFocus());
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  driver::PressKey(*focused, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), &Get(window, "ButtonProcess"));
  driver::PressKey(Get(window, "ButtonProcess"), Qt::Key_Return);
  EXPECT_EQ(Get<DataGrid>(window, "DBGrid1").model()->rowCount(), 2);
  // The status by keyboard: Enter on a choice goes to "บันทึก", Enter saves.
  driver::Click(Get(window, "ButtonEdit"));
  const auto choices = Get(window, "RadioGroup2").findChildren<QRadioButton*>();
  ASSERT_EQ(choices.size(), 3);
  // The third choice stands for status 2. The key event checks it and moves the focus without any
  // mouse click.
  driver::PressKey(*choices[2], Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), &Get(window, "ButtonSave"));
  driver::PressKey(Get(window, "ButtonSave"), Qt::Key_Return);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"2", "2"}));
}

TEST_F(BillingWindowTest, BillingRoundsEachDocument) {
  for (const char* number : {"SALE1000011", "SALE1000012", "SALE1000013"}) {
    // Three amounts of 10.004 tell the two ways of rounding apart: rounded one by one they give
    // 30.00, summed first they give 30.012 and so 30.01.
    WrittenDocument(shop_, "invoice", number, "067041C0002", "20/04/2567", 10.004);
  }
  TP_Bill2& window = Open();
  Filter(window, 0);
  // C0001's group first (by customer), then C0002's.
  auto& list = Get<DataGrid>(window, "DBGrid1");
  // Rows 0 and 1 are C0001's notes, so row 2 is the first of C0002. The click makes it the current
  // row, which loads its group.
  driver::ClickCell(list, 2, 0);
  EXPECT_EQ(Shown(window, "LabelGroupTotal"), "30.00");
  // 507.00 + 93.00 + 3 x 10.00; rounding the sum at the end would show 630.01.
  EXPECT_EQ(Shown(window, "LabelListTotal"), "630.00");
}

// Documents of the month on a damaged page: after the one box that their
// figures cannot be read, the window shows no totals (0.00 would read as
// nothing owed) and offers nothing to print or to mark.
TEST_F(BillingWindowTest, DocumentsOnADamagedPageShowNoTotals) {
  shop_.Exec("START TRANSACTION");
  // Enough rows to spread over several record pages; the check below requires at least three.
  for (int document = 0; document < 120; ++document) {
    WrittenDocument(shop_, "invoice", "DMG1" + std::to_string(100000 + document), "067041C0002",
                    "20/04/2567", 10);
  }
  shop_.Exec("COMMIT");
  // Closed before the database file is searched and damaged directly.
  shop_.Database().Close();
  const std::vector<int64_t> pages = testing::RecordPagesHolding(shop_.FileName(), "DMG1");
  ASSERT_GE(pages.size(), 3u);
  testing::ShopErrorTexts error_texts;
  // Takes a page from the middle of those found, index 1 of three. The body runs anew for each
  // kind of damage, with a window of its own.
  testing::WithEachPageDamage(shop_.FileName(), pages[pages.size() / 2], [this] {
    TP_Bill2& window = Open();
    // Discards boxes raised while opening, so that the check after Filter sees just those of the
    // listing.
    NewBoxes();
    Filter(window, 0);
    testing::ExpectToldUnreadFigures(NewBoxes(), "invoice");
    for (const char* total : {"LabelListTotal", "LabelGroupTotal"}) {
      // Blank, not 0.00: the totals are cleared when the rows cannot all be read.
      EXPECT_EQ(Shown(window, total), "") << total;
    }
    // Edit is off as well because the group dataset was closed, which leaves the status panel
    // nothing to mark.
    for (const char* button : {"ButtonBillingNote", "ButtonReceipt", "ButtonReport", "ButtonEdit"}) {
      EXPECT_FALSE(Get(window, button).isEnabled()) << button;
    }
    SavePicture(window, "billing_damaged_page");
    // The window closes its database and is deleted before the next damage is tried on the same
    // file.
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}

}  // namespace
}  // namespace app
