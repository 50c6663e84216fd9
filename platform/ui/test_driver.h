#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>

class QAbstractItemView;
class QApplication;
class QWidget;

// A small driver for tests of windows without a display (QT_QPA_PLATFORM
// offscreen): find a control by its object name, type into it, press keys,
// click, read a grid cell or a label, and take a picture of a window. Every
// call acts at once, through the events a user's action would send.
namespace plat::ui::driver {

// The process's application object, made on first use with the program's
// font substitutions.
QApplication& Application();

// The first descendant of `root` with the object name, of type T; raises
// std::runtime_error when there is none.
template <typename T = QWidget>
T& Find(const QObject& root, const QString& name) {
  T* found = root.findChild<T*>(name);
  if (found == nullptr) throw std::runtime_error("no control named " + name.toStdString());
  return *found;
}

// Gives `control` the focus (activating its window) and types `text` into
// it, one key press per character as a keyboard layout delivers it.
void Type(QWidget& control, const QString& text);
// Commits `text` to the focused `control` as an input method does.
void CommitInput(QWidget& control, const QString& text);
// Gives `control` the focus and presses one key.
void PressKey(QWidget& control, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A left-button click (press and release) in the middle of the control.
void Click(QWidget& control);
void DoubleClick(QWidget& control);

// The text a grid shows in a cell (its model's display text).
QString CellText(const QAbstractItemView& grid, int row, int column);
// A click on a cell, scrolled into view first.
void ClickCell(QAbstractItemView& grid, int row, int column);
// The text of a label, an edit or a button.
QString Text(const QWidget& control);

// Runs `act` on the next application-modal dialog once it shows (a box
// opened with exec() by the code under test), so the test can answer it.
// Gives up after `timeout_ms`.
void WhenModal(std::function<void(QWidget& dialog)> act, int timeout_ms = 5000);

// Lays out and paints the window and writes its picture as PNG; false
// when the file cannot be written.
bool SavePicture(QWidget& window, const QString& png_path);

}  // namespace plat::ui::driver
