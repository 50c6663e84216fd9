// A window opened right after a question box closes comes up in front and
// active: the slip preview after "Yes" to the print question, and the
// counter itself when nothing opens after the box. Run with the other tests
// (no window system: only the program activates windows) and again under a
// real X server with a window manager (scripts/under_window_manager.sh),
// where the manager decides what is in front.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <functional>

#include "app/counter/testing/counter_test_support.h"
#include "platform/report/preview_window.h"
#include "platform/ui/qt_dialogs.h"

namespace app {
namespace {

class WindowAfterBoxTest : public RentCounterTest {
 protected:
  static bool UnderWindowSystem() { return QGuiApplication::platformName() == "xcb"; }

  // The events of `milliseconds` handled, or fewer once `done` holds.
  static bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
      if (waited.elapsed() > milliseconds) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QTest::qWait(10);
    }
    return true;
  }

  // The counter's frame shown and active, as the clerk left it.
  void CounterInFront() {
    frame_.activateWindow();
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == &frame_; }));
  }

  // A key typed by the clerk into `window`. A window manager weighs what
  // comes up in front by the time of the clerk's last key, so under a
  // window system the key comes from the X server itself, to the window
  // that has the keyboard.
  static void ClerkKey(QWidget& window, Qt::Key key) {
    if (UnderWindowSystem()) {
      ASSERT_EQ(QProcess::execute("xdotool", {"key", key == Qt::Key_Plus ? "plus" : "Return"}), 0);
    } else {
      QTest::keyClick(window.windowHandle(), key);
    }
  }

  static plat::report::TQRPreview* ShownPreview() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* preview = qobject_cast<plat::report::TQRPreview*>(window);
      if (preview != nullptr && preview->isVisible()) return preview;
    }
    return nullptr;
  }

  // Whether the screen shows `window` where it lies: most of the screen's
  // pixels there are the window's own. Only a window system has a screen
  // to read; the picture of the screen is kept.
  static bool OnScreen(QWidget& window, const QString& picture) {
    const QRect place(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    QGuiApplication::primaryScreen()->grabWindow(0).save(plat::ui::testing::PictureDir() + "/" +
                                                         picture + ".png");
    const QImage own = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != own.size()) return false;
    int64_t same = 0;
    for (int y = 0; y < own.height(); ++y) {
      for (int x = 0; x < own.width(); ++x) same += screen.pixel(x, y) == own.pixel(x, y);
    }
    return same * 10 > int64_t{own.width()} * own.height() * 9;
  }
};

TEST_F(WindowAfterBoxTest, SlipPreviewAfterYesToThePrintQuestionIsInFrontAndActive) {
  OpenCounter("1");
  counter_->SetSlipSink({});  // the slip previewed as VIEW1 "0" says
  CounterInFront();
  Member("M0001");
  Scan("B001");
  plat::ui::QtDialogs boxes;
  driver::WhenModal([](QWidget& box) {  // "Yes", the default
    // The server's key goes to the window that has the keyboard: the box,
    // once the manager has given it.
    WaitFor([&box] { return QApplication::activeWindow() == &box; });
    ClerkKey(box, Qt::Key_Return);
  });
  ClerkKey(frame_, Qt::Key_Plus);
  ASSERT_TRUE(WaitFor([] { return ShownPreview() != nullptr; }));
  plat::report::TQRPreview& preview = *ShownPreview();
  EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &preview; }))
      << "active: "
      << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                       : "none");
  if (!UnderWindowSystem()) {
    driver::SavePicture(preview, plat::ui::testing::PictureDir() + "/TRent_slip_preview.png");
    return;
  }
  EXPECT_TRUE(WaitFor([&] { return OnScreen(preview, "TRent_slip_preview_after_box"); }, 2000));
  // Closed, the manager gives the counter the keyboard back for the next
  // member.
  preview.close();
  EXPECT_TRUE(WaitFor([this] { return QApplication::activeWindow() == &frame_; }));
}

TEST_F(WindowAfterBoxTest, CounterKeepsTheKeyboardWhenNothingOpensAfterTheBox) {
  OpenCounter("1");
  CounterInFront();
  Member("M0001");
  Scan("B001");
  plat::ui::QtDialogs boxes;
  driver::WhenModal([](QWidget& box) {  // not again
    static_cast<QMessageBox&>(box).button(QMessageBox::No)->click();
  });
  Scan("B001");  // rented before: the question whether to rent it again
  EXPECT_TRUE(WaitFor([this] { return QApplication::activeWindow() == &frame_; }));
  EXPECT_EQ(QApplication::focusWidget(), &Edit("Edit2"));
  if (UnderWindowSystem()) {
    EXPECT_TRUE(WaitFor([this] { return OnScreen(frame_, "TRent_after_box"); }, 2000));
  }
}

}  // namespace
}  // namespace app
