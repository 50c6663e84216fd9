// The schema script makes a database whose columns are those the windows
// read, with their keys and assigned columns.

#include "app/shop/database/shop_database.h"

#include <gtest/gtest.h>

#include "app/shop/testing/shop_database_test_support.h"
#include "platform/data/db_types.h"

namespace app {
namespace {

// Samples columns from eight tables by selecting each one by name, so a missing column fails when
// its query opens. Then it inserts rows to try the assigned column and the keys.
TEST(ShopDatabaseTest, FreshDatabaseHasTheColumnsAndKeysTheWindowsUse) {
  FreshShopDatabase shop("schema");
  struct Column {
    const char* table;
    const char* name;
    plat::TFieldType type;
    int32_t size;  // of text columns
  };
  // Size 0 marks a column that is not text and skips the width check. V_BILL's 11 characters are
  // exactly filled by a number such as 'RENT2000001'.
  const Column kColumns[] = {
      {"market", "USRNAME", plat::TFieldType::ftString, 16},
      {"market", "AC1", plat::TFieldType::ftSmallint, 0},
      {"veltosys", "OF_EMAIL", plat::TFieldType::ftString, 50},
      {"veltosys", "TYPE_VAT", plat::TFieldType::ftString, 1},
      {"veltosys", "PRN_TOP", plat::TFieldType::ftFloat, 0},
      {"rent_sys", "PREFIX1", plat::TFieldType::ftString, 4},
      {"rent_sys", "CASH_DRAWER", plat::TFieldType::ftString, 1},
      {"v_rent", "V_BILL", plat::TFieldType::ftString, 11},
      {"v_rent", "D_BORROW", plat::TFieldType::ftDate, 0},
      {"v_rent", "STK_POST", plat::TFieldType::ftFloat, 0},
      {"invoice", "FG_OK", plat::TFieldType::ftSmallint, 0},
      {"order1", "PRO_QTY", plat::TFieldType::ftFloat, 0},
      {"product", "PRO_TOTAL", plat::TFieldType::ftFloat, 0},
      {"customer_rent", "CUST_NO", plat::TFieldType::ftString, 13},
  };
  for (const Column& c : kColumns) {
    SCOPED_TRACE(std::string(c.table) + "." + c.name);
    rz::TRZQuery query;
    query.SetDatabaseName("schema");
    query.SetSQL(std::string("select ") + c.name + " from " + c.table);
    query.Open();
    // The tables are still empty: type and size come from the column's definition, so no row is
    // needed.
    plat::TField* field = query.Fields()[0];
    EXPECT_EQ(field->DataType(), c.type);
    if (c.size != 0) {
      EXPECT_EQ(field->Size(), c.size);
    }
  }

  // AUTO is assigned by the table; the keys refuse a second row.
  shop.Exec("INSERT INTO v_rent (V_BILL, QTY) VALUES ('RENT2000001', 1)");
  // The same V_BILL is accepted twice because a bill may have several rows; AUTO, left out of both
  // inserts, tells them apart as 1 and 2.
  shop.Exec("INSERT INTO v_rent (V_BILL, QTY) VALUES ('RENT2000001', 2)");
  EXPECT_EQ(shop.Column("select AUTO from v_rent order by AUTO"),
            (std::vector<std::string>{"1", "2"}));
  shop.Exec("INSERT INTO market (USRNAME, PASSWD, AC1) VALUES ('admin', '6538', 1)");
  // Repeats the USRNAME stored just above, so the insert has to throw.
  EXPECT_ANY_THROW(shop.Exec("INSERT INTO market (USRNAME) VALUES ('admin')"));
  shop.Exec("INSERT INTO invoice (INV_NO, INV_TYPE) VALUES ('SALE1000001', '1')");
  // INV_TYPE is left out, so this row matches the first in INV_NO alone and must still be refused.
  EXPECT_ANY_THROW(shop.Exec("INSERT INTO invoice (INV_NO) VALUES ('SALE1000001')"));
}

}  // namespace
}  // namespace app
