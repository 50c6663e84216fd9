/*
 * Holds the state of a barcode control and keeps code, type, captions and width in step. Setters
 * store a value and ask for a repaint; changing the type runs through the code setter, so the
 * check digit and captions follow. Painting is left to PaintBarCode, and the modal editor writes
 * back through the same setters. The type has to be in place before a code is stored, because the
 * check digit is worked out for the current type.
 */
#include "barcode/qt/ean_control.h"

#include <QPainter>

#include "barcode/code_validation.h"
#include "barcode/linear_encoder.h"
#include "barcode/pdf417_compaction.h"
#include "barcode/pdf417_encoder.h"
#include "barcode/qt/barcode_painter.h"
#include "barcode/qt/ean_setup_form.h"
#include "platform/rtl/exception.h"

namespace barcode {
namespace {

// Given with its check digit, 1, because the constructor stores it without ApplyCheckDigit.
constexpr const char* kDefaultBarCode = "9771210107001";
constexpr int kDefaultHeight = 80;
// Room around the module string of a new control's code.
constexpr int kWidthMargin = 20;

bool ModeAccepts(const std::string& text, psPDF417Mode mode) {
  try {
    CheckPDF417Chars(text, mode);
    return true;
  } catch (const plat::Exception&) {
    return false;
  }
}

}  // namespace

TCustomEAN::TCustomEAN(QWidget* parent)
    : QWidget(parent),
      bar_code_(kDefaultBarCode),
      caption_([this] { update(); }),
      caption_bottom_([this] { update(); }),
      horz_lines_([this] { update(); }),
      pdf417_([this] { update(); }) {
  LinearSymbolOptions options{typ_bar_code_, bar_code_, show_labels_, auto_check_digit_};
  // A local error state keeps this trial encoding out of LastPaintError.
  PaintErrorState state;
  const int modules = EncodeBarCode(options, state).Length();
  resize(std::max(modules + kWidthMargin, MinSymbolWidth()), kDefaultHeight);
}

TCustomEAN::~TCustomEAN() = default;

std::string TCustomEAN::LastPaintErrorText() const {
  // The qualifier picks the free function; the bare name would find this method itself.
  return barcode::LastPaintErrorText(paint_error_);
}

const std::string& TCustomEAN::SetOfChars() const { return BarCodeInfo(typ_bar_code_).CharSet; }

void TCustomEAN::StoreBarCode(const std::string& value) {
  bar_code_ = value;
  ApplyCheckDigit(typ_bar_code_, bar_code_);
}

void TCustomEAN::SetBarCode(const std::string& value) {
  // Compares the value as given, before its check digit: with 1234567890128 stored, 123456789012
  // still goes through and raises the event.
  if (value == bar_code_) return;
  StoreBarCode(value);
  caption_.UpdateAutoCaption(bar_code_, typ_bar_code_);
  caption_bottom_.UpdateAutoCaption(bar_code_, typ_bar_code_);
  update();
  if (OnChangeBarCode) OnChangeBarCode(this);
}

void TCustomEAN::SetTypBarCode(TTypBarCode value) {
  if (value == typ_bar_code_) return;
  typ_bar_code_ = value;
  const TBarCodeInfo& info = BarCodeInfo(value);
  // OnChangeBarCode thus comes before OnChangeTypCode, and not at all when the example equals the
  // stored code.
  SetBarCode(info.Example);
  caption_.StoreAutoCaption(info.AutoCaption);
  RaiseWidthToMinSymbolWidth();
  if (OnChangeTypCode) OnChangeTypCode(this);
  update();
}

void TCustomEAN::SetFont(const QFont& value) {
  font_ = value;
  update();
}

void TCustomEAN::SetAngle(int value) {
  if (value == angle_) return;
  // The remainder keeps its sign, so stored angles run from -270 to 270.
  angle_ = (value / 90) * 90 % 360;
  update();
}

void TCustomEAN::SetAutoSize(bool value) {
  if (value == auto_size_) return;
  auto_size_ = value;
  if (auto_size_) RaiseWidthToMinSymbolWidth();
}

void TCustomEAN::SetBounds(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
  // Told even when the bounds are the same. The plain resize used for widening does not come
  // through here.
  if (OnResize) OnResize(this);
}

void TCustomEAN::RaiseWidthToMinSymbolWidth() {
  const int least = MinSymbolWidth();
  if (width() < least) resize(least, height());
}

void TCustomEAN::Assign(const TCustomEAN& other) {
  // Fields are copied directly, since the type setter would put an example in place of the code.
  // The font colour stays as it is too, and AutoSize is taken over without widening.
  auto_inc_ = other.auto_inc_;
  auto_inc_from_ = other.auto_inc_from_;
  auto_inc_to_ = other.auto_inc_to_;
  background_color_ = other.background_color_;
  transparent_ = other.transparent_;
  show_labels_ = other.show_labels_;
  start_stop_lines_ = other.start_stop_lines_;
  typ_bar_code_ = other.typ_bar_code_;
  lines_color_ = other.lines_color_;
  ean13_add_up_ = other.ean13_add_up_;
  font_auto_size_ = other.font_auto_size_;
  security_ = other.security_;
  OnPaint = other.OnPaint;
  OnChangeTypCode = other.OnChangeTypCode;
  OnChangeBarCode = other.OnChangeBarCode;
  bar_code_ = other.bar_code_;
  label_mask_ = other.label_mask_;
  first_bar_code_ = other.first_bar_code_;
  angle_ = other.angle_;
  caption_.Assign(other.caption_);
  caption_bottom_.Assign(other.caption_bottom_);
  auto_size_ = other.auto_size_;
  disable_editor_ = other.disable_editor_;
  horz_lines_.Assign(other.horz_lines_);
  horz_lines_.SetLinesCount(other.horz_lines_.LinesCount());
  update();
}

int TCustomEAN::MinSymbolWidth() const {
  psPDF417Mode mode = pdf417_.Mode();
  if (typ_bar_code_ != bcPDF417 && !ModeAccepts(bar_code_, mode)) mode = psPDF417Binary;
  return PDF417SymbolWidth(bar_code_, pdf417_.Cols(), pdf417_.Rows(), pdf417_.Truncated(), mode,
                           pdf417_.SecurityLevel());
}

void TCustomEAN::IncrementBarCode() {
  const std::string& set = SetOfChars();
  if (set.empty()) return;
  // Positions count from 1 and both ends belong to the counted part. AutoInc itself is not looked
  // at here.
  const int from = auto_inc_from_ <= 0 ? 1 : auto_inc_from_;
  int to = auto_inc_to_;
  if (to == 0) {
    // Leaves the check digit of EAN-8 and EAN-13 out of the count.
    to = typ_bar_code_ == bcEan8    ? 7
         : typ_bar_code_ == bcEan13 ? 12
                                    : static_cast<int>(bar_code_.size());
  }
  std::string code = bar_code_;
  to = std::min(to, static_cast<int>(code.size()));
  // The carry stops at the counted part's first character: a part that was
  // all last characters comes round to all first characters.
  for (int pos = to - 1; pos >= from - 1; --pos) {
    if (code[pos] == set.back()) {
      code[pos] = set.front();
      continue;
    }
    const size_t at = set.find(code[pos]);
    // at + 1 stays inside the set, as its last character was handled above. A character outside
    // the set ends the count unchanged.
    if (at != std::string::npos) code[pos] = set[at + 1];
    break;
  }
  // Drops the old check digit so that SetBarCode works out a new one: 1234567890128 counts to
  // 123456789013 and is stored as 1234567890135.
  if (typ_bar_code_ == bcEan8) code.resize(std::min<size_t>(code.size(), 7));
  if (typ_bar_code_ == bcEan13) code.resize(std::min<size_t>(code.size(), 12));
  if (ValidateBarCode(typ_bar_code_, code, paint_error_)) SetBarCode(code);
}

void TCustomEAN::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBarCode(painter, rect(), *this);
}

void TCustomEAN::mouseDoubleClickEvent(QMouseEvent* event) {
  if (disable_editor_) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  ShowEditor(QString());
}

void TCustomEAN::ShowEditor(const QString& page_name) {
  // Only the direct parent is checked, so the editor's sample has to sit directly on the form.
  if (qobject_cast<TEANSetupFmt*>(parentWidget()) != nullptr) return;
  auto editor = std::make_unique<TEANSetupFmt>();
  if (!page_name.isEmpty()) editor->ActivatePage(page_name);
  editor->LoadFromBarCode(*this);
  editor->exec();
}

}  // namespace barcode
