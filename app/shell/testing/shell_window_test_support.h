#pragma once

// For the tests of the main window and the login window: a fresh shop
// database, app_path.txt naming its folder, the headless dialogs and the
// main window started on them; not part of the library.

#include <QCoreApplication>
#include <fstream>
#include <memory>
#include <string>

#include "app/shell/main_window.h"
#include "app/shop/app_values.h"
#include "app/shop/testing/shop_database_test_support.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/testing_application.h"

namespace app::testing {

class ShellWindowTest : public plat::ui::testing::WithApplication {
 protected:
  ShellWindowTest() {
    user_level = 0;
    trade_open = false;
    rent_open = false;
    WriteAppPath(shop_.Folder().string());
  }
  ~ShellWindowTest() override {
    main_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // app_path.txt (in the shop's folder) names `folder`.
  void WriteAppPath(const std::string& folder) {
    std::ofstream(AppPathFile(), std::ios::binary) << folder << '/';
  }
  std::string AppPathFile() const { return (shop_.Folder() / "app_path.txt").string(); }

  TMAIN& StartMain(WindowOpeners openers = ShellOpeners()) {
    main_ = std::make_unique<TMAIN>(std::move(openers), AppPathFile());
    main_->resize(1024, 700);
    main_->show();
    return *main_;
  }

  plat::HeadlessDialogs dialogs_;
  FreshShopDatabase shop_{"shell_test"};
  std::unique_ptr<TMAIN> main_;
};

}  // namespace app::testing
