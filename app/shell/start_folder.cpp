/*
 * Stops work that needs the shop's data folder, with an exception in Thai, when that folder is not
 * known. One check looks for the file itself, the other for an empty db_file; both end in
 * ThrowMissing, so their messages differ only in the folder named.
 */
#include "app/shell/start_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "app/shop/app_values.h"
#include "app/shop/data_folder.h"
#include "platform/os/file.h"
#include "platform/rtl/exception.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

[[noreturn]] void ThrowMissing(const QString& folder) {
  throw plat::Exception(plat::ui::ToCp874(
      QString::fromUtf8(
          "ไม่พบแฟ้ม app_path.txt ในโฟลเดอร์ที่เปิดโปรแกรม:\n%1\n\n"
          "แฟ้มนี้บอกโปรแกรมว่าข้อมูลของร้านอยู่ที่โฟลเดอร์ใด จึงยังเปิดข้อมูลของร้านไม่ได้ "
          "ให้ปิดโปรแกรม แล้วเปิดโปรแกรมใหม่ในโฟลเดอร์ข้อมูลของร้าน (โฟลเดอร์ที่มีแฟ้ม app_path.txt "
          "และ dat_rent.abs) หรือเขียนที่อยู่ของโฟลเดอร์ข้อมูลลงในแฟ้ม app_path.txt "
          "ในโฟลเดอร์ข้างบน แล้วเปิดโปรแกรมใหม่")
          .arg(QDir::toNativeSeparators(folder))));
}

}  // namespace

void RequireAppPathFile(const std::string& app_path_file) {
  if (plat::RegularFileExists(app_path_file)) return;
  // The message names a folder, so the file name is dropped and a relative path is resolved
  // against the current directory.
  ThrowMissing(QFileInfo(QString::fromLocal8Bit(app_path_file)).absolutePath());
}

void RequireKnownDataFolder() {
  if (db_file.empty()) ThrowMissing(QDir::currentPath());
}

}  // namespace app
