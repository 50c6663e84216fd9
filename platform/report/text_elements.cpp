/*
 * Turns text elements into placed items for the painters. Place asks the element for its text
 * through PrintText, settles the box and font, and appends an optional background and then the
 * text. An auto-sized box follows its text, a fixed one-line box makes the text fit, and a wrapped
 * text keeps the box as laid out.
 */
#include "platform/report/text_elements.h"

#include <algorithm>
#include <cmath>

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/report/edit_mask.h"
#include "platform/report/text_measure.h"
#include "platform/rtl/format_float.h"
#include "platform/ui/qt_text.h"

namespace plat::report {
namespace {

// The smallest size, in printed points, that a text shrinks to: smaller is
// hard to read on paper.
constexpr double kLegiblePoints = 6.5;

}  // namespace

// Shrinks first and cuts second. Text that fits is left untouched; whatever is still too wide at
// the smallest legible size is elided.
void TQRTextElement::Fit(FontStyle& font, QRect& box, QString& text) const {
  const double width = TextWidth(font_, text);
  if (width <= box.width()) return;
  const double printed = DeviceFont(font_).pointSizeF();
  const double smallest = std::min(1.0, kLegiblePoints / printed);
  // A text 500 wide in a box of 400 gets the factor 0.98 x 400 / 500 = 0.784; the 2% is slack, as
  // glyph widths don't scale exactly. A font printed at 10 points stops at 0.65. One already below
  // the legible size has a limit of 1, so it is never enlarged.
  font.point_size = font_.point_size * std::max(smallest, 0.98 * box.width() / width);
  // The smaller text keeps the row's baseline: the painters lay a line out
  // from its box's top.
  box.setTop(box.top() + static_cast<int>(std::lround(TextAscent(font_) - TextAscent(font))));
  text = ElidedText(font, text, box.width());
}

void TQRTextElement::Place(const PrintContext& context, QPoint band_origin,
                           std::vector<PlacedItem>& out) {
  QRect box = BoxAt(band_origin);
  QString text = PrintText(context);
  FontStyle font = font_;
  if (!auto_size_ && !word_wrap_) Fit(font, box, text);
  if (auto_size_ && !word_wrap_) {
    int width = static_cast<int>(std::ceil(TextWidth(font_, text)));
    if (alignment_ & Qt::AlignRight) {
      // QRect::right() is the last column inside the box, hence the + 1: a box from 100 to 199
      // with a text 40 wide starts at 160 and keeps its right edge.
      box.setLeft(box.right() + 1 - width);
    } else if (alignment_ & Qt::AlignHCenter) {
      box = QRect(box.center().x() - width / 2, box.top(), width, box.height());
    } else {
      box.setWidth(width);
    }
  }
  // Goes in ahead of the text so that it lies beneath, and is added even when the text is empty.
  // It carries no name, so a search by element name finds just the text.
  if (color_.isValid()) {
    PlacedItem fill;
    fill.kind = PlacedItem::Kind::kFill;
    fill.box = box;
    fill.color = color_;
    out.push_back(std::move(fill));
  }
  if (text.isEmpty()) return;
  PlacedItem item;
  item.kind = PlacedItem::Kind::kText;
  item.box = box;
  item.text = std::move(text);
  item.font = font;
  item.color = font_color_;
  item.alignment = alignment_;
  item.word_wrap = word_wrap_;
  item.name = Name();
  out.push_back(std::move(item));
}

void TQRLabel::SetCaptionCp874(std::string_view caption) {
  caption_ = plat::ui::ToQString(caption);
}

QString TQRDBText::PrintText(const PrintContext&) {
  if (data_set_ == nullptr || !data_set_->Active() || data_set_->IsEmpty()) return {};
  return FieldPrintText(*data_set_->FieldByName(data_field_), mask_);
}

namespace {

// Dates on paper are dd/mm/yyyy with the Buddhist-era year.
QString ThaiDate(const QDate& date) {
  // 5 March 2024 prints as 05/03/2567.
  return QStringLiteral("%1/%2/%3")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.year() + 543);
}

}  // namespace

// Date and time come from the run's start, not the clock, so pages made later carry the same
// moment.
QString TQRSysData::PrintText(const PrintContext& context) {
  QString fact;
  QString time = context.started.toString(QStringLiteral("HH:mm:ss"));
  switch (data_) {
    case SystemData::kPageNumber:
      fact = QString::number(context.page_number);
      break;
    case SystemData::kDate:
      fact = ThaiDate(context.started.date());
      break;
    case SystemData::kTime:
      fact = time;
      break;
    case SystemData::kDateTime:
      fact = ThaiDate(context.started.date()) + QLatin1Char(' ') + time;
      break;
    case SystemData::kDetailNumber:
      fact = QString::number(context.detail_number);
      break;
  }
  return text_ + fact;
}

QString FieldPrintText(TField& field, const QString& mask) {
  // Tested before the mask, so a null number prints as nothing rather than as a formatted zero.
  if (field.IsNull()) return {};
  if (mask.isEmpty()) return plat::ui::ToQString(field.DisplayText());
  if (IsNumericFieldType(field.DataType())) {
    return QString::fromStdString(FormatFloat(mask.toStdString(), field.AsFloat()));
  }
  return FormatMaskText(mask, plat::ui::ToQString(field.DisplayText()));
}

}  // namespace plat::report
