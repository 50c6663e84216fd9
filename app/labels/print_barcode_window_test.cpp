// The label printing window over a shop database of a few items: the list,
// the search, the automatic 13th digit, what a print button hands to the
// sheet, and the codes it refuses.

#include "app/labels/print_barcode_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/shop/app_values.h"
#include "app/shop/testing/shop_database_test_support.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/report/preview_window.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/testing_application.h"

namespace app {
namespace {

namespace driver = plat::ui::driver;
using plat::ui::ToCp874;

std::string Cp874(const char* utf8) { return ToCp874(QString::fromUtf8(utf8)); }

std::vector<plat::report::TQRPreview*> OpenPreviews() {
  std::vector<plat::report::TQRPreview*> previews;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* preview = qobject_cast<plat::report::TQRPreview*>(window);
    if (preview != nullptr && preview->isVisible()) previews.push_back(preview);
  }
  return previews;
}

class PrintBarcodeWindowTest : public plat::ui::testing::WithApplication {
 protected:
  PrintBarcodeWindowTest() : shop_("labels_shop") {
    shop_.Exec(
        Cp874("INSERT INTO product (PRO_NO, PRO_NAME) VALUES ('885123456789', 'ปากกาลูกลื่น');"
              "INSERT INTO product (PRO_NO, PRO_NAME) VALUES ('ABC', 'ยางลบดินสอ');"
              "INSERT INTO product (PRO_NO, PRO_NAME) VALUES ('8851234567890', 'สมุดบันทึก');"
              "INSERT INTO product (PRO_NO, PRO_NAME) VALUES ('AB1234CD', 'กรรไกร');"));
    db_file = shop_.FileName();
    max_conn = 5;
    multi_user = true;
    frame_.resize(1024, 720);
    frame_.show();
    OpenPrintBarcode(frame_);
    window_ = qobject_cast<Tprint_barcode*>(frame_.MdiArea().activeSubWindow()->widget());
  }
  ~PrintBarcodeWindowTest() override {
    for (plat::report::TQRPreview* preview : OpenPreviews()) preview->close();
    frame_.MdiArea().closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();  // the previewed sheets free themselves
  }

  template <typename T = QWidget>
  T& Find(const char* name) {
    return driver::Find<T>(*window_, QLatin1String(name));
  }
  QString Code() { return Find<QLineEdit>("Edit1").text(); }
  // Searches the list by name, as typed into the search box and entered.
  void Search(const char* name) {
    Find<QLineEdit>("Edit5").clear();
    driver::Type(Find("Edit5"), QString::fromUtf8(name));
    driver::PressKey(Find("Edit5"), Qt::Key_Return);
  }

  FreshShopDatabase shop_;
  plat::ui::MainFrame frame_;
  Tprint_barcode* window_ = nullptr;
};

TEST_F(PrintBarcodeWindowTest, OpensOnTheListByNameWithEveryPositionTicked) {
  ASSERT_NE(window_, nullptr);
  EXPECT_EQ(window_->parentWidget()->pos(), QPoint(1, 1));
  const QList<QCheckBox*> positions = window_->findChildren<QCheckBox*>();
  EXPECT_EQ(positions.size(), 84);
  for (const QCheckBox* position : positions) EXPECT_TRUE(position->isChecked());
  auto& grid = Find<plat::ui::DataGrid>("DBGrid1");
  EXPECT_EQ(driver::CellText(grid, 0, 1), QString::fromUtf8("กรรไกร"));
  EXPECT_EQ(driver::CellText(grid, 3, 1), QString::fromUtf8("สมุดบันทึก"));
  EXPECT_EQ(Code(), "AB1234CD");
  EXPECT_EQ(Find<QLineEdit>("Edit2").text(), QString::fromUtf8("กรรไกร"));
  // Searching by code lists the items by code and takes the first.
  for (QRadioButton* choice : Find("RadioGroup6").findChildren<QRadioButton*>()) {
    if (choice->text() == QString::fromUtf8("รหัส")) driver::Click(*choice);
  }
  EXPECT_EQ(driver::CellText(grid, 0, 0), "885123456789");
  EXPECT_EQ(Code(), "885123456789");

  // The item page and the three sheet pages, for a person to look at.
  auto& pages = Find<QTabWidget>("PageControl1");
  for (int page = 0; page < 4; ++page) {
    pages.setCurrentIndex(page);
    EXPECT_TRUE(
        driver::SavePicture(*window_, QDir(plat::ui::testing::PictureDir())
                                          .filePath(QString("Tprint_barcode_%1.png").arg(page))));
  }
}

// Items that share a name, or whose codes differ only in case: the clicked
// row is the item taken, by name and by code.
TEST_F(PrintBarcodeWindowTest, AClickedRowIsTheItemTaken) {
  shop_.Exec(
      Cp874("INSERT INTO product (PRO_NO, PRO_NAME) VALUES ('PEN001', 'ปากกา');"
            "INSERT INTO product (PRO_NO, PRO_NAME) VALUES ('PEN002', 'ปากกา');"
            "INSERT INTO product (PRO_NO, PRO_NAME) VALUES ('pen002', 'ปากกาแดง');"));
  const auto search_by = [this](int choice) {
    driver::Click(*Find("RadioGroup6").findChildren<QRadioButton*>().at(choice));
  };
  search_by(1);  // the list read again with the new items
  auto& grid = Find<plat::ui::DataGrid>("DBGrid1");
  const struct {
    int choice;
    const char* code;
  } cases[] = {{1, "PEN002"}, {1, "PEN001"}, {0, "pen002"}, {0, "PEN002"}};
  for (const auto& c : cases) {
    search_by(c.choice);
    int row = 0;
    while (row < grid.model()->rowCount() && driver::CellText(grid, row, 0) != c.code) ++row;
    ASSERT_LT(row, grid.model()->rowCount()) << c.code;
    driver::ClickCell(grid, row, 1);
    EXPECT_EQ(Code(), c.code) << "search by " << c.choice;
  }
}

// Each choice of the menu item opens a further window, each with its list.
TEST_F(PrintBarcodeWindowTest, EveryChoiceOpensAFurtherWindow) {
  plat::HeadlessDialogs dialogs;
  OpenPrintBarcode(frame_);
  OpenPrintBarcode(frame_);
  EXPECT_TRUE(dialogs.Texts().empty());
  const QList<QMdiSubWindow*> windows = frame_.MdiArea().subWindowList();
  ASSERT_EQ(windows.size(), 3);
  for (QMdiSubWindow* window : windows) {
    EXPECT_EQ(driver::Find<QLineEdit>(*window->widget(), "Edit1").text(), "AB1234CD");
  }
}

TEST_F(PrintBarcodeWindowTest, AutomaticDigitCompletesTheCodeAndAPrintButtonHandsItOver) {
  Find<plat::ui::RadioGroup>("RadioGroup1").SetItemIndex(1);  // "กำหนด"
  Search("ปากกา");
  EXPECT_EQ(Code(), "8851234567898");
  EXPECT_EQ(Find<barcode::TEan>("Ean1").BarCode(), "8851234567898");
  // A wrong 13th digit is corrected in the field as well.
  Search("สมุด");
  EXPECT_EQ(Code(), "8851234567898");

  // A click in the list takes that row's name into the search box and the
  // row's completed code.
  driver::ClickCell(Find<plat::ui::DataGrid>("DBGrid1"), 1, 1);
  EXPECT_EQ(Find<QLineEdit>("Edit5").text(), QString::fromUtf8("ปากกาลูกลื่น"));
  EXPECT_EQ(Find<QLineEdit>("Edit2").text(), QString::fromUtf8("ปากกาลูกลื่น"));
  EXPECT_EQ(Code(), "8851234567898");
  Search("สมุด");

  // Positions 1 to 3 off on the A9 page, names on and right-aligned.
  for (const char* name : {"A9Pos1", "A9Pos2", "A9Pos3"}) Find<QCheckBox>(name).setChecked(false);
  Find<plat::ui::RadioGroup>("RadioGroup3").SetItemIndex(1);
  Find<plat::ui::RadioGroup>("RadioGroup4").SetItemIndex(2);
  driver::Click(Find("Button2"));
  EXPECT_EQ(bar_text, "8851234567898");
  EXPECT_EQ(bar_name, Cp874("สมุดบันทึก"));
  for (size_t k = 0; k < bar_pos.size(); ++k) EXPECT_EQ(bar_pos[k], k >= 3) << k + 1;
  EXPECT_EQ(bar_top, 2);
  EXPECT_EQ(bar_left, 6);
  EXPECT_EQ(bar_lines, 0);
  EXPECT_EQ(bar_show_name, 1);
  EXPECT_EQ(bar_align, 2);
  EXPECT_TRUE(Find<QCheckBox>("A4Pos1").isChecked());
  ASSERT_EQ(OpenPreviews().size(), 1u);
  EXPECT_EQ(OpenPreviews()[0]->PageCount(), 1);

  // An A10 button leaves flags 25 to 30 as they were.
  bar_pos[29] = false;
  driver::Click(Find("Button3"));
  EXPECT_TRUE(bar_pos[0]);
  EXPECT_FALSE(bar_pos[29]);
  EXPECT_EQ(OpenPreviews().size(), 2u);
}

TEST_F(PrintBarcodeWindowTest, RefusesCodesOfTheWrongLengthWithTheirMessages) {
  plat::HeadlessDialogs dialogs;
  bar_text = "unchanged";
  Search("ปากกา");  // 12 digits, no automatic 13th digit
  EXPECT_EQ(Code(), "885123456789");
  driver::Click(Find("Button1"));
  Search("ยางลบ");
  EXPECT_EQ(Code(), "ABC");
  driver::Click(Find("Button6"));
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{
                                 Cp874("พิมพ์เฉพาะรหัส EAN 13 เท่านั้น ..."),
                                 Cp874("พิมพ์รหัสเฉพาะที่มีจำนวนหลักเป็นเลขคู่ เท่านั้น  เช่น 2, 4 , 6, 8, 10, "
                                       "หรือ 12 หลัก ...")}));
  EXPECT_EQ(bar_text, "unchanged");
  EXPECT_TRUE(OpenPreviews().empty());

  // A margin that is not a number stops before any sheet opens.
  Search("กรรไกร");
  Find<QLineEdit>("Edit3").setText("x");
  driver::Click(Find("Button6"));
  ASSERT_EQ(dialogs.Boxes().size(), 3u);
  EXPECT_EQ(dialogs.Boxes()[2].type, plat::TMsgDlgType::mtError);
  EXPECT_TRUE(OpenPreviews().empty());
}

}  // namespace
}  // namespace app
