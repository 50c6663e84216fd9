/*
 * Turns typed dd/mm/yyyy text with a Buddhist-era year into a date. ReadDateBox passes the box's
 * text to TypedDate and, on an empty result, reports the box as blank or as holding something that
 * is not a date.
 */
#include "app/shop/date_box.h"

#include <QLineEdit>
#include <exception>

#include "app/shop/number_box.h"
#include "app/shop/text/thai_date.h"
#include "platform/ui/qt_text.h"

namespace app {

std::optional<plat::TDateTime> TypedDate(std::string_view text) {
  // The length is tested first, so that indexes 2 and 5 exist.
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
  try {
    if (!IsValidThaiDate(text)) return std::nullopt;
    const ThaiDateParts parts = ReadThaiDateParts(text);
    if (parts.day < 1) return std::nullopt;
    return plat::EncodeDate(parts.year - kBuddhistEraOffset, parts.month, parts.day);
  } catch (const std::exception&) {
    return std::nullopt;  // a part that is not a number
  }
}

std::optional<plat::TDateTime> ReadDateBox(QLineEdit& box) {
  const std::optional<plat::TDateTime> date = TypedDate(plat::ui::ToCp874(box.text()));
  if (!date) {
    // Trimmed for the message only: a date with a trailing space is still refused.
    const QString typed = box.text().trimmed();
    const QString how = QString::fromUtf8(" (พิมพ์ วัน/เดือน/ปี พ.ศ. เช่น 01/03/2569)");
    SayBoxIsWrong(box, typed.isEmpty() ? QString::fromUtf8("ยังว่างอยู่ ต้องใส่วันที่") + how
                                       : QString::fromUtf8("\"%1\" ไม่ใช่วันที่").arg(typed) + how);
  }
  return date;
}

}  // namespace app
