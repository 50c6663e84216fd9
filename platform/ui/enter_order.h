#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

namespace plat::ui {

// Enter (either Return key) in one of a window's entry fields moves the
// focus to the next field of the order the window gives, skipping fields
// that cannot take the focus now (disabled or hidden); the last field keeps
// it. Enter on a button of the order presses it. The key is consumed. A control that passes its
// focus on (a date picker) counts as the control it passes it to. Owned by its window (the parent).
class EnterOrder : public QObject {
  Q_OBJECT

 public:
  EnterOrder(QWidget& window, std::vector<QWidget*> fields);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QPointer<QWidget>> fields_;
};

}  // namespace plat::ui
