/*
 * Checks the rental arithmetic on literal numbers, without a database, and the mapping from a slip
 * setting to a layout number. Case tables run VAT amounts and settlements through one loop each,
 * while discount, lateness and fine are single calls.
 */
#include "app/counter/rental_money.h"

#include <gtest/gtest.h>

#include "app/counter/rental_slip.h"

namespace app {
namespace {

TEST(RentalMoneyTest, LineAmountsByShopAndPriceKind) {
  struct Case {
    double price, quantity;
    bool includes_vat;
    const char* type_vat;
    double total, tax;
  };
  const Case cases[] = {
      {18, 1, true, "1", 18, 18 - 18 / 1.07},  // VAT inside the price
      {18, 2, false, "1", 38.52, 2.52},        // VAT on top
      {18, 1, true, "0", 18, 0},               // shop without VAT
      {18, 1, true, "", 0, 0},                 // unsettled setting stores nothing
  };
  for (const Case& c : cases) {
    // The rate is 7 per cent throughout, so 18 x 2 with VAT on top is 36 + 2.52 = 38.52.
    const LineAmounts amounts = AmountsOf(c.price, c.quantity, 7, c.includes_vat, c.type_vat);
    // A tolerance is needed because 18 / 1.07 has no exact binary value.
    EXPECT_NEAR(amounts.total, c.total, 1e-9) << c.type_vat;
    EXPECT_NEAR(amounts.tax, c.tax, 1e-9) << c.type_vat;
    EXPECT_NEAR(amounts.grand_total, c.total - c.tax, 1e-9);
  }
}

TEST(RentalMoneyTest, DiscountDaysLateFineAndSettlement) {
  EXPECT_DOUBLE_EQ(DiscountedPrice(20, 10), 18);
  EXPECT_DOUBLE_EQ(DiscountedPrice(20, 0), 20);
  EXPECT_DOUBLE_EQ(DaysLate(100, 99), 1);
  EXPECT_DOUBLE_EQ(DaysLate(99, 99), 0);
  // An early return counts as 0 days, not -2, so no negative fine can follow.
  EXPECT_DOUBLE_EQ(DaysLate(97, 99), 0);
  EXPECT_DOUBLE_EQ(FineOf(2, 5, 1, 0), 10);
  EXPECT_DOUBLE_EQ(FineOf(0, 5, 1, 7), 7);  // on time: the stored fine
  struct Case {
    double deposits, fines, refund, payment;
  };
  for (const Case& c :
       {Case{50, 0, 50, 0}, Case{50, 80, 0, 30}, Case{50, 20, 30, 0}, Case{50, 50, 0, 0}}) {
    const Settlement settlement = SettlementOf(c.deposits, c.fines);
    EXPECT_DOUBLE_EQ(settlement.refund, c.refund);
    EXPECT_DOUBLE_EQ(settlement.payment, c.payment);
  }
}

TEST(RentalMoneyTest, LayoutChosenBySetting) {
  EXPECT_EQ(SlipLayoutFor(true, "0"), 1);
  EXPECT_EQ(SlipLayoutFor(true, "1"), 3);
  EXPECT_EQ(SlipLayoutFor(true, "2"), 5);
  EXPECT_EQ(SlipLayoutFor(true, "3"), 7);
  EXPECT_EQ(SlipLayoutFor(false, "0"), 2);
  EXPECT_EQ(SlipLayoutFor(false, "3"), 8);
  EXPECT_EQ(SlipLayoutFor(false, "4"), 0);
  // An empty setting must give 0 without its first character being read.
  EXPECT_EQ(SlipLayoutFor(true, ""), 0);
}

}  // namespace
}  // namespace app
