#include "app/shop/database/shop_error_text.h"

#include <QString>

#include "engine/base/rz_exception.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

// Every connection slot of the file is taken (or a copy holds the file for
// itself alone).
constexpr int32_t kNoFreeSlot = 20094;

bool IsEngineError(const std::exception& error, int32_t code) {
  if (const auto* engine = dynamic_cast<const rz::ERZException*>(&error)) {
    return engine->NativeError() == code;
  }
  // A dataset passes the engine's failure on in a message of its own.
  return std::string(error.what()).ends_with("Native error: " + std::to_string(code));
}

}  // namespace

std::string ShopErrorText(const std::exception& error) {
  if (IsEngineError(error, kNoFreeSlot)) {
    return plat::ui::ToCp874(QString::fromUtf8(
        "ไม่สามารถติดต่อฐานข้อมูลได้ตอนนี้ มีหน้าต่างหรือโปรแกรมเปิดใช้ฐานข้อมูลนี้อยู่ครบจำนวนแล้ว "
        "กรุณาปิดหน้าต่างที่ไม่ใช้ แล้วลองใหม่อีกครั้ง"));
  }
  return error.what();
}

}  // namespace app
