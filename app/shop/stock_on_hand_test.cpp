// Stock on hand against a table of lines whose figures are counted by hand.

#include "app/shop/stock_on_hand.h"

#include <gtest/gtest.h>

#include "app/shop/testing/shop_database_test_support.h"

namespace app {
namespace {

TEST(StockOnHandTest, CountsEnteredIntakeSoldAndOutLinesOnly) {
  FreshShopDatabase shop("stock");
  shop.Exec(
      "INSERT INTO product (PRO_NO, PRO_TOTAL) VALUES ('A', 10);"
      "INSERT INTO product (PRO_NO, PRO_TOTAL) VALUES ('B', 3);"
      "INSERT INTO product (PRO_NO, PRO_TOTAL) VALUES ('SOLDOUT', 2);"
      // A: two intake lines (5 + 3), a line of no stock posting, another item's line.
      "INSERT INTO order1 (INV_NO, PRO_NO, PRO_QTY, STK_POST) VALUES ('BUY 3000001', 'A', 5, 2);"
      "INSERT INTO order1 (INV_NO, PRO_NO, PRO_QTY, STK_POST) VALUES ('BUY 3000001', 'A', 3, 2);"
      "INSERT INTO order1 (INV_NO, PRO_NO, PRO_QTY, STK_POST) VALUES ('BUY 3000001', 'A', 50, 0);"
      "INSERT INTO order1 (INV_NO, PRO_NO, PRO_QTY, STK_POST) VALUES ('BUY 3000001', 'A2', 7, 2);"
      // A: one sale line of 4; an intake-coded line in the sale table does not count.
      "INSERT INTO invoice1 (INV_NO, PRO_NO, PRO_QTY, STK_POST) VALUES ('SALE1000001', 'A', 4, 1);"
      "INSERT INTO invoice1 (INV_NO, PRO_NO, PRO_QTY, STK_POST) VALUES ('SALE1000001', 'A', 9, 2);"
      // A: 2 out on rent, 1 returned.
      "INSERT INTO v_rent (V_BILL, V_CODE, QTY, STK_POST, F_END) VALUES ('RENT2000001', 'A', 2, 1, "
      "'1');"
      "INSERT INTO v_rent (V_BILL, V_CODE, QTY, STK_POST, F_END) VALUES ('RENT2000001', 'A', 1, 0, "
      "'2');"
      // SOLDOUT: 2 entered + 1 taken in - 3 sold, nothing out.
      "INSERT INTO order1 (INV_NO, PRO_NO, PRO_QTY, STK_POST) VALUES ('BUY 3000002', 'SOLDOUT', 1, "
      "2);"
      "INSERT INTO invoice1 (INV_NO, PRO_NO, PRO_QTY, STK_POST) VALUES ('SALE1000002', 'SOLDOUT', "
      "3, 1);");

  struct Case {
    const char* pro_no;
    double pro_total, intake, sold, out, before_rental, on_hand;
  };
  const Case kCases[] = {
      {"A", 10, 8, 4, 2, 14, 12},
      {"B", 3, 0, 0, 0, 3, 3},  // no documents, no rentals: what was entered
      {"SOLDOUT", 2, 1, 3, 0, 0, 0},
      {"UNKNOWN", 0, 0, 0, 0, 0, 0},
  };
  StockSums sums;
  sums.Read("stock");
  // One item at a time, the list's way: one statement reopened per item.
  StockSums item_by_item;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pro_no);
    item_by_item.ReadItem("stock", c.pro_no);
    const ItemStock read_item = item_by_item.Of(c.pro_no, c.pro_total);
    EXPECT_EQ(read_item.intake, c.intake);
    EXPECT_EQ(read_item.sold, c.sold);
    EXPECT_EQ(read_item.out, c.out);
    // The sums of all items at once give the same figures.
    const ItemStock all_at_once = sums.Of(c.pro_no, c.pro_total);
    EXPECT_EQ(all_at_once.BeforeRental(), c.before_rental);
    EXPECT_EQ(all_at_once.OnHand(), c.on_hand);
    const ItemStock stock = StockOfItem("stock", c.pro_no);
    EXPECT_EQ(stock.pro_total, c.pro_total);
    EXPECT_EQ(stock.intake, c.intake);
    EXPECT_EQ(stock.sold, c.sold);
    EXPECT_EQ(stock.out, c.out);
    EXPECT_EQ(stock.BeforeRental(), c.before_rental);
    EXPECT_EQ(stock.OnHand(), c.on_hand);
  }
  // Sold out on the trade side: nothing to rent although no copy is out.
  EXPECT_FALSE(StockOfItem("stock", "SOLDOUT").Covers(1));
  EXPECT_TRUE(StockOfItem("stock", "A").Covers(12));
  EXPECT_FALSE(StockOfItem("stock", "A").Covers(13));

  // The sums of all items match a code without regard to letter case.
  EXPECT_EQ(sums.Of("soldout", 2).sold, 3);

  // Returning the line out raises the figure at once.
  shop.Exec("UPDATE v_rent SET STK_POST = 0, F_END = '2' WHERE V_CODE = 'A' AND STK_POST = 1");
  EXPECT_EQ(StockOfItem("stock", "A").OnHand(), 14);
}

}  // namespace
}  // namespace app
