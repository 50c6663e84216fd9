// Quantity-break prices, line amounts, document totals, bill groups and
// the stock test, as tables of cases.

#include "app/trade/trade_arithmetic.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(PriceForQuantityTest, HighestBreakReachedGivesThePrice) {
  const ItemPrices prices{60, 53.5, 50, 45, 40};
  const PriceBreaks breaks{{1, 10, 50, 100, 500}};
  const struct {
    double quantity;
    std::optional<double> price;
  } cases[] = {{0.5, std::nullopt}, {1, 60},   {9, 60},   {10, 53.5}, {49, 53.5}, {50, 50},
               {100, 45},           {500, 40}, {9999, 40}};
  for (const auto& c : cases) {
    EXPECT_EQ(PriceForQuantity(breaks, prices, c.quantity), c.price) << c.quantity;
  }
}

TEST(PriceForQuantityTest, EmptyScaleTableMeansNoBreaks) {
  const ItemPrices prices{60, 0, 0, 0, 0};
  for (double quantity : {0.0, 1.0, 3.0, 1000.0}) {
    EXPECT_EQ(PriceForQuantity(PriceBreaks{}, prices, quantity), 60) << quantity;
  }
  // Overlapping thresholds resolve to the highest column reached.
  EXPECT_EQ(PriceForQuantity(PriceBreaks{{1, 5, 5, 0, 0}}, {60, 55, 50, 0, 0}, 5), 50);
}

// The discount shown and printed is what the totals took off.
TEST(AppliedDiscountTest, WhatTheTotalsTookOff) {
  EXPECT_NEAR(AppliedDiscount(1, SumOfLines(1, {{107, 0, 107}}, 10)), 10, 1e-9);
  EXPECT_EQ(AppliedDiscount(3, SumOfLines(3, {}, 10)), 0);  // no goods to come off
  EXPECT_EQ(AppliedDiscount(2, SumOfLines(2, {{107, 7, 107}}, 0)), 0);
}

// The header's figures are the sums of the lines' stored ones, whatever
// VAT flag each line had.
TEST(SumOfLinesTest, HeaderIsTheSumOfItsLines) {
  const LineAmounts inside{107, 7, 107};        // 2 x 53.50, VAT inside the price
  const LineAmounts on_top{107, 7.49, 114.49};  // 2 x 53.50, VAT added
  const struct {
    int32_t kind;
    std::vector<LineAmounts> lines;
    double discount;
    DocumentTotals expected;
  } cases[] = {
      {2, {on_top}, 0, {107, 0, 7.49, 114.49}},
      {2, {inside}, 0, {100, 0, 7, 107}},
      {4, {inside, on_top}, 0, {207, 0, 14.49, 221.49}},
      {2, {{107, 0, 107}}, 0, {107, 0, 0, 107}},  // a line without VAT
      {1, {{107, 0, 107}}, 10, {107, 10, 0, 97}},
      {3, {}, 10, {0, 10, 0, 0}},  // no lines owe nothing
  };
  for (const auto& c : cases) {
    const DocumentTotals totals = SumOfLines(c.kind, c.lines, c.discount);
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " lines " << c.lines.size());
    EXPECT_NEAR(totals.total, c.expected.total, 1e-9);
    EXPECT_NEAR(totals.discount, c.expected.discount, 1e-9);
    EXPECT_NEAR(totals.tax, c.expected.tax, 1e-9);
    EXPECT_NEAR(totals.sum_total, c.expected.sum_total, 1e-9);
  }
}

TEST(LineAmountsTest, TaxByKindAndVatStatus) {
  const struct {
    int32_t kind;
    const char* v_status;
    LineAmounts expected;
  } cases[] = {{1, "1", {96.3, 0, 96.3}},
               {2, "0", {96.3, 6.741, 103.041}},
               {2, "1", {96.3, 96.3 - 96.3 / 1.07, 96.3}},
               {4, "", {96.3, 0, 96.3}}};  // a free-text line
  for (const auto& c : cases) {
    const LineAmounts amounts = LineAmountsFor(c.kind, c.v_status, 2, 53.5, 10);
    EXPECT_NEAR(amounts.price, c.expected.price, 1e-9) << c.kind << c.v_status;
    EXPECT_NEAR(amounts.tax, c.expected.tax, 1e-9) << c.kind << c.v_status;
    EXPECT_NEAR(amounts.total, c.expected.total, 1e-9) << c.kind << c.v_status;
  }
}

TEST(BillGroupTest, DueYearMonthKindAndParty) {
  EXPECT_EQ(BillGroup("14/04/2567", "SALE2000001", "C0001"), "067042C0001");
  EXPECT_EQ(BillGroup("15/03/2567", "ABCD1000007", "00017"), "06703100017");
  EXPECT_EQ(MoneyStatus(kCashTerm), 1);
  EXPECT_EQ(MoneyStatus("30 \xc7."), 0);
  EXPECT_EQ(HeaderTaxRate("0"), 0);
  EXPECT_EQ(HeaderTaxRate("1"), 7);
}

TEST(RemainingStockTest, SalesTakeOutIntakesPutIn) {
  const struct {
    int32_t kind;
    double shown, previous, wanted, remaining;
  } cases[] = {{2, 7, 0, 7, 0},   {2, 7, 0, 8, -1},  {1, 2, 3, 5, 0},
               {4, -3, 0, 2, -1}, {3, -3, 0, 0, -3}, {3, 5, 4, 1, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(RemainingStock(c.kind, c.shown, c.previous, c.wanted), c.remaining);
  }
}

}  // namespace
}  // namespace app
