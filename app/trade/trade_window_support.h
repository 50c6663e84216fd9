#pragma once

// What the trade-document window's source files share: its database alias,
// its lock message and its way of showing a message written in UTF-8.

#include <QString>

#include "platform/dialogs/dialogs.h"
#include "platform/ui/qt_text.h"

namespace app::trade {

inline constexpr char kWindowAlias[] = "d_mobile";
inline constexpr char kLockMessage[] =
    "ยังไม่สามารถบันทึกได้ตอนนี้ USER อื่น กำลัง  LOCK  ข้อมูลอยู่ รอสักครู่.  แล้วลองใหม่อีกครั้ง ... ";

inline void Say(const char* utf8) {
  plat::ShowInformation(plat::ui::ToCp874(QString::fromUtf8(utf8)));
}

}  // namespace app::trade
