#pragma once

#include <string>
#include <string_view>

#include "platform/report/printable.h"

namespace plat {
class TDataSet;
class TField;
}  // namespace plat

namespace plat::report {

// An element that prints one text in its box with a font, a colour and an
// alignment. With AutoSize (and no word wrap) the box takes the text's width,
// keeping its left edge, its right edge or its centre as the alignment says.
// Otherwise a single line wider than its box prints in a smaller size that
// fits it, on the baseline it would have had, down to a size still legible
// on paper; what does not fit even then is cut with "…". Thai text is shaped
// by the painters.
class TQRTextElement : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;

  const FontStyle& Font() const { return font_; }
  void SetFont(const FontStyle& font) { font_ = font; }
  QColor FontColor() const { return font_color_; }
  void SetFontColor(QColor color) { font_color_ = color; }
  QColor Color() const { return color_; }  // background; invalid for none
  void SetColor(QColor color) { color_ = color; }
  Qt::Alignment Alignment() const { return alignment_; }
  void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool value) { auto_size_ = value; }
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool value) { word_wrap_ = value; }

  // The text as it would print now.
  virtual QString PrintText(const PrintContext& context) = 0;
  void Place(const PrintContext& context, QPoint band_origin,
             std::vector<PlacedItem>& out) override;

 private:
  // The font, box and text that print `text` in `box` as one line.
  void Fit(FontStyle& font, QRect& box, QString& text) const;

  FontStyle font_;
  QColor font_color_ = Qt::black;
  QColor color_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool auto_size_ = false;
  bool word_wrap_ = false;
};

// A fixed caption, which events may change.
class TQRLabel : public TQRTextElement {
 public:
  using TQRTextElement::TQRTextElement;
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption) { caption_ = caption; }
  // For engine text (code page 874).
  void SetCaptionCp874(std::string_view caption);
  QString PrintText(const PrintContext&) override { return caption_; }

 private:
  QString caption_;
};

// A field of a dataset at the record current when the band prints. Numeric
// fields print through Mask as a number format pattern (see FormatFloat),
// other fields through Mask as an edit mask; without a mask the field's
// display text prints. A Null field, or no dataset, prints nothing.
class TQRDBText : public TQRTextElement {
 public:
  using TQRTextElement::TQRTextElement;
  TDataSet* DataSet() const { return data_set_; }
  void SetDataSet(TDataSet* data_set) { data_set_ = data_set; }
  const std::string& DataField() const { return data_field_; }
  void SetDataField(std::string field) { data_field_ = std::move(field); }
  const QString& Mask() const { return mask_; }
  void SetMask(const QString& mask) { mask_ = mask; }
  // The name of the dataset the layout binds this element to.
  const QString& DataSetName() const { return data_set_name_; }
  void SetDataSetName(const QString& name) { data_set_name_ = name; }

  QString PrintText(const PrintContext& context) override;

 private:
  TDataSet* data_set_ = nullptr;
  std::string data_field_;
  QString mask_;
  QString data_set_name_;
};

// Facts of the run: page number, the date (dd/mm/yyyy, Buddhist era) and time
// (hh:mm:ss) the run started, the detail number.
enum class SystemData { kPageNumber, kDate, kTime, kDateTime, kDetailNumber };

// A fact of the run, after an optional leading text.
class TQRSysData : public TQRTextElement {
 public:
  using TQRTextElement::TQRTextElement;
  SystemData Data() const { return data_; }
  void SetData(SystemData data) { data_ = data; }
  const QString& Text() const { return text_; }
  void SetText(const QString& text) { text_ = text; }
  QString PrintText(const PrintContext& context) override;

 private:
  SystemData data_ = SystemData::kPageNumber;
  QString text_;
};

// The text of a field as printed: a number through a format pattern, other
// values through an edit mask, the display text without a mask; engine text
// converted from code page 874.
QString FieldPrintText(TField& field, const QString& mask);

}  // namespace plat::report
