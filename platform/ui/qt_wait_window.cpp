/*
 * Shows the engine's wait protocol in a Qt dialog. The constructor registers the object as the
 * process's wait window and connects the buttons, a single-shot timer and an event filter on the
 * application window to handlers inherited from the base class. Timer, clicks and window state
 * changes reach those handlers as Qt events, and ProcessMessages is what delivers them while a
 * long operation holds the thread. Wait windows must be destroyed in the reverse order of their
 * construction, because each one puts back its predecessor.
 */
#include "platform/ui/qt_wait_window.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include "platform/ui/qt_text.h"

namespace plat::ui {
namespace {

constexpr int kShowDelayMs = 500;

}  // namespace

QtWaitWindow::QtWaitWindow(QWidget* application)
    : application_(application),
      form_(std::make_unique<QDialog>(nullptr,
                                      Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)),
      message_label_(new QLabel(form_.get())),
      progress_(new QProgressBar(form_.get())),
      show_timer_(new QTimer(this)),
      previous_(rz::SetWaitWindow(this)) {
  form_->setObjectName(QStringLiteral("frmWait"));
  form_->setWindowTitle(QApplication::applicationDisplayName());
  form_->setWindowModality(Qt::ApplicationModal);
  message_label_->setObjectName(QStringLiteral("lblMessage"));
  message_label_->setAlignment(Qt::AlignCenter);
  message_label_->setWordWrap(true);
  progress_->setObjectName(QStringLiteral("ProgressBar"));
  progress_->setRange(0, 100);
  auto* abort = new QPushButton(QStringLiteral("Abort"), form_.get());
  abort->setObjectName(QStringLiteral("btnCancel"));
  auto* background = new QPushButton(QStringLiteral("Background Mode"), form_.get());
  background->setObjectName(QStringLiteral("Button1"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(abort);
  buttons->addWidget(background);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(form_.get());
  layout->addWidget(message_label_);
  layout->addWidget(progress_);
  layout->addLayout(buttons);
  form_->setMinimumWidth(360);
  QObject::connect(abort, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  QObject::connect(background, &QPushButton::clicked, this, [this] { Button1Click(); });
  show_timer_->setSingleShot(true);
  show_timer_->setInterval(kShowDelayMs);
  QObject::connect(show_timer_, &QTimer::timeout, this, [this] { ShowTimerTimer(); });
  if (application_) application_->installEventFilter(this);
}

QtWaitWindow::~QtWaitWindow() { rz::SetWaitWindow(previous_); }

void QtWaitWindow::ProcessMessages() {
  // Set before the events run, so that a repaint among them shows the newest position.
  // QProgressBar ignores a value outside 0 to 100 and keeps the last one.
  progress_->setValue(Position());
  QApplication::processEvents();
}

void QtWaitWindow::ShowForm() {
  message_label_->setText(ToQString(Message()));
  progress_->setValue(Position());
  form_->show();
  form_->raise();
}

void QtWaitWindow::HideForm() { form_->hide(); }

void QtWaitWindow::SetTimerEnabled(bool enabled) {
  if (enabled) {
    // Starting a timer that is already running restarts it, so the 500 ms count from the latest
    // call.
    show_timer_->start();
  } else {
    show_timer_->stop();
  }
}

void QtWaitWindow::MinimizeApplication() {
  // Adding the flag keeps the others, so a maximised window is still maximised after its restore.
  // The pointer becomes null if the window is deleted first.
  if (application_) application_->setWindowState(application_->windowState() | Qt::WindowMinimized);
}

void QtWaitWindow::RestoreApplication() {
  // The restore handler runs from the state change, as it does when the
  // user restores the application.
  if (application_)
    application_->setWindowState(application_->windowState() & ~Qt::WindowMinimized);
}

bool QtWaitWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == application_ && event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Only leaving the minimised state counts: minimised and maximised to maximised runs the
    // handler, maximised to normal does not.
    const bool restored = (change->oldState() & Qt::WindowMinimized) &&
                          !(application_->windowState() & Qt::WindowMinimized);
    // The handler may replace itself while it runs.
    const RestoreHandler handler = on_restore_;
    if (restored && handler) handler();
  }
  // The base returns false, so the application window still receives the event itself.
  return QObject::eventFilter(watched, event);
}

}  // namespace plat::ui
