#pragma once

#include <QPoint>
#include <QWidget>
#include <optional>
#include <string>

class QCloseEvent;
class QShowEvent;

namespace plat::ui {

// The base of every child window of the frame (a form with the
// multi-document child style). A subclass lays itself out (uic's setupUi),
// and does its creation work in its constructor; the window's class is
// registered on creation, which sets the class's first-activation flag.
// Closing a window frees it, with everything it owns. When it first shows,
// its labels and edits grow to the height their font needs (FitTextHeights).
class ChildWindow : public QWidget {
  Q_OBJECT

 public:
  enum class Border { kSizeable, kFixed };
  // What the frame's title bar offers: the system menu with the close
  // button, minimising and maximising (never for a fixed border).
  struct BorderIcons {
    bool system_menu = true;
    bool minimize = true;
    bool maximize = true;
  };

  explicit ChildWindow(std::string window_class, QWidget* parent = nullptr);
  ~ChildWindow() override;

  const std::string& WindowClass() const { return window_class_; }

  Border BorderStyle() const { return border_; }
  void SetBorderStyle(Border border) { border_ = border; }
  const BorderIcons& Icons() const { return icons_; }
  void SetBorderIcons(BorderIcons icons) { icons_ = icons; }
  // Shown maximised in the frame.
  bool StartMaximized() const { return start_maximized_; }
  void SetStartMaximized(bool value) { start_maximized_ = value; }
  // Where the frame shows the window: at the position its form gives (a
  // form file carries only its size), centred, or where the frame places
  // new windows when neither is set.
  std::optional<QPoint> StartPosition() const { return start_position_; }
  void SetStartPosition(QPoint position) { start_position_ = position; }
  bool StartCentered() const { return start_centered_; }
  void SetStartCentered(bool value) { start_centered_ = value; }

  // The first-activation flag of the window's class.
  bool FirstActivation() const;
  void SetFirstActivation(bool value);

  // The window became the active child window. A failure of its handler
  // (a connection refused, a file gone) is shown as a user action's
  // (RunUserAction) and never reaches the frame's event handling.
  void Activate();

 protected:
  // The activation handler; windows do their loading work here while
  // FirstActivation() holds.
  virtual void FormActivate() {}
  // The close handler: the window is about to be freed.
  virtual void FormClose() {}

  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::string window_class_;
  Border border_ = Border::kSizeable;
  BorderIcons icons_;
  bool start_maximized_ = false;
  bool start_centered_ = false;
  std::optional<QPoint> start_position_;
  bool shown_ = false;
};

}  // namespace plat::ui
