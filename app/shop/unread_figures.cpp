/*
 * Puts a fixed Thai explanation and advice before the cause's own message, and builds the handler
 * that closes a list whose move met unreadable rows.
 */
#include "app/shop/unread_figures.h"

#include <QString>

#include "app/shop/database/shop_error_text.h"
#include "platform/data/dataset.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

std::string Text(const std::exception& cause) {
  static const std::string kText = plat::ui::ToCp874(QString::fromUtf8(
      "อ่านข้อมูลได้ไม่ครบ จึงไม่แสดงตัวเลข (ตัวเลขที่ขาดข้อมูลบางรายการจะผิด)\n"
      "กรุณาตรวจซ่อมฐานข้อมูล (เมนู \"รายการ\" - \"ตรวจซ่อมฐานข้อมูล\") แล้วเปิดหน้าต่างนี้ใหม่\n"
      "สาเหตุ: "));
  return kText + cause.what();
}

}  // namespace

EUnreadFigures::EUnreadFigures(const std::exception& cause) : plat::Exception(Text(cause)) {}

plat::ui::FailureHandler CloseOnUnreadRows(plat::TDataSet& list) {
  // The handler keeps a reference, so `list` must outlive it.
  return [&list](const std::exception& error) {
    if (IsUnreadFigures(error)) list.Close();
  };
}

}  // namespace app
