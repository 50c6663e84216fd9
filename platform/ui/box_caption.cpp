/*
 * Finds a box's caption by comparing the geometry of its sibling labels, falling back to the
 * parent group's title.
 */
#include "platform/ui/box_caption.h"

#include <QGroupBox>
#include <QLabel>

namespace plat::ui {
namespace {

QString Clean(QString text) {
  text.remove(QLatin1Char('&'));
  // Trimmed again at the end, since chopping colons can bare a blank: "Na&me :" becomes "Name :",
  // "Name " and then "Name".
  text = text.trimmed();
  while (text.endsWith(QLatin1Char(':'))) text.chop(1);
  return text.trimmed();
}

}  // namespace

QString CaptionOf(const QWidget& box) {
  const QWidget* parent = box.parentWidget();
  if (parent == nullptr) return {};
  const QRect place = box.geometry();
  const QLabel* nearest = nullptr;
  for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    const QRect at = label->geometry();
    // Any vertical overlap counts as the same line, so label and box may differ in height.
    const bool same_line = at.top() < place.bottom() && at.bottom() > place.top();
    if (label->isHidden() || !same_line || at.left() >= place.left() || label->text().isEmpty()) {
      continue;
    }
    if (nearest == nullptr || at.right() > nearest->geometry().right()) nearest = label;
  }
  if (nearest != nullptr) return Clean(nearest->text());
  if (const auto* group = qobject_cast<const QGroupBox*>(parent)) return Clean(group->title());
  return {};
}

}  // namespace plat::ui
