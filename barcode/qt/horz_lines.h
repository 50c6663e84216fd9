#pragma once

#include <QPen>
#include <functional>

namespace barcode {

// The pen of the horizontal lines drawn across a symbol and how many there
// are (0: none). Every change tells `changed`, which repaints the control.
class TBarCodeHorzLines {
 public:
  explicit TBarCodeHorzLines(std::function<void()> changed = nullptr)
      : changed_(std::move(changed)) {}

  const QPen& Pen() const { return pen_; }
  int LinesCount() const { return lines_count_; }

  void SetPen(const QPen& value) {
    pen_ = value;
    Changed();
  }
  void SetLinesCount(int value) {
    if (lines_count_ == value) return;
    lines_count_ = value;
    Changed();
  }
  void Assign(const TBarCodeHorzLines& other) {
    pen_ = other.pen_;
    Changed();
  }

 private:
  void Changed() const {
    if (changed_) changed_();
  }

  std::function<void()> changed_;
  QPen pen_{Qt::black, 1};
  int lines_count_ = 0;
};

}  // namespace barcode
