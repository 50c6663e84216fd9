#pragma once

// What the shop's days share: a day as a list of steps, each an action of
// the clerk and what the screens and the data file show afterwards, worked
// on one runner; rows added in a register; printouts printed to PDF from
// their preview as the clerk prints them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/report/pdf_text_test_support.h"
#include "platform/report/preview_window.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/testing_application.h"
#include "tests/shop_day/shop_day_runner.h"

namespace shop_day {

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString Printed(const char* utf8) { return QString::fromUtf8(utf8); }
using plat::report::testing::PdfText;

inline plat::TDateTime ThaiDay(int day, int month, int be_year) {
  return plat::EncodeDate(be_year - 543, month, day);
}

inline const std::vector<std::string> kNoBoxes;
inline const std::vector<std::string> kFirstNumberPrompt = {kFirstSerialQuestion};

struct Step {
  const char* what;
  std::function<void()> act;
  std::function<void()> check;
};

class DayTest : public ::testing::Test {
 protected:
  ShopDayRunner day_{RZ_APP_SCHEMA_SCRIPT};

  QWidget& Window(const char* window_class) { return day_.Window(window_class); }

  // Works the steps in order; a step that failed fatally ends the day.
  void Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.act();
      step.check();
      if (HasFatalFailure()) return;
    }
  }

  // Adds one row in a register window: "add", the fields typed, "save".
  void AddRow(const char* window_class, const std::vector<std::pair<const char*, QString>>& fields,
              const std::function<void(QWidget&)>& choose = nullptr) {
    QWidget& window = Window(window_class);
    ShopDayRunner::Click(window, "AddButton");
    for (const auto& [field, text] : fields) ShopDayRunner::Retype(window, field, text);
    if (choose) choose(window);
    ShopDayRunner::Click(window, "SaveButton");
  }

  // The login window's first user, as README tells a new shop.
  void LogIn() { day_.LogIn("admin", "6538"); }
  // "Logout" is offered once the user has logged in again in the window.
  void LogOut() {
    LogIn();
    ShopDayRunner::Click(Window("Tpasswd"), "Button3");
  }

  double Number(const std::string& sql) { return std::stod(day_.Column(sql).at(0)); }
  std::string Text(const std::string& sql) {
    const std::vector<std::string> values = day_.Column(sql);
    return values.empty() ? "<none>" : values.at(0);
  }

  // The printout the program previews is printed from its preview: the
  // print button, then "Print to File (PDF)" and a file name in the print
  // dialog. The PDF is kept beside the pictures, to be looked at.
  QString PrintPreviewedSlip(const QString& name) {
    namespace driver = plat::ui::driver;
    plat::report::TQRPreview* preview = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<plat::report::TQRPreview*>(top); found && found->isVisible()) {
        preview = found;
      }
    }
    if (preview == nullptr) throw std::runtime_error("no printout preview is shown");
    const QString pdf = plat::ui::testing::PictureDir() + "/" + name;
    QFile::remove(pdf);
    plat::report::testing::PrintNextDialogToPdf(pdf);
    driver::Click(driver::Find<QWidget>(*preview, "print"));
    driver::Click(driver::Find<QWidget>(*preview, "close"));
    // The printout frees itself once the events after its preview have run.
    QCoreApplication::processEvents();
    return pdf;
  }
};

}  // namespace shop_day
