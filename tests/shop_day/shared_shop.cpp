/*
 * Builds the small shop that several program copies share, writing its rows straight into a new
 * data folder's database by SQL. ShopItems and MembersOf produce the item and member keys for
 * these rows and are exported too, so a caller can get the same keys without reading the file.
 */
#include "tests/shop_day/shared_shop.h"

#include <cstdio>

#include "app/shell/new_data_folder.h"
#include "app/shop/database/shop_database.h"
#include "platform/ui/qt_text.h"
#include "tests/shop_day/shop_file.h"

namespace shop_day {
namespace {

// Pads to at least three digits, so head "A" and number 4 give "A004". The buffer has room for any
// int.
std::string Numbered(const std::string& head, int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", number);
  return head + text;
}

// Literals are UTF-8 in the source but are stored in code page 874, so Thai text passes through
// here before it joins a statement.
std::string Cp(const char* utf8) { return plat::ui::ToCp874(QString::fromUtf8(utf8)); }

}  // namespace

std::vector<std::string> ShopItems() {
  std::vector<std::string> items;
  for (int i = 1; i <= kItems; ++i) items.push_back(Numbered("I", i));
  return items;
}

std::vector<std::string> MembersOf(const std::string& copy) {
  std::vector<std::string> members;
  for (int i = 1; i <= kMembersPerCopy; ++i) members.push_back(Numbered(copy, i));
  return members;
}

void MakeSharedShop(const std::string& folder, const std::string& schema_script,
                    const std::vector<std::string>& copies) {
  // Must come first: the database opened next lies in this folder, and the UPDATEs change only
  // rows that are already there.
  app::MakeDataFolder(folder, app::ReadSchemaScript(schema_script));
  ShopFile shop(folder + "/dat_rent.abs");
  shop.Exec("UPDATE veltosys SET TYPE_VAT = '1'");
  shop.Exec(
      "UPDATE rent_sys SET PREFIX1 = 'RENT', PREFIX2 = 'RETN', PREFIX3 = 'ORDR', "
      "PREFIX4 = 'SALE', CASH_DRAWER = '0'");
  shop.Exec("INSERT INTO grade (GRADE, OTHER_UNIT, DISC_PER) VALUES ('A', 2, 10)");
  shop.Exec(
      "INSERT INTO scale (AUTO, SCALE1, SCALE2, SCALE3, SCALE4, SCALE5) "
      "VALUES ('1', 1, 3, 50, 100, 500)");
  for (const std::string& item : ShopItems()) {
    shop.Exec(
        "INSERT INTO product (PRO_NO, PRO_NAME, PRO_TOTAL, PRO_RPRICE, EARN, RENT_D, FINE_C, "
        "PRO_BPRICE, PRO_SPRICE, PRO_SP2, PRO_SP3, PRO_SP4, PRO_SP5, PRO_UNIT, F_VAT, TAX_RATE, "
        "CUT_STOCK) VALUES ('" +
        item + "', '" + Cp("หนังสือ ") + item + "', " + std::to_string(kCopiesEach) +
        ", 20, 50, 3, 5, 40, 60, 55, 0, 0, 0, '" + Cp("เล่ม") + "', '1', 7, '1')");
  }
  for (const std::string& copy : copies) {
    // Copies A and B give eight rows, A001 to A004 and B001 to B004. The closing 'A' is the grade
    // inserted above, not the copy's letter.
    for (const std::string& member : MembersOf(copy)) {
      shop.Exec("INSERT INTO customer_rent (CUST_NO, CUST_NAME, CUST_GROUP) VALUES ('" + member +
                "', '" + Cp("สมาชิก ") + member + "', 'A')");
    }
  }
  shop.Exec(std::string("INSERT INTO customer (CUST_NO, CUST_NAME, CUST_CRE, CUST_DISC) VALUES ('") +
            kCustomer + "', '" + Cp("ลูกค้าดี") + "', '" + Cp("สด") + "', 0)");
  shop.Exec(std::string("INSERT INTO supply (CUST_NO, CUST_NAME, CUST_CRE, CUST_DISC) VALUES ('") +
            kSupplier + "', '" + Cp("ผู้ขายดี") + "', '" + Cp("สด") + "', 0)");
  shop.Exec(std::string("INSERT INTO sale (SALE_NO, SALE_NAME) VALUES ('") + kSalesPerson + "', '" +
            Cp(kSalesPersonName) + "')");
}

}  // namespace shop_day
