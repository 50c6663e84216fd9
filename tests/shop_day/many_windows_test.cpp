// Three copies of the program on one shop's file, each with every window
// its menu opens open at once: every window connects (each holds a
// connection of its own, counted across the copies), no box is shown and
// no copy ends but by its own time.

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shop/testing/child_process_test_support.h"
#include "tests/shop_day/copy_process.h"
#include "tests/shop_day/shared_shop_test.h"

namespace shop_day {
namespace {

class ManyWindowsTest : public SharedShopTest {
 protected:
  ManyWindowsTest() : SharedShopTest({"A", "B", "C"}) {}
};

TEST_F(ManyWindowsTest, ThreeCopiesOpenEveryWindowAtOnce) {
  const std::vector<std::string> copies = {"A", "B", "C"};
  std::vector<pid_t> running;
  // Each keeps its windows open long enough for the others to open theirs.
  for (const std::string& copy : copies) {
    running.push_back(StartCopy(folder_, LogFile(copy), copy, "windows", 60));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(200);
  std::vector<CopyRunLog> runs;
  for (const std::string& copy : copies) {
    bool opened = false;
    while (!opened && std::chrono::steady_clock::now() < deadline) {
      for (const LogEntry& entry : ReadActionLog(LogFile(copy))) {
        opened = opened || (entry.entry == kDone && entry.action == kWindows);
      }
      if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(opened) << copy << " did not open every window";
  }
  // All three hold every window now; then they end.
  for (const std::string& copy : copies) std::ofstream(LogFile(copy) + ".stop");
  EXPECT_EQ(app::WaitForChildren(running, std::chrono::seconds(120)), "");
  for (const std::string& copy : copies) {
    runs.push_back({copy, ReadActionLog(LogFile(copy)), false});
  }
  Check(runs);
}

}  // namespace
}  // namespace shop_day
