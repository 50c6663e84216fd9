/*
 * Drives widgets by building key, mouse and input-method events and handing them over with
 * sendEvent, which returns once they have been handled. Keyboard and input-method calls move the
 * focus first, while mouse calls aim at a point in the target's own coordinates. WhenModal works
 * differently: it only starts a polling timer and returns, so it must be called before the code
 * that opens the dialog and blocks.
 */
#include "platform/ui/test_driver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <memory>

#include "platform/ui/font_substitution.h"

namespace plat::ui::driver {
namespace {

void Focus(QWidget& control) {
  // Without a window system nothing activates a window but the application.
  QApplication::setActiveWindow(control.window());
  control.setFocus(Qt::OtherFocusReason);
}

void SendKey(QWidget& control, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(&control, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(&control, &release);
}

void SendMouse(QWidget& target, QEvent::Type type, QPoint at) {
  const QPointF local(at);
  // The last button argument is the state after the event, so a release names the left button but
  // reports none held.
  QMouseEvent event(type, local, target.mapToGlobal(local), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

void ClickAt(QWidget& target, QPoint at, bool twice) {
  SendMouse(target, QEvent::MouseButtonPress, at);
  SendMouse(target, QEvent::MouseButtonRelease, at);
  if (!twice) return;
  // Qt sends a double click as press, release, double-click, release; the second press is
  // replaced, not added.
  SendMouse(target, QEvent::MouseButtonDblClick, at);
  SendMouse(target, QEvent::MouseButtonRelease, at);
}

// The key a character is typed with, where Qt names one (Latin letters,
// digits, signs); other characters (Thai) come with their text only.
int KeyOf(QChar character) {
  const char16_t code = character.toUpper().unicode();
  // Qt's key codes for printable ASCII equal the upper-case character: "a" becomes 0x41, which is
  // Qt::Key_A, while the Thai U+0E01 lies outside the range and gives Key_unknown.
  return code >= 0x20 && code < 0x7F ? static_cast<int>(code) : static_cast<int>(Qt::Key_unknown);
}

}  // namespace

QApplication& Application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must be
  // static.
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  // Never freed: Qt's own objects outlive static destruction at exit.
  static QApplication* application = new QApplication(argc, argv);
  InstallFontSubstitutions();  // as the program does
  return *application;
}

void Type(QWidget& control, const QString& text) {
  Focus(control);
  for (QChar character : text) SendKey(control, KeyOf(character), Qt::NoModifier, character);
}

void CommitInput(QWidget& control, const QString& text) {
  Focus(control);
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(&control, &event);
}

void PressKey(QWidget& control, int key, Qt::KeyboardModifiers modifiers) {
  Focus(control);
  QString text;
  // Return and Enter carry a carriage return as their text, as real key presses do; other keys are
  // sent without text.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) text = QStringLiteral("\r");
  SendKey(control, key, modifiers, text);
}

void Click(QWidget& control) {
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    // click() needs no position and does nothing on a disabled button.
    button->click();
    return;
  }
  ClickAt(control, control.rect().center(), false);
}

void DoubleClick(QWidget& control) { ClickAt(control, control.rect().center(), true); }

QString CellText(const QAbstractItemView& grid, int row, int column) {
  return grid.model()->index(row, column).data(Qt::DisplayRole).toString();
}

void ClickCell(QAbstractItemView& grid, int row, int column) {
  const QModelIndex cell = grid.model()->index(row, column);
  grid.scrollTo(cell);
  // An item view takes its mouse events through the viewport, and visualRect is in the viewport's
  // coordinates.
  ClickAt(*grid.viewport(), grid.visualRect(cell).center(), false);
}

QString Text(const QWidget& control) {
  if (auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(&control)) return edit->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
  // A control of another class is read through its "text" property; without one the result is
  // empty.
  return control.property("text").toString();
}

void WhenModal(std::function<void(QWidget& dialog)> act, int timeout_ms) {
  // The timer also fires inside the event loop that exec() runs, which is how the dialog is
  // reached while the caller is blocked.
  auto* poll = new QTimer(&Application());
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, started, timeout_ms, act = std::move(act)] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog != nullptr && dialog->isVisible()) {
      // Stopped before act runs, since act may process events and another tick would call it
      // again. deleteLater keeps the timer and this lambda alive until the call returns.
      poll->stop();
      poll->deleteLater();
      act(*dialog);
    } else if (started->elapsed() > timeout_ms) {
      // Giving up is silent: act is not run and the test is not told.
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(10);
}

bool SavePicture(QWidget& window, const QString& png_path) {
  window.ensurePolished();
  // A window that has not been shown may still have a pending layout, so it is applied before the
  // picture is taken.
  if (QLayout* layout = window.layout()) layout->activate();
  return window.grab().save(png_path, "PNG");
}

}  // namespace plat::ui::driver
