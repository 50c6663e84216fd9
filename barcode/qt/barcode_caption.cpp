/*
 * Holds the caption state of a barcode control and asks for a repaint through the callback given
 * at construction. Most setters skip unchanged values, and the automatic text overwrites whatever
 * was set by hand.
 */
#include "barcode/qt/barcode_caption.h"

#include "barcode/barcode_types.h"

namespace barcode {

TBarcodeCaption::TBarcodeCaption(std::function<void()> repaint)
    : repaint_(std::move(repaint)), font_("Arial", 10) {}

void TBarcodeCaption::SetVisible(bool value) { Set(visible_, value); }
void TBarcodeCaption::SetText(const std::string& value) { Set(text_, value); }
// Repaints even for an equal font, unlike the setters that go through Set.
void TBarcodeCaption::SetFont(const QFont& value) {
  font_ = value;
  Repaint();
}
void TBarcodeCaption::SetFontColor(const QColor& value) { Set(font_color_, value); }
void TBarcodeCaption::SetAutoSize(bool value) { Set(auto_size_, value); }
void TBarcodeCaption::SetAlignment(TCaptionAlignment value) { Set(alignment_, value); }

void TBarcodeCaption::SetAutoCaption(bool value, const std::string& code, int type) {
  // Setting the same flag again does not refresh the text; UpdateAutoCaption does.
  if (auto_caption_ == value) return;
  auto_caption_ = value;
  UpdateAutoCaption(code, type);
}

void TBarcodeCaption::UpdateAutoCaption(const std::string& code, int type) {
  if (!auto_caption_) return;
  const char* prefix = type == bcISBN   ? "ISBN "
                       : type == bcISSN ? "ISSN "
                       : type == bcISMN ? "ISMN "
                                        : nullptr;
  // Other types keep their present text, and a shorter code is taken whole.
  if (prefix != nullptr) text_ = prefix + code.substr(0, 13);
  visible_ = !text_.empty();
  Repaint();
}

// Leaves repaint_ alone, so the target still repaints its own control, once for all fields.
void TBarcodeCaption::Assign(const TBarcodeCaption& other) {
  visible_ = other.visible_;
  text_ = other.text_;
  auto_size_ = other.auto_size_;
  auto_caption_ = other.auto_caption_;
  alignment_ = other.alignment_;
  font_ = other.font_;
  font_color_ = other.font_color_;
  Repaint();
}

}  // namespace barcode
