// The counter's keys right after a real question box closed, typed as a
// keyboard types them: at the window, with their text, on the main keys and
// on the keypad. Nothing activates a window here but the program itself, as
// on a desktop without a window manager.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <optional>

#include "app/counter/testing/counter_test_support.h"
#include "platform/ui/qt_dialogs.h"

namespace app {
namespace {

class KeysAfterBoxTest : public RentCounterTest {
 protected:
  // Answers the next real box with its button; a box without that button
  // (not the one expected) is closed.
  static void WhenBoxAnswer(QMessageBox::StandardButton answer) {
    driver::WhenModal([answer](QWidget& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (box != nullptr && box->button(answer) != nullptr) {
        box->button(answer)->click();
      } else {
        ADD_FAILURE() << "another box: " << (box ? box->text().toStdString() : "?");
        static_cast<QDialog&>(dialog).reject();
      }
    });
  }
  // B001 scanned again: the question whether to rent it again, answered No.
  void AskAndRefuseAgain() {
    WhenBoxAnswer(QMessageBox::No);
    Scan("B001");
  }
  // A key as the keyboard sends it: to the window that shows the counter.
  void Keyboard(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(counter_->window()->windowHandle(), key, modifiers);
  }

  // From here on the boxes are real windows (the first slip's number is
  // asked, and answered, before).
  void RealBoxes() { boxes_.emplace(); }

  std::optional<plat::ui::QtDialogs> boxes_;
};

struct KeyCase {
  const char* what;
  Qt::KeyboardModifiers modifiers;
};

const KeyCase kKeys[] = {{"main keys", Qt::NoModifier}, {"keypad", Qt::KeypadModifier}};

TEST_F(KeysAfterBoxTest, PlusFinishesTheVisitAfterAQuestion) {
  OpenCounter("1");
  Member("M0001");
  Scan("B001");
  RealBoxes();
  WhenBoxAnswer(QMessageBox::No);  // the slip
  ClickButton("Button12");
  DrawerBytes();
  for (const KeyCase& keys : kKeys) {
    SCOPED_TRACE(keys.what);
    Member("M0001");
    AskAndRefuseAgain();
    Keyboard(Qt::Key_Plus, keys.modifiers);  // a visit without lines: no slip
    ASSERT_EQ(DrawerBytes(), std::string(1, '\x30'));
    EXPECT_TRUE(Edit("Edit1").text().isEmpty());
    EXPECT_FALSE(Edit("Edit1").isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), &Edit("Edit1"));
  }
}

TEST_F(KeysAfterBoxTest, StarOpensTheQuantityAfterAQuestion) {
  OpenCounter("1");
  Member("M0001");
  Scan("B001");
  RealBoxes();
  for (const KeyCase& keys : kKeys) {
    SCOPED_TRACE(keys.what);
    AskAndRefuseAgain();
    Keyboard(Qt::Key_Asterisk, keys.modifiers);
    ASSERT_TRUE(Edit("Edit8").isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &Edit("Edit8"));
    EXPECT_FALSE(Edit("Edit2").text().contains('*'));
    QTest::keyClick(counter_->window()->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), &Edit("Edit2"));
  }
}

}  // namespace
}  // namespace app
