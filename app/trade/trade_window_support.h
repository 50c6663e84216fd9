#pragma once

// What the trade windows' source files share: the trade-document window's
// database alias and lock message, the way of showing a message written in
// UTF-8, the money format and grid column of the bill windows and their
// reading of a query's current row, and the trade-document window's reading
// of its fields and filling of its boxes.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <string>

#include "engine/sql/query.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ui/data_aware/data_grid_column.h"
#include "platform/ui/qt_text.h"

namespace app::trade {

inline constexpr char kWindowAlias[] = "d_mobile";
inline constexpr char kLockMessage[] =
    "ยังไม่สามารถบันทึกได้ตอนนี้ USER อื่น กำลัง  LOCK  ข้อมูลอยู่ รอสักครู่.  แล้วลองใหม่อีกครั้ง ... ";

inline void Say(const char* utf8) {
  plat::ShowInformation(plat::ui::ToCp874(QString::fromUtf8(utf8)));
}

inline constexpr char kMoneyFormat[] = "###,###,##0.00";

// A grid column whose caption is written in UTF-8.
inline plat::ui::DataGridColumn Column(const char* field, const char* caption, int width,
                                       const char* format = "") {
  return plat::ui::DataGridColumn(field, QString::fromUtf8(caption), width, format);
}

// The current row's `column`, empty where the query is closed or has no rows.
inline std::string Text(rz::TRZQuery& query, const char* column) {
  return query.Active() && !query.IsEmpty() ? query.FieldByName(column)->AsString() : std::string();
}

// The trade-document window's reading of a field of the current row.
inline std::string Field(rz::TRZQuery& query, const char* name) {
  return query.FieldByName(name)->AsString();
}
inline double FloatField(rz::TRZQuery& query, const char* name) {
  plat::TField* field = query.FieldByName(name);
  return field->IsNull() ? 0 : field->AsFloat();
}

// An edit box, label or combo box of the trade-document window given a code
// page 874 text.
inline void SetText(QWidget* box, const std::string& cp874) {
  if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->setText(plat::ui::ToQString(cp874));
  if (auto* label = qobject_cast<QLabel*>(box)) label->setText(plat::ui::ToQString(cp874));
  if (auto* combo = qobject_cast<QComboBox*>(box))
    combo->setCurrentText(plat::ui::ToQString(cp874));
}

}  // namespace app::trade
