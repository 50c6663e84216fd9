#pragma once

#include <QColor>
#include <QComboBox>

namespace plat::ui {

// A list of named colours, drawn by the list itself: each entry is a
// 50-pixel swatch framed in the window-text colour, then its name 60 pixels
// from the left, centred vertically; the closed box shows the chosen entry
// the same way.
class ColorComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ColorComboBox(QWidget* parent = nullptr);

  void AddColor(const QString& name, const QColor& color);
  QColor Color(int index) const;
  void SetColor(int index, const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace plat::ui
