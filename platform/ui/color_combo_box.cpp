/*
 * Draws a combo box whose entries are a colour swatch and a name. Each entry keeps its colour as
 * the item's user data, which both the list's delegate and the closed box read. Both paint through
 * PaintEntry, so an entry looks alike in either place.
 */
#include "platform/ui/color_combo_box.h"

#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace plat::ui {
namespace {

constexpr int kSwatchWidth = 50;
constexpr int kNameLeft = 60;

void PaintEntry(QPainter& painter, const QRect& area, const QString& name, const QColor& color,
                const QColor& text_color) {
  const QRect swatch(area.left() + 2, area.top() + 2, kSwatchWidth - 4, area.height() - 4);
  // The painter belongs to the caller, so its pen and brush are put back afterwards.
  painter.save();
  painter.setPen(text_color);
  painter.setBrush(color);
  painter.drawRect(swatch);
  painter.drawText(
      QRect(area.left() + kNameLeft, area.top(), area.width() - kNameLeft, area.height()),
      Qt::AlignLeft | Qt::AlignVCenter, name);
  painter.restore();
}

class ColorEntryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    // The background is filled here because PaintEntry draws only the swatch and the name, and
    // this override never calls the base paint.
    painter->fillRect(option.rect,
                      option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    PaintEntry(*painter, option.rect, index.data(Qt::DisplayRole).toString(),
               index.data(Qt::UserRole).value<QColor>(),
               option.palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
  }
};

}  // namespace

ColorComboBox::ColorComboBox(QWidget* parent) : QComboBox(parent) {
  // The combo box does not own a delegate set on it; being its child frees the delegate with it.
  setItemDelegate(new ColorEntryDelegate(this));
}

// addItem stores the second argument under Qt::UserRole, where the delegate and Color look for it.
void ColorComboBox::AddColor(const QString& name, const QColor& color) { addItem(name, color); }

QColor ColorComboBox::Color(int index) const { return itemData(index).value<QColor>(); }

void ColorComboBox::SetColor(int index, const QColor& color) {
  setItemData(index, color);
  update();
}

void ColorComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // With the text emptied, the style cannot draw the name under the one PaintEntry draws.
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // With nothing chosen, only the empty frame is drawn.
  if (currentIndex() < 0) return;
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  PaintEntry(painter, field, currentText(), Color(currentIndex()),
             palette().color(QPalette::WindowText));
}

}  // namespace plat::ui
