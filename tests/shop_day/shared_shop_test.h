#pragma once

// The fixture of the runs of several copies on one shop: the shared shop in
// a scratch folder, the engine started and the tests' dialog service in
// place for the checker's own connection (a repair question would be seen
// there); not part of the copies.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <iostream>
#include <string>
#include <vector>

#include "engine/components/session_list.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/test_driver.h"
#include "tests/shop_day/action_log.h"
#include "tests/shop_day/shared_shop.h"
#include "tests/shop_day/shop_file_check.h"

namespace shop_day {

class SharedShopTest : public ::testing::Test {
 protected:
  explicit SharedShopTest(const std::vector<std::string>& copies) {
    rz::SessionList();
    plat::ui::driver::Application();
    MakeSharedShop(folder_, RZ_APP_SCHEMA_SCRIPT, copies);
  }

  std::string LogFile(const std::string& name) const {
    return scratch_.filePath(QString::fromStdString(name + ".log")).toStdString();
  }

  // Checks the file against the runs' logs and copies it as a repair does:
  // no fault, no box in the checker's connection; prints the figures.
  ShopFileReport Check(const std::vector<CopyRunLog>& runs) {
    const ShopFileReport report =
        CheckShopFile(folder_, runs, scratch_.filePath("copy.abs").toStdString());
    for (const std::string& fault : report.faults) ADD_FAILURE() << fault;
    EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
    for (const auto& [run, actions] : report.counts) {
      std::cout << "  " << run << ":";
      for (const auto& [action, outcomes] : actions) {
        std::cout << "  " << action;
        for (const auto& [outcome, count] : outcomes) std::cout << " " << outcome << " " << count;
      }
      std::cout << "\n";
    }
    std::cout << "  oversold items " << report.oversold_items << ", documents without their lines "
              << report.documents_without_lines << "\n";
    return report;
  }

  QTemporaryDir scratch_;
  std::string folder_ = scratch_.filePath("data").toStdString();
  plat::HeadlessDialogs dialogs_;
};

}  // namespace shop_day
