#include "app/shop/database/shop_error_text.h"

#include <QString>
#include <charconv>
#include <string_view>

#include "app/shop/app_values.h"
#include "engine/base/rz_exception.h"
#include "engine/components/engine_error.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

// Every connection slot of the file is taken (or a copy holds the file for
// itself alone).
constexpr int32_t kNoFreeSlot = 20094;
// The file is not a database the engine can open: its header cannot be
// read (a file cut inside it), its sizes do not fit (a file cut short) or
// its signature is wrong.
constexpr int32_t kUnreadableHeader = 10464;
constexpr int32_t kInvalidFormat = 20237;
constexpr int32_t kInvalidSignature = 10470;
// A cursor write's results for a record or table lock not had.
constexpr int32_t kRecordLocked = -12;
constexpr int32_t kTableLocked = -13;

// The engine's code of the failure; 0 for a failure of another kind.
int32_t NativeError(const std::exception& error) {
  if (const auto* engine = dynamic_cast<const rz::ERZException*>(&error)) {
    return engine->NativeError();
  }
  // A dataset passes the engine's failure on in a message of its own,
  // ending with the code.
  const std::string_view text = error.what();
  constexpr std::string_view kCode = "Native error: ";
  const size_t at = text.rfind(kCode);
  if (at == std::string_view::npos) return 0;
  const std::string_view digits = text.substr(at + kCode.size());
  int32_t code = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  return failure == std::errc() && end == digits.data() + digits.size() ? code : 0;
}

}  // namespace

bool IsLockFailure(const std::exception& error) {
  if (const auto* result = dynamic_cast<const rz::ERZEngineError*>(&error)) {
    return result->ErrorCode() == kRecordLocked || result->ErrorCode() == kTableLocked;
  }
  // The engine says so in its message, whichever step waited.
  const std::string_view text = error.what();
  return text.find("Table is locked") != std::string_view::npos ||
         text.find("Database is locked") != std::string_view::npos ||
         text.find("Record is locked") != std::string_view::npos;
}

std::string ShopErrorText(const std::exception& error) {
  if (IsLockFailure(error)) {
    return plat::ui::ToCp874(QString::fromUtf8(
        "เครื่องอื่นกำลังใช้ข้อมูลนี้อยู่ ยังทำรายการนี้ไม่ได้ตอนนี้ กรุณารอสักครู่ แล้วลองใหม่อีกครั้ง"));
  }
  const int32_t code = NativeError(error);
  if (code == kNoFreeSlot) {
    return plat::ui::ToCp874(QString::fromUtf8(
        "ไม่สามารถติดต่อฐานข้อมูลได้ตอนนี้ มีหน้าต่างหรือโปรแกรมเปิดใช้ฐานข้อมูลนี้อยู่ครบจำนวนแล้ว "
        "กรุณาปิดหน้าต่างที่ไม่ใช้ แล้วลองใหม่อีกครั้ง"));
  }
  if (code == kUnreadableHeader || code == kInvalidFormat || code == kInvalidSignature) {
    // The clerk's two ways back: the repair, which carries over what the
    // file still holds, and the last backup, for what it no longer holds.
    return plat::ui::ToCp874(
        QString::fromUtf8(
            "เปิดแฟ้มข้อมูลของร้านไม่ได้ แฟ้มเสียหายหรือไม่ครบ:\n%1\n\n"
            "ให้ปิดโปรแกรมนี้ที่เครื่องอื่นทุกเครื่อง แล้วซ่อมแฟ้มที่เมนู \"รายการ\" - \"ตรวจซ่อมฐานข้อมูล\" "
            "(ปุ่ม \"Repair\") โปรแกรมจะเก็บแฟ้มเดิมไว้ให้\n"
            "ถ้าซ่อมไม่ได้ หรือซ่อมแล้วข้อมูลยังไม่ครบ ให้นำข้อมูลสำรองชุดล่าสุด (แฟ้ม shelfwise-วันที่.tar.gz) "
            "กลับมาใช้ ตามหัวข้อ \"Back up and restore\" ในคู่มือ README")
            .arg(QString::fromStdString(db_file)));
  }
  return error.what();
}

std::string SaveFailureText(const std::exception& error, const char* lock_message_utf8) {
  return IsLockFailure(error) ? plat::ui::ToCp874(QString::fromUtf8(lock_message_utf8))
                              : ShopErrorText(error);
}

}  // namespace app
