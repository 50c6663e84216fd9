#pragma once

#include <QColor>
#include <QWidget>

namespace plat::ui {

// A filled geometric shape, used as a coloured lamp that tells a state.
class Shape : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor brushColor READ BrushColor WRITE SetBrushColor)

 public:
  enum class Kind { kRectangle, kRoundRect, kEllipse, kCircle };

  explicit Shape(QWidget* parent = nullptr);

  Kind ShapeKind() const { return kind_; }
  void SetShapeKind(Kind kind);
  QColor BrushColor() const { return brush_color_; }
  void SetBrushColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_ = Kind::kCircle;
  QColor brush_color_ = Qt::white;
};

}  // namespace plat::ui
