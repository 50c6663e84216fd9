#pragma once

// The rental counter's test fixture: the counter driven as a clerk drives
// it, keys typed into its fields, the boxes answered by the headless
// dialogs, the clock injected and COM2 on a pseudo-terminal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/counter/counter_window.h"
#include "app/counter/rental_slip.h"
#include "app/counter/testing/rental_test_support.h"
#include "app/shop/stock_on_hand.h"
#include "app/shop/text/thai_date.h"
#include "engine/sql/query.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"
#include "serial/pseudo_terminal_test_support.h"

namespace app {

namespace driver = plat::ui::driver;

class RentCounterTest : public ShopWindowTest {
 protected:
  void OpenCounter(const std::string& type_vat) {
    FillRentalShop(shop_, type_vat);
    ShowCounter();
  }
  // The counter opened on the shop as it stands.
  void ShowCounter() {
    OpenRentalCounter(frame_);
    counter_ = dynamic_cast<TRent*>(&Window("TRent"));
    ASSERT_NE(counter_, nullptr);
    counter_->Activate();
    counter_->SetClock([this] { return today_; });
    counter_->SetSlipSink([this](const std::string& layout, bool preview) {
      slips_.push_back({layout, preview});
    });
    counter_->SerComm1().SetDeviceMap(ser::ComDeviceMap({{2, drawer_.Name()}}));
  }

  QLineEdit& Edit(const char* name) { return driver::Find<QLineEdit>(*counter_, name); }
  QWidget& Widget(const char* name) { return driver::Find<QWidget>(*counter_, name); }
  void Enter(const char* field, const std::string& text) {
    QLineEdit& edit = Edit(field);
    driver::Type(edit, QString::fromStdString(text));
    driver::PressKey(edit, Qt::Key_Return);
  }
  void Member(const std::string& code) { Enter("Edit1", code); }
  void Scan(const std::string& code) { Enter("Edit2", code); }
  void ChooseMode(int index) {
    auto buttons =
        driver::Find<plat::ui::RadioGroup>(*counter_, "RadioGroup1").findChildren<QRadioButton*>();
    driver::Click(*buttons[index]);
  }
  void ClickButton(const char* name) { driver::Click(Widget(name)); }
  // Ends the visit, answering No to the slip.
  void FinishWithoutSlip() {
    dialogs_.QueueAnswer(plat::mrNo);
    ClickButton("Button12");
  }
  // A visit of M0001 in the mode (0 rent, 1 return) that takes `item`.
  void VisitFor(int mode, const std::string& item) {
    ChooseMode(mode);
    Member("M0001");
    Scan(item);
    if (mode == 1) ClickButton("Button_ReturnSave");
    FinishWithoutSlip();
  }

  // B001 rented on 01/03/2551 and returned on 05/03/2551, and the panel
  // that cancels its return opened.
  void OpenCancelOfLateReturn() {
    VisitFor(0, "B001");
    today_ = ThaiDay(5, 3, 2551);
    ChooseMode(1);
    Member("M0001");
    Scan("B001");
    ClickButton("Button_ReturnSave");
    ClickButton("SpeedButton10");
    ClickButton("Button_CancelReturn");
    ASSERT_TRUE(Widget("Panel_Cancel").isVisible());
  }

  // A column of the item's line out (or the last line of the item).
  std::string Line(const std::string& code, const std::string& column) {
    const std::vector<std::string> values = shop_.Column(
        "select " + column + " from v_rent where v_code = '" + code + "' order by AUTO");
    return values.empty() ? std::string("<none>") : values.back();
  }
  double LineNumber(const std::string& code, const std::string& column) {
    return std::stod(Line(code, column));
  }
  std::string LineDate(const std::string& code, const std::string& column) {
    rz::TRZQuery query;
    query.SetDatabaseName(shop_.Database().DatabaseName());
    query.SetSQL("select " + column + " from v_rent where v_code = '" + code + "' order by AUTO");
    query.Open();
    query.Last();
    const std::string text = ThaiDateStr(query.Fields()[0]->AsDateTime());
    query.Close();
    return text;
  }
  bool Shown(const char* utf8) {
    const std::vector<std::string> texts = dialogs_.Texts();
    return std::find(texts.begin(), texts.end(), Cp874(QString::fromUtf8(utf8))) != texts.end();
  }
  // The title of the last box with the text, as UTF-8.
  std::string TitleOf(const char* utf8) {
    std::string title = "<not shown>";
    for (const plat::HeadlessDialogs::Shown& box : dialogs_.Boxes()) {
      if (box.text == Cp874(QString::fromUtf8(utf8))) title = box.title;
    }
    return plat::ui::ToQString(title).toStdString();
  }
  // The correction panel opened with "-" typed into the item code, on the
  // current line.
  void OpenCorrection() {
    driver::PressKey(Edit("Edit2"), Qt::Key_Minus);
    ASSERT_TRUE(Widget("Panel_Edit").isVisible());
  }
  // What is in `box` rubbed out and `text` typed.
  void Retype(const char* box, const QString& text) {
    QLineEdit& edit = Edit(box);
    driver::PressKey(edit, Qt::Key_End);
    while (!edit.text().isEmpty()) driver::PressKey(edit, Qt::Key_Backspace);
    driver::Type(edit, text);
  }
  // Enter in the price box moves to "บันทึก", where Enter presses it.
  void SaveCorrectionWithEnter() {
    driver::PressKey(Edit("ePRICE"), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), &Widget("Button_EditSave"));
    driver::PressKey(Widget("Button_EditSave"), Qt::Key_Return);
  }
  // The columns of the item's line that a correction or a return writes.
  std::string StoredLine(const std::string& code) {
    std::string line;
    for (const char* column : {"V_CODE", "QTY", "PRICE", "EARN", "D_BORROW", "D_LIMIT", "R_BILL",
                               "FINE_BATH", "STK_RET", "F_END", "STK_POST"}) {
      line += Line(code, column) + "|";
    }
    return line;
  }

  // The bytes the counter sent to COM2.
  std::string DrawerBytes() { return drawer_.SentBytes(); }

  TRent* counter_ = nullptr;
  plat::TDateTime today_ = ThaiDay(1, 3, 2551);
  std::vector<std::pair<std::string, bool>> slips_;
  ser::testing::PseudoTerminal drawer_;
};

}  // namespace app
