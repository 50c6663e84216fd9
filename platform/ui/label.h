#pragma once

#include <QLabel>

namespace plat::ui {

// A label that reports clicks and the mouse moving over it (a link-like
// label that changes its colour under the mouse).
class Label : public QLabel {
  Q_OBJECT

 public:
  explicit Label(QWidget* parent = nullptr);

 signals:
  void clicked();
  void mouseMoved();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};

}  // namespace plat::ui
