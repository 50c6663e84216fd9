#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>
#include <string>

#include "barcode/barcode_types.h"
#include "barcode/pdf417_options.h"
#include "barcode/qt/barcode_caption.h"
#include "barcode/qt/horz_lines.h"

namespace barcode {

class TCustomEAN;
using TBarCodePaintEvent =
    std::function<void(TCustomEAN* sender, const QRect& rect, const std::string& code)>;
using TNotifyEvent = std::function<void(TCustomEAN* sender)>;

// A barcode symbol as a control: the code, its symbology, colours, fonts,
// captions, horizontal lines and PDF417 options. Setting the code completes
// its check digit; the control paints itself through PaintBarCode and never
// raises for a code it cannot draw (LastPaintError tells why), except for a
// character the PDF417 mode rejects.
class TCustomEAN : public QWidget {
 public:
  explicit TCustomEAN(QWidget* parent = nullptr);
  ~TCustomEAN() override;

  const std::string& BarCode() const { return bar_code_; }
  TTypBarCode TypBarCode() const { return typ_bar_code_; }
  bool ShowLabels() const { return show_labels_; }
  bool StartStopLines() const { return start_stop_lines_; }
  const QColor& LinesColor() const { return lines_color_; }
  const QColor& BackgroundColor() const { return background_color_; }
  bool Transparent() const { return transparent_; }
  bool Ean13AddUp() const { return ean13_add_up_; }
  bool FontAutoSize() const { return font_auto_size_; }
  bool Security() const { return security_; }
  bool AutoCheckDigit() const { return auto_check_digit_; }
  bool AutoInc() const { return auto_inc_; }
  int AutoIncFrom() const { return auto_inc_from_; }
  int AutoIncTo() const { return auto_inc_to_; }
  const std::string& FirstBarCode() const { return first_bar_code_; }
  const std::string& LabelMask() const { return label_mask_; }
  int Angle() const { return angle_; }
  bool AutoSize() const { return auto_size_; }
  bool DisableEditor() const { return disable_editor_; }
  const QFont& Font() const { return font_; }
  const QColor& FontColor() const { return font_color_; }
  TBarcodeCaption& Caption() { return caption_; }
  const TBarcodeCaption& Caption() const { return caption_; }
  TBarcodeCaption& CaptionBottom() { return caption_bottom_; }
  const TBarcodeCaption& CaptionBottom() const { return caption_bottom_; }
  TBarCodeHorzLines& HorzLines() { return horz_lines_; }
  const TBarCodeHorzLines& HorzLines() const { return horz_lines_; }
  TpsPDF417& PDF417() { return pdf417_; }
  const TpsPDF417& PDF417() const { return pdf417_; }
  TLastPaintError LastPaintError() const { return paint_error_.error; }
  std::string LastPaintErrorText() const;
  const std::string& SetOfChars() const;

  // Stores a changed code with its check digit applied (whatever
  // AutoCheckDigit says), refreshes the automatic captions, repaints and
  // tells OnChangeBarCode.
  void SetBarCode(const std::string& value);
  // A changed type takes its example code and widens the control to
  // MinSymbolWidth when narrower.
  virtual void SetTypBarCode(TTypBarCode value);
  void SetShowLabels(bool value) { SetAndRepaint(show_labels_, value); }
  void SetStartStopLines(bool value) { SetAndRepaint(start_stop_lines_, value); }
  void SetLinesColor(const QColor& value) { SetAndRepaint(lines_color_, value); }
  void SetBackgroundColor(const QColor& value) { SetAndRepaint(background_color_, value); }
  void SetTransparent(bool value) { SetAndRepaint(transparent_, value); }
  void SetEan13AddUp(bool value) { SetAndRepaint(ean13_add_up_, value); }
  void SetFontAutoSize(bool value) { SetAndRepaint(font_auto_size_, value); }
  void SetSecurity(bool value) { SetAndRepaint(security_, value); }
  void SetAutoCheckDigit(bool value) { SetAndRepaint(auto_check_digit_, value); }
  void SetLabelMask(const std::string& value) { SetAndRepaint(label_mask_, value); }
  void SetAutoInc(bool value) { auto_inc_ = value; }
  void SetAutoIncFrom(int value) { auto_inc_from_ = value; }
  void SetAutoIncTo(int value) { auto_inc_to_ = value; }
  void SetFirstBarCode(const std::string& value) { first_bar_code_ = value; }
  void SetDisableEditor(bool value) { disable_editor_ = value; }
  void SetFont(const QFont& value);
  void SetFontColor(const QColor& value) { SetAndRepaint(font_color_, value); }
  // Keeps whole quarter turns, cut toward zero: 100 gives 90, 450 gives 90,
  // -100 gives -90.
  void SetAngle(int value);
  // True also widens the control to MinSymbolWidth when narrower.
  virtual void SetAutoSize(bool value);
  // Moves and sizes the control, then tells OnResize.
  virtual void SetBounds(int left, int top, int width, int height);

  // Copies the symbol settings of `other` as stored: no example code, no
  // check digit, no event. Font, AutoCheckDigit, PDF417 options and bounds
  // stay.
  virtual void Assign(const TCustomEAN& other);

  // Modules per row of the code laid out as a PDF417 symbol with this
  // control's options; the least width of every type. Raises
  // plat::Exception for a character the PDF417 mode rejects only when the
  // type is PDF417: a linear type's code is measured in byte mode then.
  int MinSymbolWidth() const;

  // Counts the code up by one within its type's character set, between
  // AutoIncFrom and AutoIncTo; a result the type rejects leaves the code.
  void IncrementBarCode();

  // Opens the bar code editor modally on this control, on the page of that
  // object name when one matches in any case; OK writes the editor's values
  // here. Nothing for the editor's own sample symbol.
  virtual void ShowEditor(const QString& page_name);

  // For the painter: the error of the last validation or paint, and the
  // scaled module string of the last linear paint.
  PaintErrorState& PaintError() { return paint_error_; }
  const std::string& PaintedModules() const { return painted_modules_; }
  void SetPaintedModules(std::string modules) { painted_modules_ = std::move(modules); }

  TBarCodePaintEvent OnPaint;
  TNotifyEvent OnChangeTypCode;
  TNotifyEvent OnChangeBarCode;
  TNotifyEvent OnResize;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Opens the editor unless DisableEditor is set.
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  template <typename T>
  void SetAndRepaint(T& field, const T& value) {
    if (field == value) return;
    field = value;
    update();
  }
  void StoreBarCode(const std::string& value);
  void RaiseWidthToMinSymbolWidth();

  std::string bar_code_;
  TTypBarCode typ_bar_code_ = bcEan13;
  bool show_labels_ = true;
  bool start_stop_lines_ = true;
  QColor lines_color_ = Qt::black;
  QColor background_color_ = Qt::white;
  bool transparent_ = false;
  bool ean13_add_up_ = true;
  bool font_auto_size_ = true;
  bool security_ = false;
  bool auto_check_digit_ = true;
  bool auto_inc_ = false;
  int auto_inc_from_ = 0;
  int auto_inc_to_ = 0;
  std::string first_bar_code_;
  std::string label_mask_;
  int angle_ = 0;
  bool auto_size_ = true;
  bool disable_editor_ = false;
  QFont font_{"Arial", 16};
  QColor font_color_ = Qt::black;
  TBarcodeCaption caption_;
  TBarcodeCaption caption_bottom_;
  TBarCodeHorzLines horz_lines_;
  TpsPDF417 pdf417_;
  PaintErrorState paint_error_;
  std::string painted_modules_;
};

// The control as placed on forms; it adds no state.
class TEan : public TCustomEAN {
 public:
  using TCustomEAN::TCustomEAN;
};

}  // namespace barcode
