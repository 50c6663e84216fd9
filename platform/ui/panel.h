#pragma once

#include <QFrame>
#include <QString>

namespace plat::ui {

// A raised panel with an optional centred caption and a colour of its own.
// Panels may lie over one another; BringToFront shows one above its
// siblings. Reports the mouse moving over its face.
class Panel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString caption READ Caption WRITE SetCaption)

 public:
  explicit Panel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  void BringToFront();

 signals:
  void mouseMoved();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QString caption_;
};

}  // namespace plat::ui
