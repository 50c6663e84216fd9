#include "app/shell/repair_loss_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <iterator>
#include <vector>

#include "app/shell/new_data_folder.h"
#include "app/shop/database/shop_error_text.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

std::string Thai(const char* utf8) { return plat::ui::ToCp874(QString::fromUtf8(utf8)); }

// A part of the engine's log as it is stored (the log is read byte for byte).
std::string Bytes(const QString& part) { return part.toLatin1().toStdString(); }

// The engine's log byte for byte, for matching its English words.
QString EngineLog(const std::string& log) {
  return QString::fromLatin1(log.data(), static_cast<qsizetype>(log.size()));
}

std::string Count(const QString& digits) {
  return QLocale(QLocale::English).toString(digits.toLongLong()).toStdString();
}

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// A line for each table the log says lost records, in the log's order: of
// a table carried over, how many of how many; of one that could not be,
// all of them.
std::string LostRecords(const QString& log) {
  // The engine's words (engine/components/database_copy.cpp).
  static const QRegularExpression kLost(
      R"(Table '([^']+)'(?:: (\d+) of its (\d+) records could not be copied\.| could not be )"
      R"(copied and is missing from the repaired database\.\s*(?:Its (\d+) records are lost\.)?))");
  std::string lines;
  for (const QRegularExpressionMatch& match : kLost.globalMatch(log)) {
    lines += "\r\n- " + Thai("ตาราง ") + Bytes(match.captured(1)) + ": ";
    if (match.hasCaptured(2)) {
      lines += Thai("กู้ไม่ได้ ") + Count(match.captured(2)) + Thai(" จาก ") +
               Count(match.captured(3)) + Thai(" รายการ");
    } else {
      lines += Thai("กู้ไม่ได้ทั้งตาราง");
      if (match.hasCaptured(4)) lines += " (" + Count(match.captured(4)) + Thai(" รายการ)");
    }
  }
  return lines.empty() ? lines : "\r\n" + Thai("ข้อมูลที่กู้ไม่ได้:") + lines;
}

// What was made again so that the repaired file opens.
std::string Remade(const RemadeShopTables& remade) {
  std::string text;
  if (!remade.first_rows.empty()) {
    text += "\r\n" +
            Thai("ข้อมูลร้าน ค่าตั้ง หรือผู้ใช้ต่อไปนี้กู้ไม่ได้ จึงตั้งใหม่เป็นค่าเริ่มต้นของร้านใหม่: ") +
            Joined(remade.first_rows);
    if (std::ranges::find(remade.first_rows, "market") != remade.first_rows.end()) {
      text += "\r\n" + Thai("ผู้ใช้ที่เข้าระบบได้: ") + kFirstUserName + Thai(" รหัสผ่าน ") +
              kFirstUserPassword;
    }
  }
  // A settings or users table made again holds its first row, told above.
  std::vector<std::string> empty;
  std::ranges::copy_if(remade.tables, std::back_inserter(empty), [&remade](const std::string& name) {
    return std::ranges::find(remade.first_rows, name) == remade.first_rows.end();
  });
  if (!empty.empty()) {
    text += "\r\n" + Thai("ตารางที่กู้ไม่ได้และสร้างขึ้นใหม่ (ว่าง): ") + Joined(empty);
  }
  if (!remade.Empty()) text += "\r\n" + Thai("ให้ตรวจข้อมูลร้าน ค่าตั้ง และผู้ใช้ให้ถูกต้องก่อนใช้งาน");
  return text;
}

std::string KeptOriginal(const std::string& log) {
  static const QRegularExpression kKept(R"(The original database is kept as '([^\r\n]*)'\.)");
  const QRegularExpressionMatch match = kKept.match(EngineLog(log));
  if (!match.hasMatch()) return {};
  return "\r\n" + Thai("แฟ้มเดิมก่อนซ่อมเก็บไว้ที่:") + "\r\n" + Bytes(match.captured(1));
}

}  // namespace

std::string RepairLossText(const std::string& log, const RemadeShopTables& remade) {
  const std::string lost = LostRecords(EngineLog(log));
  // The account comes last: a text too long for the screen is shown from
  // its end.
  std::string text = Thai("รายละเอียดจากการซ่อม:") + "\r\n" + log + "\r\n" +
                     Thai("ซ่อมแฟ้มข้อมูลแล้ว แต่กู้ข้อมูลได้ไม่ครบ") + lost + Remade(remade) +
                     KeptOriginal(log) + "\r\n\r\n";
  if (!lost.empty()) {
    text += Thai("รายการที่หายไปให้เทียบกับข้อมูลสำรองชุดล่าสุด แล้วบันทึกเพิ่มให้ครบ") + "\r\n";
  }
  return text + RestoreBackupAdvice();
}

std::string RepairDoneText(const std::string& done, const std::string& log) {
  return done + KeptOriginal(log);
}

}  // namespace app
