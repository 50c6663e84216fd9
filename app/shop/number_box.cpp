/*
 * Checks what was typed in an entry box and tells the user why it is refused. The money and
 * whole-number checks run the plain number check first and read the value again from the same
 * trimmed text only once it passes, so an empty or unreadable box gets one message and never
 * reaches the range tests.
 */
#include "app/shop/number_box.h"

#include <QLineEdit>
#include <QLocale>
#include <cmath>

#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/ui/box_caption.h"
#include "platform/ui/qt_text.h"

namespace app {

void SayBoxIsWrong(QLineEdit& box, const QString& why) {
  // Both texts go in through one arg call, so a "%1" typed by the user and quoted in `why` is not
  // taken for a placeholder.
  plat::ShowInformation(plat::ui::ToCp874(
      QString::fromUtf8("ข้อมูลช่อง \"%1\" ไม่ถูกต้อง: %2").arg(plat::ui::CaptionOf(box), why)));
  box.setFocus();
  box.selectAll();
}

bool CheckNumberBox(QLineEdit& box, bool empty_allowed) {
  const QString text = box.text().trimmed();
  double value = 0;
  if (text.isEmpty() ? empty_allowed : plat::TryStrToFloat(plat::ui::ToCp874(text), value)) {
    return true;
  }
  QString why;
  if (text.isEmpty()) {
    why = QString::fromUtf8("ยังว่างอยู่ ต้องใส่ตัวเลข");
  } else {
    why = QString::fromUtf8("\"%1\" ไม่ใช่ตัวเลข").arg(text);
    if (text.contains(QLatin1Char(','))) {
      why += QString::fromUtf8(" (พิมพ์ตัวเลขโดยไม่มีเครื่องหมายจุลภาค เช่น %1)")
                 .arg(QString(text).remove(QLatin1Char(',')));
    }
  }
  SayBoxIsWrong(box, why);
  return false;
}

bool CheckMoneyBox(QLineEdit& box) {
  if (!CheckNumberBox(box)) return false;
  const double value = plat::StrToFloat(plat::ui::ToCp874(box.text().trimmed()));
  if (value < 0) {
    SayBoxIsWrong(box, QString::fromUtf8("ต้องไม่ติดลบ"));
    return false;
  }
  // Negated so that a NaN, which fails every comparison, would be refused too.
  if (!(value <= kMaxMoney)) {
    SayBoxIsWrong(box, QString::fromUtf8("ต้องไม่เกิน 999,999.99 บาท"));
    return false;
  }
  return true;
}

bool CheckWholeNumberBox(QLineEdit& box, int low, int high) {
  if (!CheckNumberBox(box)) return false;
  const double value = plat::StrToFloat(plat::ui::ToCp874(box.text().trimmed()));
  // With 1 to 5 allowed, 3 and 3.0 pass; 2.5 fails because its floor is 2.
  if (value >= low && value <= high && value == std::floor(value)) return true;
  const QLocale numbers(QLocale::English);
  QString why;
  if (low == high) {
    why = QString::fromUtf8("ต้องเป็น %1").arg(numbers.toString(low));
  } else if (high == low + 1) {
    why = QString::fromUtf8("ต้องเป็น %1 หรือ %2").arg(numbers.toString(low), numbers.toString(high));
  } else {
    why = QString::fromUtf8("ต้องเป็นเลขจำนวนเต็ม ตั้งแต่ %1 ถึง %2")
              .arg(numbers.toString(low), numbers.toString(high));
  }
  SayBoxIsWrong(box, why);
  return false;
}

}  // namespace app
