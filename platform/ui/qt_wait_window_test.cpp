/*
 * Runs the wait window in real time against a plain widget that stands for the application. A test
 * starts a wait, lets events run through ProcessMessages for 650 ms so that the 500 ms show timer
 * can fire, and then checks the dialog, found by its controls' object names.
 */
#include "platform/ui/qt_wait_window.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "platform/ui/testing_demo_window.h"

namespace plat::ui {
namespace {

class QtWaitWindowTest : public testing::WithApplication {
 protected:
  void SetUp() override { application_.show(); }

  // Lets the user interface run as the engine does between steps, for a
  // little more than the window's delay.
  void RunPastTheDelay() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 650) wait_.ProcessMessages();
  }

  // Declared before wait_, so it exists when the event filter is installed on it and is destroyed
  // after the wait window.
  QWidget application_;
  QtWaitWindow wait_{&application_};
};

TEST_F(QtWaitWindowTest, ShowsAfterTheDelayWithMessageAndProgressAndAbortSetsTheFlag) {
  EXPECT_EQ(&rz::WaitWindow(), &wait_);
  wait_.StartWait("Compacting database...");
  wait_.SetPosition(20);
  wait_.ProcessMessages();
  // Events have run once, but the delay has only just begun.
  EXPECT_FALSE(wait_.Form()->isVisible());
  RunPastTheDelay();
  ASSERT_TRUE(wait_.Form()->isVisible());
  EXPECT_EQ(driver::Find<QLabel>(*wait_.Form(), "lblMessage").text(), "Compacting database...");
  EXPECT_EQ(driver::Find<QProgressBar>(*wait_.Form(), "ProgressBar").value(), 20);
  EXPECT_TRUE(driver::SavePicture(*wait_.Form(), testing::PictureDir() + "/ui_wait.png"));

  driver::Click(driver::Find<QPushButton>(*wait_.Form(), "btnCancel"));
  EXPECT_TRUE(wait_.Aborted());
  wait_.StopWait();
  EXPECT_FALSE(wait_.Form()->isVisible());
}

TEST_F(QtWaitWindowTest, ShortOperationShowsNothing) {
  wait_.StartWait("Copying table...");
  wait_.ProcessMessages();
  wait_.StopWait();
  // Waiting past the delay after StopWait shows that the pending timer was cancelled, not merely
  // that it was not yet due.
  RunPastTheDelay();
  EXPECT_FALSE(wait_.Shown());
  EXPECT_FALSE(wait_.Form()->isVisible());
}

TEST_F(QtWaitWindowTest, BackgroundModeMinimisesAndRestoringBringsTheWindowBack) {
  wait_.StartWait("Repairing database...");
  RunPastTheDelay();
  ASSERT_TRUE(wait_.Shown());
  driver::Click(driver::Find<QPushButton>(*wait_.Form(), "Button1"));
  EXPECT_FALSE(wait_.Form()->isVisible());
  EXPECT_TRUE(application_.windowState() & Qt::WindowMinimized);

  application_.setWindowState(Qt::WindowNoState);  // the user restores the program
  // A restore does not show the box at once; it appears only after a further delay.
  EXPECT_FALSE(wait_.Shown());
  RunPastTheDelay();
  EXPECT_TRUE(wait_.Shown());
  wait_.StopWait();
  EXPECT_FALSE(wait_.Form()->isVisible());
  EXPECT_FALSE(application_.windowState() & Qt::WindowMinimized);
}

}  // namespace
}  // namespace plat::ui
