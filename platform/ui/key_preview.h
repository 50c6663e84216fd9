#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace plat::ui {

// Lets a window see every key pressed in it before the control that has the
// focus does (a counter's "*", "+", "-" and "/" keys). The handler returns
// true to consume the key; the control then never sees it. Owned by its
// window (the parent).
class KeyPreview : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<bool(const QKeyEvent& key)>;

  KeyPreview(QWidget& window, Handler handler);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  Handler handler_;
};

}  // namespace plat::ui
