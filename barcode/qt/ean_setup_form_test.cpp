/*
 * Drives the barcode editor as a user would: widgets are found by object name, clicked or filled,
 * and the results read from the control, the message boxes or the disk. Cases that open the editor
 * from the control register a callback with WhenModal first, since the editor holds up the test
 * until it is closed, and check the control afterwards. The others build a TEANSetupFmt directly
 * and need no modal loop. HeadlessDialogs stands in for the dialogs and has its answers queued
 * before the click that asks for them.
 */
#include "barcode/qt/ean_setup_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>

#include "barcode/qt/editor_colors.h"
#include "barcode/qt/label_grid.h"
#include "barcode/qt/label_printing.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/test_driver.h"

namespace barcode {
namespace {

namespace driver = plat::ui::driver;

// RZ_UI_PICTURES keeps the pictures of the editor's pages to look at.
QString PictureDir() {
  if (const char* dir = std::getenv("RZ_UI_PICTURES")) return QString::fromLocal8Bit(dir);
  // Static, so the folder lasts until the process ends; a plain local would delete it on return,
  // before a picture could be saved there.
  static const QTemporaryDir temporary;
  return temporary.path();
}

TEST(LabelGridTest, CountsLabelsThatEndShortOfTheFarMargin) {
  struct Case {
    LabelSheet sheet;
    double width, height;
    int cols, rows;
  };
  // Values left out of the braces keep the defaults of LabelSheet. The second case shows that the
  // axes are counted apart: a label 300 wide on a page of 210 gives no column, yet the 9 rows
  // stay. In the third the step from one label to the next is zero both ways, 0 + 0 across and -10
  // + 10 down.
  const Case cases[] = {
      {{}, 210, 287, 3, 9},  // the fourth label would end exactly at the right margin
      {{.width = 300}, 210, 287, 0, 9},
      // A label and gap of no size would count forever.
      {{.width = 0, .height = -10, .space_x = 0, .space_y = 10}, 210, 287, 0, 0},
  };
  for (const Case& c : cases) {
    const LabelGrid grid = CountLabelGrid(c.sheet, c.width, c.height);
    EXPECT_EQ(grid.cols, c.cols);
    EXPECT_EQ(grid.rows, c.rows);
  }
}

// Sets one value on each of several pages, then checks them together after OK. The sample is read
// before OK, which shows that a change reaches it at once.
TEST(EanSetupFormTest, OneSettingOnEachPageReachesTheControlOnOk) {
  plat::HeadlessDialogs dialogs;
  dialogs.QueueFont(plat::TFontChoice{"Loma", 20});
  dialogs.QueueColor(0x123456);
  TEan control;
  control.resize(200, 100);
  // Starts from an empty mask so that the mask checked below comes from the editor's boxes alone.
  control.SetLabelMask("");

  driver::WhenModal([](QWidget& window) {
    auto& editor = dynamic_cast<TEANSetupFmt&>(window);
    EXPECT_EQ(editor.windowTitle(), "Barcode library - version 4.5");
    auto& code = driver::Find<QPlainTextEdit>(editor, "EANMEMO");
    code.setPlainText("590123412345");
    driver::Click(driver::Find(editor, "BtnFont"));
    auto& background = driver::Find<QComboBox>(editor, "BGColor");
    background.setCurrentIndex(kUserColorIndex);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it to have the queued colour asked for.
    emit background.activated(kUserColorIndex);
    driver::Find<QCheckBox>(editor, "CA_AutoCaption").setChecked(false);
    driver::Find<QLineEdit>(editor, "CA_TEXT").setText("Shelf 4");
    driver::Find<QCheckBox>(editor, "C3").setChecked(false);
    driver::Find<QSpinBox>(editor, "EAN_ANGLE").setValue(90);
    driver::Find<QComboBox>(editor, "PDF_MODE").setCurrentIndex(psPDF417Numeric);
    // Not a number, so the column count is expected to remain 5 while the other settings still go
    // through.
    driver::Find<QLineEdit>(editor, "PDF_COLS").setText("many");
    EXPECT_EQ(editor.Sample().PDF417().Mode(), psPDF417Numeric);
    driver::Click(driver::Find(editor, "BtnOk"));
  });
  driver::DoubleClick(control);

  // The thirteenth digit is the check digit: the odd places of 590123412345 add up to 17 and the
  // even ones to 22, 17 + 3 * 22 = 83, and 7 more make 90.
  EXPECT_EQ(control.BarCode(), "5901234123457");
  EXPECT_EQ(control.Font().family(), "Loma");
  EXPECT_EQ(control.BackgroundColor(), QColor(0x123456));
  EXPECT_EQ(control.Caption().Text(), "Shelf 4");
  // Clearing C3 blanks the third place only: two marks, a space and 47 marks make 50 places.
  EXPECT_EQ(control.LabelMask(), "__ " + std::string(47, '_'));
  EXPECT_EQ(control.Angle(), 90);
  EXPECT_EQ(control.PDF417().Mode(), psPDF417Numeric);
  EXPECT_EQ(control.PDF417().Cols(), 5);
}

TEST(EanSetupFormTest, ApplyWritesAndCancelLeavesTheControl) {
  TEan control;
  control.SetDisableEditor(true);
  bool opened = false;
  // The timer fires inside the editor's event loop if one opens despite the ban, and closes it, so
  // that a failure is reported instead of hanging the test.
  QTimer::singleShot(0, [&opened] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = true;
      modal->close();
    }
  });
  driver::DoubleClick(control);
  // With no modal loop the timer is still waiting; it has to run here, while no editor is expected
  // and before the next one opens, or it would close that one.
  QCoreApplication::processEvents();
  EXPECT_FALSE(opened);
  control.SetDisableEditor(false);
  driver::WhenModal([](QWidget& window) {
    // The page was asked for as "sh_misc", so this also checks that case is ignored.
    EXPECT_EQ(driver::Find<QTabWidget>(window, "ZAL").currentWidget()->objectName(), "SH_MISC");
    auto& code = driver::Find<QPlainTextEdit>(window, "EANMEMO");
    code.setPlainText("590123412345");
    driver::Click(driver::Find(window, "BtnApply"));
    EXPECT_TRUE(window.isVisible());
    // Typed after Apply and then cancelled, so this second code must not replace the first one in
    // the control.
    code.setPlainText("400638133393");
    driver::Click(driver::Find(window, "BtnCancel"));
  });
  control.ShowEditor("sh_misc");
  EXPECT_EQ(control.BarCode(), "5901234123457");
}

// No control is loaded here: the grid text depends on the print page's boxes alone.
TEST(EanSetupFormTest, PrintValuesRecountTheGrid) {
  TEANSetupFmt editor;
  auto& width = driver::Find<QLineEdit>(editor, "E_WIDTH");
  width.setText("5");
  const QString five_wide = driver::Find<QLabel>(editor, "LBL_FORMAT").text();
  const QString count = driver::Find<QLineEdit>(editor, "E_COUNT").text();
  width.setText("wide");  // not a number: both stay
  EXPECT_EQ(driver::Find<QLabel>(editor, "LBL_FORMAT").text(), five_wide);
  EXPECT_EQ(driver::Find<QLineEdit>(editor, "E_COUNT").text(), count);
  EXPECT_TRUE(five_wide.startsWith("Cols : ")) << five_wide.toStdString();
}

TEST(EanSetupFormTest, PrintWithASizeThatIsNotANumberShowsTheErrorAndPrintsNothing) {
  plat::HeadlessDialogs dialogs;
  TEan control;
  TEANSetupFmt editor;
  editor.LoadFromBarCode(control);
  driver::Find<QLineEdit>(editor, "E_SPACEY").setText("wide");
  driver::Click(driver::Find(editor, "BtnPrint"));
  // ASSERT rather than EXPECT, because the next lines index the first box.
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].type, plat::TMsgDlgType::mtError);
  EXPECT_NE(dialogs.Boxes()[0].text.find("wide"), std::string::npos) << dialogs.Boxes()[0].text;
}

TEST(EanSetupFormTest, PrintWithoutAnyPrinterSaysSo) {
  // The message appears only where no printer is installed, so elsewhere the case is skipped
  // rather than failed.
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
  plat::HeadlessDialogs dialogs;
  TEan control;
  TEANSetupFmt editor;
  editor.LoadFromBarCode(control);
  driver::Click(driver::Find(editor, "BtnPrint"));
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, kNoPrinterInstalled);
}

TEST(EanSetupFormTest, ExportToHtmlAsksForTheFileAndWritesItsPictures) {
  QTemporaryDir dir;
  plat::HeadlessDialogs dialogs;
  // The answers are used in order: nullopt cancels the first click and the path serves the second.
  // The folder "types" does not exist yet, so its absence after the first click shows that nothing
  // was written, and the second click has to create it.
  dialogs.QueueInput(std::nullopt);
  const std::string page = dir.filePath("types/list.html").toStdString();
  dialogs.QueueInput(page);
  TEan control;
  TEANSetupFmt editor;
  editor.LoadFromBarCode(control);
  auto& export_button = driver::Find(editor, "BtnExportHtml");
  driver::Click(export_button);  // cancelled: nothing written
  EXPECT_FALSE(QDir(dir.filePath("types")).exists());
  driver::Click(export_button);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(page)));
  EXPECT_FALSE(
      QDir(dir.filePath("types")).entryList({"*.jpg", "*.Jpg", "*.JPG"}, QDir::Files).isEmpty());
}

TEST(EanSetupFormTest, TabKeyWalksThePageAndTheButtonsInReadingOrder) {
  TEan control;
  TEANSetupFmt editor;
  editor.LoadFromBarCode(control);
  editor.show();
  QStringList order;
  for (int i = 0; i < 8; ++i) {
    QWidget* focused = QApplication::focusWidget();
    // Each press goes to whatever has the focus, so the walk follows the real tab chain; CBTyp is
    // the start when nothing has it yet.
    driver::PressKey(focused != nullptr ? *focused : driver::Find(editor, "CBTyp"), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  // The page's controls in reading order, the buttons in theirs, and the
  // page tabs on the way.
  EXPECT_EQ(order.mid(0, 2), (QStringList{"AddUp", "EANMEMO"}));
  EXPECT_EQ(order.mid(order.indexOf("BtnOk"), 4),
            (QStringList{"BtnOk", "BtnCancel", "BtnHelp", "BtnApply"}));
  EXPECT_TRUE(order.contains("qt_tabwidget_tabbar")) << order.join(" ").toStdString();
}

TEST(EanSetupFormTest, EveryPageRendersToAPicture) {
  TEan control;
  TEANSetupFmt editor;
  editor.LoadFromBarCode(control);
  auto& pages = driver::Find<QTabWidget>(editor, "ZAL");
  ASSERT_EQ(pages.count(), 9);
  for (int i = 0; i < pages.count(); ++i) {
    pages.setCurrentIndex(i);
    // The page's object name is part of the file name, so the nine pictures do not overwrite each
    // other.
    const QString path =
        QString("%1/barcode_editor_%2.png").arg(PictureDir()).arg(pages.widget(i)->objectName());
    EXPECT_TRUE(driver::SavePicture(editor, path));
  }
}

}  // namespace
}  // namespace barcode
