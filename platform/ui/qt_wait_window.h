#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "engine/components/wait_window.h"

class QDialog;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;

namespace plat::ui {

// The engine's wait window on the desktop: a small application-modal box
// with the message, a progress bar and the buttons "Abort" and
// "Background Mode", behind rz::TfrmWait's protocol (the 500 ms delay is a
// Qt timer that fires while the engine lets the user interface run).
// `application` is the window that stands for the application: Background
// Mode minimises it, and its restore from minimised runs the application's
// restore handler. Installed as the process's wait window while it lives.
class QtWaitWindow : public QObject, public rz::TfrmWait {
  Q_OBJECT

 public:
  explicit QtWaitWindow(QWidget* application);
  ~QtWaitWindow() override;

  void ProcessMessages() override;
  // The box itself, for tests and pictures.
  QDialog* Form() const { return form_.get(); }

 protected:
  void ShowForm() override;
  void HideForm() override;
  void SetTimerEnabled(bool enabled) override;
  RestoreHandler ApplicationOnRestore() const override { return on_restore_; }
  void SetApplicationOnRestore(RestoreHandler handler) override {
    on_restore_ = std::move(handler);
  }
  void MinimizeApplication() override;
  void RestoreApplication() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> application_;
  std::unique_ptr<QDialog> form_;
  QLabel* message_label_;
  QProgressBar* progress_;
  QTimer* show_timer_;
  RestoreHandler on_restore_;
  rz::TfrmWait* previous_;
};

}  // namespace plat::ui
