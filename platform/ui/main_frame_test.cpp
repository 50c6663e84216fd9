/*
 * Exercises the main frame with real widgets: its size on screen, the opening, placing, restoring
 * and freeing of child windows, their title bar buttons, and the menu bar. The tests share a
 * fixture with a visible frame of known size. Those that open child windows also close them and
 * flush the deferred deletions, because the window registry outlives a single test.
 */
#include "platform/ui/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

#include "platform/ui/testing_demo_window.h"
#include "platform/ui/window_registry.h"

namespace plat::ui {
namespace {

using testing::DemoWindow;

class MainFrameTest : public testing::WithApplication {
 protected:
  // ShowChild places windows by the size of the area, so the frame gets a known size and is shown
  // before each test.
  void SetUp() override {
    frame_.resize(800, 600);
    frame_.show();
  }

  MainFrame frame_;
};

// The program's frame under the test's platform, which has no window
// manager: it covers the screen's available area all the same.
TEST_F(MainFrameTest, MaximisedFrameCoversTheAvailableScreenWithoutAWindowManager) {
  // A frame of its own, as the fixture's has already been sized and shown.
  MainFrame frame;
  frame.ShowMaximizedOnScreen();
  // Lets pending resize events take effect before the geometry is read.
  QCoreApplication::processEvents();
  const QRect available = frame.screen()->availableGeometry();
  EXPECT_EQ(frame.frameGeometry(), available);
}

TEST_F(MainFrameTest, ChildWindowOpensOnceLoadsOnceIsRestoredAndIsFreedOnClose) {
  EXPECT_FALSE(Windows().IsOpen("TDemo"));
  auto* window = new DemoWindow;
  QMdiSubWindow* sub = frame_.ShowChild(window);
  // Turns null when the sub-window is deleted, which is how the test sees that it was freed
  // without touching it.
  QPointer<QMdiSubWindow> watched(sub);
  EXPECT_TRUE(Windows().IsOpen("TDemo"));
  EXPECT_EQ(window->loads, 1);
  EXPECT_EQ(sub->pos(), QPoint(20, 30));  // where the form lays it out
  EXPECT_EQ(window->size(), QSize(460, 330));
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("ทะเบียนสมาชิก (Member)"));

  // Opened a second time, the open window comes back to the front, restored.
  sub->showMinimized();
  EXPECT_EQ(frame_.RestoreOpen("TDemo"), window);
  EXPECT_FALSE(sub->isMinimized());
  EXPECT_EQ(frame_.MdiArea().activeSubWindow(), sub);
  EXPECT_EQ(frame_.MdiArea().subWindowList().size(), 1);
  EXPECT_EQ(window->loads, 1);  // activation again: no second loading

  // Closed by its own close button, the window and its frame are freed.
  QObject::connect(window->form.Button2, &QPushButton::clicked, window, &QWidget::close);
  driver::Click(driver::Find<>(*window, "Button2"));
  // The frame is set to delete itself on close, which Qt does through a deferred delete event. No
  // event loop runs here to deliver it, so it is sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
  EXPECT_FALSE(Windows().IsOpen("TDemo"));
  EXPECT_EQ(frame_.RestoreOpen("TDemo"), nullptr);
}

TEST_F(MainFrameTest, EachNewWindowOfAClassLoadsOnItsFirstActivation) {
  auto* first = new DemoWindow(ChildWindow::Border::kSizeable);
  frame_.ShowChild(first);
  // ShowChild fixes the window at this size while it fits the frame round it, and lifts the limits
  // only afterwards.
  EXPECT_EQ(first->size(), QSize(460, 330));  // as laid out, though sizeable
  auto* second = new DemoWindow;
  frame_.ShowChild(second);
  EXPECT_EQ(first->loads, 1);
  EXPECT_EQ(second->loads, 1);
  // With two windows of one class open, the registry gives the one opened first.
  EXPECT_EQ(Windows().Find("TDemo"), first);
  // The registry is shared between tests, and another test expects no "TDemo" window to be open
  // when it starts.
  frame_.MdiArea().closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Windows().IsOpen("TDemo"));
}

TEST_F(MainFrameTest, AWindowTheFramePlacesIsShownWholeBesideAnother) {
  frame_.ShowChild(new DemoWindow);  // 460 x 330 at 20, 30
  const QRect area(QPoint(), frame_.MdiArea().viewport()->size());
  // Two sizes narrower than the area, then one larger than it both ways. For the last, an area 800
  // wide gives at most 800 - 2000 = -1200 as the left edge, which is raised to 0.
  for (QSize size : {QSize(400, 300), QSize(600, 500), QSize(2000, 1500)}) {
    auto* window = new ChildWindow("TPlaced");
    window->resize(size);
    // This is the sub-window's rectangle, so the title bar and borders have to fit inside the area
    // too.
    const QRect placed = frame_.ShowChild(window)->geometry();
    if (size.width() < area.width()) {
      EXPECT_TRUE(area.contains(placed))
          << size.width() << ": " << placed.x() << ", " << placed.y();
    } else {
      EXPECT_EQ(placed.topLeft(), QPoint(0, 0)) << size.width();  // its title bar and left part
    }
  }
  frame_.MdiArea().closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The title bar offers the buttons the window's border icons name (a fixed
// border never maximises); without a system menu no key closes the window.
TEST_F(MainFrameTest, TitleBarOffersOnlyTheWindowsBorderIcons) {
  using Border = ChildWindow::Border;
  constexpr Qt::WindowFlags kClose = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  struct Case {
    const char* picture;
    Border border;
    ChildWindow::BorderIcons icons;
    Qt::WindowFlags offered;
  };
  // Empty icons take the defaults, which the first row expects to be all three buttons. The second
  // row differs only in its border, so the missing maximise button is due to that alone. In the
  // third row {false, true, false} leaves just minimise.
  const std::vector<Case> cases = {
      {"ui_frame_sizeable", Border::kSizeable, {},
       kClose | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint},
      {"ui_frame_fixed", Border::kFixed, {}, kClose | Qt::WindowMinimizeButtonHint},
      {"ui_frame_minimise_only", Border::kFixed, {false, true, false},
       Qt::WindowMinimizeButtonHint},
      {"ui_frame_no_icons", Border::kFixed, {false, false, false}, {}},
  };
  constexpr Qt::WindowFlags kAll =
      kClose | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    auto* window = new DemoWindow(c.border);
    window->SetBorderIcons(c.icons);
    QMdiSubWindow* sub = frame_.ShowChild(window);
    QPointer<QMdiSubWindow> watched(sub);
    // The mask leaves only the button flags to compare; the frame also carries others, such as the
    // title hint.
    EXPECT_EQ(sub->windowFlags() & kAll, c.offered);
    EXPECT_TRUE(driver::SavePicture(*sub, testing::PictureDir() + "/" + c.picture + ".png"));
    // Ctrl+F4 is the usual key for closing a sub-window, and it is expected to work only when the
    // window has a system menu.
    driver::PressKey(*window->form.Edit1, Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The deferred delete has been delivered by now, so a null pointer means that the key closed
    // the window.
    EXPECT_EQ(watched.isNull(), bool(c.offered & Qt::WindowSystemMenuHint));
    // A window that withstood the key is closed here, so that the next case starts with an empty
    // area.
    if (!watched.isNull()) sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(MainFrameTest, MenuIsBuiltFromItsTreeAndEnabledByTable) {
  int opened = 0;
  // The third value of an item is either its nested items or the action it runs; this one counts
  // its runs through the captured reference.
  MenuItem login{"login", "Password", {{"N21", QString::fromUtf8("เข้าใช้งาน"), [&] { ++opened; }}}};
  MenuItem major{"major",
                 QString::fromUtf8("รายการ"),
                 {{"m_instock", QString::fromUtf8("นำเข้า")},
                  MenuItem::Separator(),
                  {"m_exit", QString::fromUtf8("เ&ลิกการทำงาน ( EXIT )")}}};
  // An invisible item is still built and can be found by name, but its action is hidden.
  MenuItem hidden{"m_hidden", "hidden"};
  hidden.visible = false;
  major.items.push_back(hidden);
  frame_.SetMenu({login, major, {"m_ref", QString::fromUtf8("ข้อมูลอ้างอิง"), {{"N5", "x"}}}});

  frame_.MenuAction("N21")->trigger();
  EXPECT_EQ(opened, 1);
  // Only the top-level menus count: login, major and m_ref. The hidden item sits inside major.
  EXPECT_EQ(frame_.menuBar()->actions().size(), 3);
  EXPECT_FALSE(frame_.MenuAction("m_hidden")->isVisible());

  // The table reaches nested items (m_instock) and whole menus (m_ref) alike. A name the menu
  // lacks is passed over, and an item the table leaves out, such as m_exit, stays enabled.
  frame_.ApplyMenuEnableTable({{"m_instock", false}, {"m_ref", false}, {"no_such_item", true}});
  EXPECT_FALSE(frame_.MenuAction("m_instock")->isEnabled());
  EXPECT_FALSE(frame_.MenuAction("m_ref")->isEnabled());
  EXPECT_TRUE(frame_.MenuAction("m_exit")->isEnabled());

  // Built again, the menu holds only the new tree.
  frame_.SetMenu({{"m_about", "Help"}});
  // The old tree is gone, and looking up an unknown name gives nullptr.
  EXPECT_EQ(frame_.MenuAction("N21"), nullptr);
  EXPECT_NE(frame_.MenuAction("m_about"), nullptr);
}

TEST_F(MainFrameTest, FrameWithAChildWindowRendersToPng) {
  frame_.setWindowTitle(
      QString::fromUtf8(" Corvi Shelfwise 3.0   <โปรแกรมบริหารห้องสมุดและร้านเช่าหนังสือ>"));
  frame_.SetMenu({{"login", "Password", {{"N21", QString::fromUtf8("เข้าใช้งาน")}}},
                  {"major", QString::fromUtf8("รายการ"), {{"N57", QString::fromUtf8("ค้นหา")}}},
                  {"m_ref", QString::fromUtf8("ข้อมูลอ้างอิง"), {{"N5", "x"}}},
                  {"m_about", "Help"}});
  frame_.ApplyMenuEnableTable({{"m_ref", false}});
  auto* window = new DemoWindow;
  window->form.Edit1->setText("M000000000001");
  // Read before ShowChild, because the label is expected to have grown once the window is shown.
  const int label_height = window->form.Label5->height();
  window->form.Edit2->setText(QString::fromUtf8("นางสาวปิ่นแก้ว ผู้ใช้ฤทธิ์ ที่นี่"));
  window->form.RadioGroup1->SetItemIndex(1);
  window->form.Shape1->SetBrushColor(Qt::blue);
  window->form.BGColor->AddColor("Maroon", QColor(0x80, 0, 0));
  frame_.ShowChild(window);
  // Laid out 13 pixels high for its original font, the label now takes a
  // whole line of its Thai substitute.
  EXPECT_GT(window->form.Label5->height(), label_height);
  EXPECT_GE(window->form.Label5->height(), window->form.Label5->sizeHint().height());
  const QString path = testing::PictureDir() + "/ui_frame.png";
  // An assertion that ends the test, since the size check below means nothing without a saved
  // picture.
  ASSERT_TRUE(driver::SavePicture(frame_, path));
  // Only a rough sign that the file holds a picture; what was drawn is not compared.
  EXPECT_GT(QFileInfo(path).size(), 1000);
  frame_.MdiArea().closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace plat::ui
