/*
 * Tells the user about a lock wait and ends it when patience runs out. The engine reports each
 * wait to the registered watch, which counts nested requests and keeps one start time and one sign
 * for them all. The sign goes when the outermost request ends.
 */
#include "app/shop/database/lock_wait_sign.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <algorithm>

#include "app/shop/database/table_write_lock.h"

namespace app {
namespace {

QStatusBar* MainStatusBar() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<QMainWindow*>(widget); main != nullptr && main->isVisible()) {
      return main->statusBar();
    }
  }
  return nullptr;
}

int times_shown = 0;

}  // namespace

QString LockWaitSign::Text() { return QString::fromUtf8("รอสักครู่ ... เครื่องอื่นกำลังใช้ข้อมูลนี้อยู่"); }

int LockWaitSign::TimesShown() { return times_shown; }

LockWaitSign::LockWaitSign() {
  ++times_shown;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  cursor_.emplace();
  if (QStatusBar* status = MainStatusBar()) {
    status->showMessage(Text());
    status->repaint();
  }
}

LockWaitSign::~LockWaitSign() {
  // Clears only its own text, so a message put up since then stays.
  if (QStatusBar* status = MainStatusBar(); status != nullptr && status->currentMessage() == Text()) {
    status->clearMessage();
  }
}

void LockWaitWatch::WaitBegan() {
  if (waiting_++ == 0) began_ = std::chrono::steady_clock::now();
}

bool LockWaitWatch::KeepWaiting(std::chrono::milliseconds waited) {
  // The longer time counts: an inner request reporting 200 ms inside one begun 9 s ago counts as 9
  // s, so a patience of 8 s refuses it.
  const auto so_far = std::max<std::chrono::steady_clock::duration>(
      waited, std::chrono::steady_clock::now() - began_);
  if (!sign_ && so_far >= std::chrono::milliseconds(kShowWaitAfterMs)) sign_.emplace();
  return so_far < patience_;
}

void LockWaitWatch::WaitEnded() {
  if (--waiting_ == 0) sign_.reset();
}

void WatchLockWaits() {
  // Static because the engine is handed a pointer that must stay valid after this call.
  static LockWaitWatch watch(kWindowLockPatience);
  rz::SetLockWaitWatcher(&watch);
}

}  // namespace app
