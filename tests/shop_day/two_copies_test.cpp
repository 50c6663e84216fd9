// Two copies of the program on one shop's file, each worked by its script
// at the same time: both counters rent and return, both trade windows save
// sales and intakes. Afterwards every action was done or told the lock
// message, no number serves twice, and the stock is what the lines say.
// RZ_SHOP_COPIES_SECONDS sets how long the copies work (4 s by default).

#include <chrono>

#include "app/shop/testing/child_process_test_support.h"
#include "tests/shop_day/copy_process.h"
#include "tests/shop_day/shared_shop_test.h"

namespace shop_day {
namespace {

class TwoCopiesTest : public SharedShopTest {
 protected:
  TwoCopiesTest() : SharedShopTest({"A", "B"}) {}
};

TEST_F(TwoCopiesTest, CountersRentAndReturnAndTradeWindowsSaveAtOnce) {
  const int seconds = SettingOr("RZ_SHOP_COPIES_SECONDS", 4);
  const std::vector<std::string> copies = {"A", "B"};
  std::vector<pid_t> running;
  for (const std::string& copy : copies) {
    running.push_back(StartCopy(folder_, LogFile(copy), copy, "both", seconds));
  }
  // A copy still at work long after its time has hung: it is killed.
  EXPECT_EQ(app::WaitForChildren(running, std::chrono::seconds(seconds + 120)), "");
  std::vector<CopyRunLog> runs;
  for (const std::string& copy : copies) {
    runs.push_back({copy, ReadActionLog(LogFile(copy)), false});
  }
  const ShopFileReport report = Check(runs);
  for (const char* action : {kRent, kReturn, kDocument, kLine}) {
    EXPECT_GT(report.Total(action, kDone), 0) << "no " << action << " was done";
  }
}

}  // namespace
}  // namespace shop_day
