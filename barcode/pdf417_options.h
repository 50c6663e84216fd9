#pragma once

#include <cstdint>
#include <functional>

namespace barcode {

enum psPDF417Mode : uint8_t {
  psPDF417Alphanumeric,  // text compaction
  psPDF417Binary,        // byte compaction
  psPDF417BinaryHex,     // the code is the bytes as hexadecimal text
  psPDF417Numeric,       // numeric compaction
  psPDF417AutoCode,      // byte compaction
};

enum psPDF417ErrorCorrection : uint8_t {
  psPDF417AutoEC,
  psPDF417Error0,
  psPDF417Error1,
  psPDF417Error2,
  psPDF417Error3,
  psPDF417Error4,
  psPDF417Error5,
  psPDF417Error6,
  psPDF417Error7,
  psPDF417Error8,
};

// The PDF417 options of a barcode control. A setter that changes a value
// asks the control to repaint and then tells OnChange.
class TpsPDF417 {
 public:
  explicit TpsPDF417(std::function<void()> repaint = nullptr) : repaint_(std::move(repaint)) {}

  psPDF417Mode Mode() const { return mode_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  psPDF417ErrorCorrection SecurityLevel() const { return security_level_; }
  bool Truncated() const { return truncated_; }
  bool PaintIfSmall() const { return paint_if_small_; }

  void SetMode(psPDF417Mode value) { Set(mode_, value); }
  void SetRows(int value) { Set(rows_, value); }
  void SetCols(int value) { Set(cols_, value); }
  void SetSecurityLevel(psPDF417ErrorCorrection value) { Set(security_level_, value); }
  void SetTruncated(bool value) { Set(truncated_, value); }
  void SetPaintIfSmall(bool value) { Set(paint_if_small_, value); }

  std::function<void(TpsPDF417* sender)> OnChange;

 private:
  template <typename T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    if (repaint_) repaint_();
    if (OnChange) OnChange(this);
  }

  std::function<void()> repaint_;
  psPDF417Mode mode_ = psPDF417Alphanumeric;
  int rows_ = 0;
  int cols_ = 10;
  psPDF417ErrorCorrection security_level_ = psPDF417AutoEC;
  bool truncated_ = false;
  bool paint_if_small_ = true;
};

}  // namespace barcode
