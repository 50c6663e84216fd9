#pragma once

#include <QApplication>
#include <QCursor>

namespace plat::ui {

// Shows the wait cursor over the whole application while it lives, for work
// that keeps the user-interface thread busy. Guards nest.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace plat::ui
