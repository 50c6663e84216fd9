#include "platform/ui/text_fit.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>

namespace plat::ui {
namespace {

bool PlacedByPosition(const QWidget& control) {
  const QWidget* parent = control.parentWidget();
  return parent == nullptr || parent->layout() == nullptr ||
         parent->layout()->indexOf(&control) < 0;
}

void GrowAroundMiddle(QWidget& control, int height) {
  QRect area = control.geometry();
  if (area.height() >= height) return;
  area.moveTop(area.top() - (height - area.height()) / 2);
  area.setHeight(height);
  control.setGeometry(area);
}

}  // namespace

void FitTextHeights(QWidget& window) {
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (label->wordWrap() || !label->pixmap().isNull() || !PlacedByPosition(*label)) continue;
    GrowAroundMiddle(*label, label->sizeHint().height());
  }
  for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
    if (PlacedByPosition(*edit)) GrowAroundMiddle(*edit, edit->sizeHint().height());
  }
}

}  // namespace plat::ui
