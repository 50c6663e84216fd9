#pragma once

// For the tests of the register and report windows: a fresh shop database
// that the windows open as db_file, a frame to show them in, headless boxes,
// and short ways to act on a window's controls by object name, and pictures
// of the window for a person to look at (RZ_UI_PICTURES). Not part of the
// library.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shop/app_values.h"
#include "app/shop/testing/new_boxes.h"
#include "app/shop/testing/shop_database_test_support.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/child_window.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/testing_application.h"

namespace app::testing {

class RegisterWindowTest : public plat::ui::testing::WithApplication {
 protected:
  RegisterWindowTest() {
    db_file = shop_.FileName();
    max_conn = 5;
    multi_user = true;
    frame_.resize(1000, 700);
    frame_.show();
  }
  ~RegisterWindowTest() override {
    for (QWidget* window : frame_.findChildren<plat::ui::ChildWindow*>()) window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The window's control named `name`.
  QWidget& Control(const char* name) { return plat::ui::driver::Find<>(*window_, name); }
  void Click(const char* name) { plat::ui::driver::Click(Control(name)); }
  // Replaces the text of a line edit as the user would type it.
  void Retype(const char* name, const QString& text) {
    auto& edit = plat::ui::driver::Find<QLineEdit>(*window_, name);
    edit.clear();
    plat::ui::driver::Type(edit, text);
  }
  void Enter(const char* name) { plat::ui::driver::PressKey(Control(name), Qt::Key_Return); }
  QString Text(const char* name) { return plat::ui::driver::Text(Control(name)); }
  bool Enabled(const char* name) { return Control(name).isEnabled(); }
  bool ReadOnly(const char* name) {
    return plat::ui::driver::Find<QLineEdit>(*window_, name).isReadOnly();
  }

  // The texts of the boxes shown since the last call, as UTF-8.
  std::vector<std::string> NewBoxes() { return testing::NewBoxTexts(dialogs_, boxes_seen_); }
  // The rows of a statement, each its columns joined by "|", as UTF-8.
  std::vector<std::string> Rows(const std::string& sql) {
    rz::TRZQuery query;
    query.SetDatabaseName(shop_.Database().DatabaseName());
    query.SetSQL(sql);
    query.Open();
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (int i = 0; i < query.Fields().Count(); ++i) {
        row += (i == 0 ? "" : "|") + query.Fields()[i]->AsString();
      }
      rows.push_back(plat::ui::ToQString(row).toStdString());
    }
    return rows;
  }
  // Every label and shown button of the window shows its whole caption.
  void ExpectCaptionsFit() {
    for (const QLabel* label : window_->findChildren<QLabel*>()) {
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                label->contentsRect().width())
          << label->objectName().toStdString();
    }
    for (const QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
      if (button->text().isEmpty() || !button->isVisible()) continue;
      EXPECT_LE(button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&')) + 8,
                button->width())
          << button->objectName().toStdString();
    }
  }
  // Writes the window's picture as <name>.png into the picture folder.
  void Picture(const QString& name) {
    EXPECT_TRUE(plat::ui::driver::SavePicture(
        *window_, plat::ui::testing::PictureDir() + "/" + name + ".png"));
  }
  // Runs a statement written in UTF-8.
  void Exec(const QString& sql) { shop_.Exec(plat::ui::ToCp874(sql)); }

  FreshShopDatabase shop_{"register_test"};
  plat::HeadlessDialogs dialogs_;
  plat::ui::MainFrame frame_;
  plat::ui::ChildWindow* window_ = nullptr;
  size_t boxes_seen_ = 0;
};

// For tests over several registers: the shop's data folder with the item
// and member picture folders, and the item register in its rental mode.
class RegisterDataFolderTest : public RegisterWindowTest {
 protected:
  RegisterDataFolderTest() {
    data_path = shop_.Folder().string() + "/";
    std::filesystem::create_directories(shop_.Folder() / "picture");
    std::filesystem::create_directories(shop_.Folder() / "pict_member");
    part_mode = "0";
  }
  ~RegisterDataFolderTest() override { data_path.clear(); }
};

}  // namespace app::testing
