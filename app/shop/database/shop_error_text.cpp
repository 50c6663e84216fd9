#include "app/shop/database/shop_error_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <charconv>
#include <optional>
#include <string_view>

#include "app/shop/app_values.h"
#include "app/shop/unread_figures.h"
#include "engine/base/rz_exception.h"
#include "engine/components/engine_error.h"
#include "platform/data/database_error.h"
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
// A page read that the page's header, bitmap or checksum refutes.
constexpr int32_t kWrongPage = 20153;
constexpr int32_t kWrongRecordCount = 20140;
constexpr int32_t kChecksumFailed = 30446;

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

QString Thai(const char* utf8) { return QString::fromUtf8(utf8); }

// The way back to the last backup, as the README's section gives it.
QString RestoreBackup() {
  return Thai(
      "ให้นำข้อมูลสำรองชุดล่าสุด (แฟ้ม shelfwise-วันที่.tar.gz) "
      "กลับมาใช้ ตามหัวข้อ \"Back up and restore\" ในคู่มือ README");
}

QString Advice() { return Thai("ถ้าซ่อมไม่ได้ หรือซ่อมแล้วข้อมูลยังไม่ครบ ") + RestoreBackup(); }

// The file the engine's "Database file '<file>' does not exist" names, or
// nullopt for any other failure.
std::optional<std::string_view> MissingDatabaseFile(const std::exception& error) {
  if (dynamic_cast<const plat::EDatabaseError*>(&error) == nullptr) return std::nullopt;
  const std::string_view text = error.what();
  constexpr std::string_view kHead = "Database file '";
  constexpr std::string_view kTail = "' does not exist";
  const size_t head = text.find(kHead);
  if (head == std::string_view::npos || !text.ends_with(kTail)) return std::nullopt;
  const size_t start = head + kHead.size();
  return text.substr(start, text.size() - kTail.size() - start);
}

}  // namespace

std::string RestoreBackupAdvice() { return plat::ui::ToCp874(Advice()); }

std::string ShortFileText(const std::string& engine_text) {
  // The engine's words for it (engine/storage/disk).
  static const QRegularExpression kShort(
      R"((at least )?(\d+) bytes shorter than it should be \((at least )?(\d+) bytes\))");
  const QRegularExpressionMatch match = kShort.match(QString::fromStdString(engine_text));
  if (!match.hasMatch()) return {};
  const QLocale numbers(QLocale::English);
  const QString at_least = match.hasCaptured(1) ? Thai("อย่างน้อย") : QString();
  return plat::ui::ToCp874(Thai("แฟ้มสั้นกว่าที่ควรเป็น%1 %2 ไบต์ (ควรมี%1 %3 ไบต์)")
                               .arg(at_least)
                               .arg(numbers.toString(match.captured(2).toLongLong()))
                               .arg(numbers.toString(match.captured(4).toLongLong())));
}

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

bool IsDamagedPage(const std::exception& error) {
  const int32_t code = NativeError(error);
  return code == kWrongPage || code == kWrongRecordCount || code == kChecksumFailed;
}

bool IsUnreadFigures(const std::exception& error) {
  return dynamic_cast<const EUnreadFigures*>(&error) != nullptr || IsDamagedPage(error);
}

std::string ShopErrorText(const std::exception& error) {
  // Told once, also when a window passes it on in its own words.
  if (dynamic_cast<const EUnreadFigures*>(&error) != nullptr) return error.what();
  if (IsDamagedPage(error)) return EUnreadFigures(error).what();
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
    const std::string short_file = ShortFileText(error.what());
    return plat::ui::ToCp874(Thai("เปิดแฟ้มข้อมูลของร้านไม่ได้ แฟ้มเสียหายหรือไม่ครบ:\n%1\n")
                                 .arg(QString::fromStdString(db_file))) +
           (short_file.empty() ? "" : short_file + "\n") +
           plat::ui::ToCp874(Thai("\nให้ปิดโปรแกรมนี้ที่เครื่องอื่นทุกเครื่อง แล้วซ่อมแฟ้มที่เมนู \"รายการ\" - "
                                  "\"ตรวจซ่อมฐานข้อมูล\" (ปุ่ม \"Repair\") โปรแกรมจะเก็บแฟ้มเดิมไว้ให้\n") +
                             Advice());
  }
  if (const std::optional<std::string_view> file = MissingDatabaseFile(error)) {
    // Either the data folder is named wrongly (moved, another disk) or the
    // file itself is gone.
    return plat::ui::ToCp874(
        QString::fromUtf8(
            "ไม่พบแฟ้มข้อมูลของร้าน:\n%1\n\n"
            "ถ้าโฟลเดอร์ข้อมูลย้ายไปที่อื่น ให้เลือกโฟลเดอร์ที่ถูกต้องที่เมนู \"รายการ\" - \"เลือกฐานข้อมูล\" "
            "หรือเขียนที่อยู่ของโฟลเดอร์ลงในแฟ้ม app_path.txt ในโฟลเดอร์ที่เปิดโปรแกรม "
            "(เมื่อยังเข้าใช้งานไม่ได้) แล้วเปิดโปรแกรมใหม่\n"
            "ถ้าแฟ้มหายไป ")
            .arg(QString::fromLocal8Bit(file->data(), static_cast<qsizetype>(file->size()))) +
        RestoreBackup());
  }
  return error.what();
}

std::string SaveFailureText(const std::exception& error, const char* lock_message_utf8) {
  return IsLockFailure(error) ? plat::ui::ToCp874(QString::fromUtf8(lock_message_utf8))
                              : ShopErrorText(error);
}

}  // namespace app
