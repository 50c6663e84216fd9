/*
 * Recolours a widget through its palette, setting several roles at once because different kinds of
 * widget paint from different roles.
 */
#include "platform/ui/control_color.h"

#include <QPalette>
#include <QWidget>
#include <initializer_list>

namespace plat::ui {
namespace {

void SetRoles(QWidget& control, std::initializer_list<QPalette::ColorRole> roles,
              const QColor& color) {
  // Starting from the current palette keeps the other roles, so background and text colours can be
  // set in either order.
  QPalette palette = control.palette();
  for (QPalette::ColorRole role : roles) palette.setColor(role, color);
  control.setPalette(palette);
}

}  // namespace

void SetControlColor(QWidget& control, const QColor& color) {
  SetRoles(control, {QPalette::Window, QPalette::Base, QPalette::Button}, color);
  control.setAutoFillBackground(true);
}

void SetFontColor(QWidget& control, const QColor& color) {
  SetRoles(control, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, color);
}

}  // namespace plat::ui
