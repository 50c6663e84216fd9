/*
 * Sends key presses to a demo window to check the two key filters: EnterOrder, which moves the
 * focus, and KeyPreview, which sees keys ahead of the controls.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

#include "platform/ui/enter_order.h"
#include "platform/ui/key_preview.h"
#include "platform/ui/testing_demo_window.h"

namespace plat::ui {
namespace {

using testing::DemoWindow;

TEST(EnterOrderTest, EnterWalksTheGivenOrderSkippingDisabledFieldsAndStopsAtTheLast) {
  driver::Application();
  DemoWindow window;
  window.show();
  auto& f = window.form;
  // Not deleted here, since the window is its parent and frees it.
  new EnterOrder(window, {f.Edit2, f.Edit1, f.Edit3, f.Picker1});
  f.Edit3->setEnabled(false);

  driver::PressKey(*f.Edit2, Qt::Key_Return);
  EXPECT_TRUE(f.Edit1->hasFocus());
  driver::PressKey(*f.Edit1, Qt::Key_Enter);
  // Edit3 is disabled and passed over. The picker was stored as its inner edit, so that is where
  // the focus lands.
  EXPECT_TRUE(f.Picker1->Edit().hasFocus());
  driver::PressKey(f.Picker1->Edit(), Qt::Key_Return);
  EXPECT_TRUE(f.Picker1->Edit().hasFocus());
  // Other keys still reach the field.
  driver::Type(*f.Edit1, "A1");
  EXPECT_EQ(f.Edit1->text(), "A1");
}

TEST(KeyPreviewTest, WindowSeesKeysBeforeItsControlsAndConsumesWhatItHandles) {
  driver::Application();
  DemoWindow window;
  window.show();
  QString seen;
  new KeyPreview(window, [&](const QKeyEvent& key) {
    seen += key.text();
    return QString("*+-/").contains(key.text());
  });
  // All five characters reach the handler, but it consumes "*" and "+", which leaves "123" for the
  // edit.
  driver::Type(*window.form.Edit1, "12*3+");
  EXPECT_EQ(seen, "12*3+");  // once each, though the edit passes none on
  EXPECT_EQ(window.form.Edit1->text(), "123");

  // Keys typed in another window are not this window's.
  DemoWindow other;
  other.show();
  // The filter sits at the application and so meets this key too; it lets it pass because the edit
  // is not the first window's focus widget.
  driver::Type(*other.form.Edit1, "*");
  EXPECT_EQ(seen, "12*3+");
  EXPECT_EQ(other.form.Edit1->text(), "*");
}

}  // namespace
}  // namespace plat::ui
