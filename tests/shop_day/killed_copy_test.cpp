// A copy of the program killed with SIGKILL in the middle of renting and in
// the middle of saving a trade document (and, in longer runs, of taking a
// line back), started again on the same folder each time while a second
// copy works on: what the screens had confirmed is stored, nothing half
// written is, and the file opens without a repair. RZ_SHOP_KILLS sets the
// kills (2 by default: one renting, one saving).

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "app/shop/testing/child_process_test_support.h"
#include "tests/shop_day/copy_process.h"
#include "tests/shop_day/shared_shop_test.h"
#include "tests/shop_day/shop_file.h"

namespace shop_day {
namespace {

using Clock = std::chrono::steady_clock;

class KilledCopyTest : public SharedShopTest {
 protected:
  KilledCopyTest() : SharedShopTest({"A", "B"}) {}

  // Starts the copy in `role` and kills it once it has done a few actions
  // and has just begun one of `actions`; false when that did not come in
  // time (the copy is killed all the same).
  bool KillWhileBusy(const std::string& log, const std::string& role,
                     const std::vector<std::string>& actions, std::mt19937& random) {
    const pid_t copy = StartCopy(folder_, log, "A", role, 3600);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    bool caught = false;
    while (!caught && Clock::now() < deadline) {
      const std::vector<LogEntry> entries = ReadActionLog(log);
      int done = 0;
      for (const LogEntry& entry : entries) done += entry.entry == kDone;
      const LogEntry* last = entries.empty() ? nullptr : &entries.back();
      caught = done >= 3 && last->entry == kBegin &&
               std::find(actions.begin(), actions.end(), last->action) != actions.end();
      if (!caught) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (caught) std::this_thread::sleep_for(std::chrono::milliseconds(random() % 25));
    ::kill(copy, SIGKILL);
    int status = 0;
    ::waitpid(copy, &status, 0);
    return caught;
  }
};

TEST_F(KilledCopyTest, ConfirmedWorkSurvivesAndNothingHalfWrittenIsLeft) {
  const int kills = SettingOr("RZ_SHOP_KILLS", 2);
  std::mt19937 random(static_cast<unsigned>(SettingOr("RZ_SHOP_KILL_SEED", 1)));
  // A second copy works on beside the killed one the whole time, and meets
  // whatever each kill left in the file.
  const pid_t companion = StartCopy(folder_, LogFile("B"), "B", "both", 3600);
  std::vector<CopyRunLog> runs;
  // In turn: renting, saving a document, taking a line back, saving.
  const std::vector<std::pair<const char*, std::vector<std::string>>> rounds = {
      {"counter", {kRent}},
      {"trade", {kDocument, kLine}},
      {"counter", {kReturn}},
      {"trade", {kDocument, kLine}}};
  for (int kill = 0; kill < kills; ++kill) {
    const auto& [role, actions] = rounds[kill % rounds.size()];
    const std::string name = "killed" + std::to_string(kill);
    EXPECT_TRUE(KillWhileBusy(LogFile(name), role, actions, random))
        << name << " never began the action";
    runs.push_back({name, ReadActionLog(LogFile(name)), true});
  }
  std::ofstream(LogFile("B") + ".stop");
  EXPECT_EQ(app::WaitForChildren({companion}, std::chrono::seconds(120)), "");
  runs.push_back({"B", ReadActionLog(LogFile("B")), false});
  // Started once more: logs in and opens both windows without a question.
  EXPECT_EQ(app::WaitForChildren({StartCopy(folder_, LogFile("again"), "A", "open", 0)},
                                 std::chrono::seconds(120)),
            "");
  runs.push_back({"again", ReadActionLog(LogFile("again")), false});
  const ShopFileReport report = Check(runs);
  std::cout << "  kills " << kills << ", in the middle of an action " << report.killed_mid_action
            << "\n";
}

// A copy killed while a new sale's saved header waits for its first line
// ("header"), and one killed just after that line was stored
// ("first-line"): the file holds nothing of the first document and the
// whole of the second, and the sale window opened again shows the second
// with its line.
TEST_F(KilledCopyTest, KilledBetweenHeaderAndFirstLineTheFileHoldsAllOrNothing) {
  std::vector<CopyRunLog> runs;
  std::string stored;
  for (const std::string role : {"header", "first-line"}) {
    SCOPED_TRACE(role);
    const std::string log = LogFile(role);
    const pid_t copy = StartCopy(folder_, log, "A", role, 3600);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    std::optional<LogEntry> stalled;
    std::vector<LogEntry> entries;
    while (!stalled && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      entries = ReadActionLog(log);
      for (const LogEntry& entry : entries) {
        if (entry.action == kStalled) stalled = entry;
      }
    }
    ::kill(copy, SIGKILL);
    int status = 0;
    ::waitpid(copy, &status, 0);
    ASSERT_TRUE(stalled) << "the copy never saved its document";
    EXPECT_EQ(stalled->Field(0).starts_with("TEMP"), role == "header") << stalled->Field(0);
    if (role == "first-line") stored = stalled->Field(0);
    runs.push_back({role, entries, true});
  }
  EXPECT_EQ(app::WaitForChildren({StartCopy(folder_, LogFile("again"), "A", "open", 0)},
                                 std::chrono::seconds(120)),
            "");
  runs.push_back({"again", ReadActionLog(LogFile("again")), false});
  const ShopFileReport report = Check(runs);
  EXPECT_EQ(report.documents_without_lines, 0);
  ShopFile shop(folder_ + "/dat_rent.abs");
  EXPECT_EQ(shop.Column("select INV_NO from invoice"), std::vector<std::string>{stored});
  EXPECT_EQ(shop.Column("select INV_NO from invoice1"), std::vector<std::string>{stored});
  const std::vector<LogEntry>& again = runs.back().entries;
  const auto shown = std::find_if(again.begin(), again.end(),
                                  [](const LogEntry& entry) { return entry.action == kShown; });
  ASSERT_NE(shown, again.end());
  EXPECT_EQ(shown->fields, (std::vector<std::string>{stored, "1"}));
}

}  // namespace
}  // namespace shop_day
