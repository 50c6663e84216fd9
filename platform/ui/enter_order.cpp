/*
 * Watches a list of fields through one event filter and turns Enter into a step along that list.
 * The constructor stores the widgets that really receive the keys, so the filter can find the
 * sender by comparing pointers.
 */
#include "platform/ui/enter_order.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

namespace plat::ui {

EnterOrder::EnterOrder(QWidget& window, std::vector<QWidget*> fields) : QObject(&window) {
  for (QWidget* field : fields) {
    // A compound control (a date picker) takes its keys in its inner edit.
    while (field->focusProxy() != nullptr) field = field->focusProxy();
    // Kept as a QPointer, which turns null if the field is destroyed; the walk below then passes
    // over it.
    fields_.emplace_back(field);
    field->installEventFilter(this);
  }
}

bool EnterOrder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  auto current = std::find(fields_.begin(), fields_.end(), watched);
  if (current == fields_.end()) return false;
  if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
    button->click();
    return true;
  }
  // The walk does not wrap round: when no later field qualifies, the focus stays and the key is
  // still consumed.
  for (auto next = current + 1; next != fields_.end(); ++next) {
    if (*next && (*next)->isEnabled() && (*next)->isVisible()) {
      (*next)->setFocus(Qt::TabFocusReason);
      break;
    }
  }
  return true;
}

}  // namespace plat::ui
