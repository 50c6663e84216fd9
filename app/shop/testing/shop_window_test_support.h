#pragma once

// The fixture of the shell's window tests: a frame shown without a display,
// boxes answered by the headless dialogs, a fresh shop database whose
// folder is the data folder, and the application-wide values pointing at
// it; not part of the library.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QString>
#include <string>

#include "app/shop/app_values.h"
#include "app/shop/testing/new_boxes.h"
#include "app/shop/testing/shop_database_test_support.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/child_window.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing_application.h"
#include "platform/ui/window_registry.h"

namespace app {

class ShopWindowTest : public plat::ui::testing::WithApplication {
 protected:
  ShopWindowTest() {
    data_path = shop_.Folder().string() + "/";
    db_file = shop_.FileName();
    max_conn = 5;
    multi_user = true;
    frame_.resize(1000, 720);
    frame_.show();
  }
  ~ShopWindowTest() override {
    frame_.MdiArea().closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The open window of the class.
  plat::ui::ChildWindow& Window(const std::string& window_class) {
    plat::ui::ChildWindow* window = plat::ui::Windows().Find(window_class);
    if (window == nullptr) throw std::runtime_error("no window " + window_class);
    return *window;
  }

  void SavePicture(plat::ui::ChildWindow& window, const QString& name) {
    EXPECT_TRUE(plat::ui::driver::SavePicture(
        window, plat::ui::testing::PictureDir() + "/" + name + ".png"));
  }

  static std::string Cp874(const QString& text) { return plat::ui::ToCp874(text); }

  // The boxes shown since the last call, as UTF-8.
  std::vector<std::string> NewBoxes() { return testing::NewBoxTexts(dialogs_, boxes_seen_); }

  plat::HeadlessDialogs dialogs_;
  size_t boxes_seen_ = 0;
  FreshShopDatabase shop_{"test_shop"};
  plat::ui::MainFrame frame_;
};

}  // namespace app
