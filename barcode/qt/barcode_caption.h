#pragma once

#include <QColor>
#include <QFont>
#include <functional>
#include <string>

namespace barcode {

enum class TCaptionAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// A text drawn above or below a control's bars. Every change that shows asks
// the owning control to repaint; `code` supplies the control's code and type
// to the automatic text.
class TBarcodeCaption {
 public:
  explicit TBarcodeCaption(std::function<void()> repaint = nullptr);

  bool Visible() const { return visible_; }
  const std::string& Text() const { return text_; }
  const QFont& Font() const { return font_; }
  const QColor& FontColor() const { return font_color_; }
  bool AutoSize() const { return auto_size_; }
  TCaptionAlignment Alignment() const { return alignment_; }
  bool AutoCaption() const { return auto_caption_; }

  void SetVisible(bool value);
  void SetText(const std::string& value);
  void SetFont(const QFont& value);
  void SetFontColor(const QColor& value);
  void SetAutoSize(bool value);
  void SetAlignment(TCaptionAlignment value);
  // Stores the flag and refreshes the automatic text from `code` of `type`.
  void SetAutoCaption(bool value, const std::string& code, int type);
  // Sets the flag without touching the text.
  void StoreAutoCaption(bool value) { auto_caption_ = value; }

  // With AutoCaption, book, serial and music numbers read "ISBN " (and so on)
  // and the code's first 13 characters; the caption shows when it has text.
  void UpdateAutoCaption(const std::string& code, int type);

  void Assign(const TBarcodeCaption& other);

 private:
  template <typename T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Repaint();
  }
  void Repaint() const {
    if (repaint_) repaint_();
  }

  std::function<void()> repaint_;
  bool visible_ = true;
  std::string text_;
  QFont font_;
  QColor font_color_ = Qt::black;
  bool auto_size_ = true;
  TCaptionAlignment alignment_ = TCaptionAlignment::taLeftJustify;
  bool auto_caption_ = false;
};

}  // namespace barcode
