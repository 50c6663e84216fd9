#pragma once

// The rental tests' shop: a VAT shop (heads RENT and RETN) with grade A
// (quota 2, 10 %), members M0001 and M0002 of that grade, and the items
// B001 (20 baht, deposit 50, 3 days, fine 5, 3 copies) and B002 (15 baht,
// no deposit, 7 days, fine 2, 1 copy); the settings preview slips on short
// paper and open a drawer on COM2. Not part of the library.

#include <QString>
#include <string>

#include "app/shop/testing/shop_window_test_support.h"
#include "platform/rtl/date_time.h"

namespace app {

inline void FillRentalShop(FreshShopDatabase& shop, const std::string& type_vat) {
  auto cp = [](const char* utf8) { return plat::ui::ToCp874(QString::fromUtf8(utf8)); };
  shop.Exec(
      "insert into veltosys (OF_NO, OF_NAME, OF_ADD1, OF_ADD2, OF_ZIP, OF_TEL, OF_TAXID, "
      "TYPE_VAT) values ('00001', '" +
      cp("ร้านหนังสือใบไม้") + "', '" + cp("12 ถนนสุขุมวิท") + "', '" + cp("กรุงเทพฯ") +
      "', '10110', '02-123-4567', "
      "'1234567890123', '" +
      type_vat + "')");
  shop.Exec(
      "insert into rent_sys (OF_NO, PREFIX1, PREFIX2, BUSINESS, VIEW1, LINE1, LINE2, LINE3, "
      "LINE4, CASH_DRAWER, COM_PORT, HEAD1, HEAD2, FOOT1, FOOT2) values ('00001', 'RENT', "
      "'RETN', '1', '0', '1', '0', '0', '0', '1', '2', '" +
      cp("ใบเช่าหนังสือ") + "', '" + cp("ใบคืนหนังสือ") + "', '" + cp("กรุณาคืนตามกำหนด ขอบคุณค่ะ") + "', '" +
      cp("ขอบคุณที่ใช้บริการ") + "')");
  shop.Exec("insert into grade (GRADE, OTHER_UNIT, DISC_PER) values ('A', 2, 10)");
  for (const char* member : {"M0001", "M0002"}) {
    shop.Exec(std::string("insert into customer_rent (CUST_NO, CUST_NAME, CUST_ADD1, CUST_ZIP, "
                          "CUST_FAX, CUST_GROUP) values ('") +
              member + "', '" + cp("สมชาย ใจดี") + "', '" + cp("99 ซอยงามวงศ์วาน") +
              "', '11000', '02-999-9999', 'A')");
  }
  shop.Exec(
      "insert into product (PRO_NO, PRO_NAME, PRO_RPRICE, EARN, RENT_D, FINE_C, PRO_TOTAL) "
      "values ('B001', '" +
      cp("แฮร์รี่ พอตเตอร์ เล่ม ๑") + "', 20, 50, 3, 5, 3)");
  shop.Exec(
      "insert into product (PRO_NO, PRO_NAME, PRO_RPRICE, EARN, RENT_D, FINE_C, PRO_TOTAL) "
      "values ('B002', '" +
      cp("การ์ตูนขายหัวเราะ") + "', 15, 0, 7, 2, 1)");
}

// dd/mm/yyyy of the Buddhist era as a date.
inline plat::TDateTime ThaiDay(int day, int month, int be_year) {
  return plat::EncodeDate(be_year - 543, month, day);
}

}  // namespace app
