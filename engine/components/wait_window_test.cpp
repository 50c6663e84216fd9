/*
 * Checks the wait window's timing, abort flag, Background Mode and process-wide installation on a
 * window without display. The fixture's clock moves only when Step adds time, so timer expiry is
 * exact and needs no sleeping. Step then lets messages run, which is where the timer fires and the
 * simulated user acts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/components/headless_wait_window.h"

namespace rz {
namespace {

using std::chrono::milliseconds;

class WaitWindowTest : public testing::Test {
 protected:
  // One progress step of an operation, as the engine's progress handlers
  // do it: position, messages, then the aborted flag.
  bool Step(int32_t position, milliseconds elapsed) {
    now_ += elapsed;
    window_.SetPosition(position);
    window_.ProcessMessages();
    return !window_.Aborted();
  }

  // The window reads this clock through its lambda, so the clock is declared first and is
  // initialised before the window.
  milliseconds now_{1000};
  HeadlessWaitWindow window_{[this] { return now_; }};
};

TEST_F(WaitWindowTest, ShowsOnlyWhenStillRunningAfterTheDelayAndBeforeHalfWay) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int>> steps;  // position, ms elapsed
    bool shown;
  };
  // The steps add up to 450, 500 and 500 ms. The first case ends before the timer is due; the
  // others reach it exactly, at positions 50 and 51, on either side of the limit.
  const Case cases[] = {
      {"finishes within 500 ms", {{0, 100}, {40, 200}, {100, 150}}, false},
      {"still early after 500 ms", {{0, 100}, {20, 300}, {50, 100}}, true},
      {"past half way when the timer fires", {{0, 100}, {30, 300}, {51, 100}}, false},
  };
  for (const Case& c : cases) {
    window_.StartWait("Compacting Database...");
    for (const auto& [position, ms] : c.steps) Step(position, milliseconds(ms));
    EXPECT_EQ(window_.Shown(), c.shown) << c.what;
    window_.StopWait();
    EXPECT_FALSE(window_.Shown()) << c.what;
    // A timer left over from the finished wait shows nothing.
    Step(0, milliseconds(1000));
    EXPECT_FALSE(window_.Shown()) << c.what;
  }
  // Three waits ran, but only the second case showed the window.
  EXPECT_EQ(window_.ShownMessages(), std::vector<std::string>{"Compacting Database..."});
}

TEST_F(WaitWindowTest, AbortStopsTheOperationAtItsNextStepAndStartWaitClearsIt) {
  int passes = 0;
  window_.OnUserActs = [&](HeadlessWaitWindow& w) {
    // With 300 ms a step, the window shows on the second pass, at 600 ms. The third pass presses
    // Abort, so that Step returns false and the count stays at 2.
    if (++passes == 3 && w.Shown()) w.btnCancelClick();
  };
  window_.StartWait("Repairing Database...");
  int steps = 0;
  for (int32_t position = 0; position <= 100 && Step(position, milliseconds(300)); position += 10) {
    ++steps;
  }
  window_.StopWait();
  EXPECT_EQ(steps, 2);
  EXPECT_TRUE(window_.Aborted());
  window_.StartWait("Copy Table...");
  EXPECT_FALSE(window_.Aborted());
  window_.StopWait();
}

TEST_F(WaitWindowTest, BackgroundModeMinimisesAndRestoringBringsTheWindowBack) {
  int app_restores = 0;
  window_.SetRestoreHandler([&] { ++app_restores; });
  window_.StartWait("Restructure Table...");
  Step(10, milliseconds(600));
  ASSERT_TRUE(window_.Shown());

  window_.Button1Click();
  EXPECT_FALSE(window_.Shown());
  EXPECT_TRUE(window_.Minimized());
  Step(20, milliseconds(600));
  EXPECT_FALSE(window_.Shown()) << "no window while in the background";

  // Restoring runs ApplicationRestored, which puts the counting handler back without calling it
  // and arms the timer afresh.
  window_.Restore();
  EXPECT_FALSE(window_.Minimized());
  EXPECT_EQ(app_restores, 0) << "the window's own handler handles this restore";
  EXPECT_FALSE(window_.Shown()) << "the window returns only after the delay";
  Step(30, milliseconds(600));
  EXPECT_TRUE(window_.Shown());
  EXPECT_EQ(window_.ShownMessages(),
            (std::vector<std::string>{"Restructure Table...", "Restructure Table..."}));

  // Finishing in the background restores the application through its own
  // handler, and the window stays away.
  window_.Button1Click();
  // StopWait puts the counting handler back before it restores the application, hence the one
  // call.
  window_.StopWait();
  EXPECT_FALSE(window_.Minimized());
  EXPECT_EQ(app_restores, 1);
  Step(100, milliseconds(600));
  EXPECT_FALSE(window_.Shown());
}

TEST(WaitWindow, TheInstalledWindowServesTheProcess) {
  HeadlessWaitWindow mine;
  TfrmWait* before = SetWaitWindow(&mine);
  EXPECT_EQ(&WaitWindow(), &mine);
  // The window is only borrowed, so it must be uninstalled before this local object is destroyed.
  EXPECT_EQ(SetWaitWindow(before), &mine);
  EXPECT_NE(&WaitWindow(), &mine);
}

}  // namespace
}  // namespace rz
