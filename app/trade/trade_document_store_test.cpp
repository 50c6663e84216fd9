// Saving trade documents: the intake and sale scenario, a new document
// stored with its first line or not at all, line edits and deletes with
// their totals, and deleting documents.
#include <gtest/gtest.h>

#include "app/shop/stock_on_hand.h"
#include "app/trade/testing/trade_store_test_support.h"
#include "engine/components/rz_table.h"

namespace app {
namespace {

TEST_F(TradeDocumentStoreTest, IntakeThenSaleScenario) {
  TradeDocumentStore intake(shop_.Database(), 4);
  TradeHeader order_header = NewHeader(4, "1", "S0001", "15/03/2567", kCashTerm);
  std::optional<DocumentTotals> first = intake.InsertDocument(
      order_header, "ORDR4", ItemLine("", "P001", 10, 40, 0, 2), "1", 0, std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->total, 373.83, 0.005);
  EXPECT_NEAR(first->tax, 26.17, 0.005);
  EXPECT_NEAR(first->sum_total, 400, 0.005);
  const std::string order = order_header.Text("INV_NO");
  EXPECT_EQ(order, "ORDR4000001");
  const TradeHeader stored_order = intake.ReadHeader(order).value();
  EXPECT_EQ(stored_order.Number("FG_OK"), 1);
  EXPECT_NEAR(stored_order.Number("TOTAL"), 373.83, 0.005);
  ASSERT_EQ(intake.ReadLines(order).size(), 1u);
  EXPECT_EQ(intake.ReadLines(order)[0].inv_no, order);

  TradeDocumentStore sale(shop_.Database(), 2);
  const PriceBreaks breaks{{1, 3, 50, 100, 500}};
  const double p001_price = PriceForQuantity(breaks, {60, 53.5, 0, 0, 0}, 3).value();
  const double p002_price = PriceForQuantity(breaks, {53.5, 0, 0, 0, 0}, 2).value();
  const std::string invoice =
      NewDocument(sale, "SALE2", "C0001", "30 \xc7.", ItemLine("", "P001", 3, p001_price, 0, 1));
  EXPECT_EQ(invoice, "SALE2000001");
  const DocumentTotals totals =
      sale.SaveLine(ItemLine(invoice, "P002", 2, p002_price, 10, 1), "1", 0);
  EXPECT_NEAR(totals.total, 240, 0.005);
  EXPECT_NEAR(totals.tax, 16.8, 0.005);
  EXPECT_NEAR(totals.sum_total, 256.8, 0.005);

  const TradeHeader stored = sale.ReadHeader(invoice).value();
  EXPECT_EQ(stored.Text("DUE_DATE"), "14/04/2567");
  EXPECT_EQ(stored.Text("P_BILL"), "067042C0001");
  EXPECT_EQ(stored.Number("FG_OK"), 0);
  EXPECT_EQ(stored.Text("INV_TYPE"), "2");
  EXPECT_NEAR(stored.Number("SUM_TOTAL"), 256.8, 0.005);

  const ItemStock p001 = StockOfItem(shop_.Database().DatabaseName(), "P001");
  EXPECT_EQ(p001.OnHand(), 7);
  EXPECT_EQ(StockOfItem(shop_.Database().DatabaseName(), "P002").OnHand(), 3);
  EXPECT_LT(RemainingStock(2, p001.OnHand(), 0, 8), 0);  // 8 more are refused
}

// A new document's header and first line are one transaction: a first line
// refused for stock, another copy's lock and a numbering refused each leave
// nothing of it; stored, it is the header with its line and their totals.
TEST_F(TradeDocumentStoreTest, ANewDocumentIsStoredWithItsFirstLineOrNotAtAll) {
  TradeDocumentStore sale(shop_.Database(), 2);
  sale.SetLockPatience({5, 20, false});
  const auto save = [&](const std::string& head5, const TradeLine& line) {
    TradeHeader header = NewHeader(2, "1", "C0001", "15/03/2567", kCashTerm);
    return sale.InsertDocument(header, head5, line, "1", 0, "000001");
  };
  const auto nothing_stored = [&] {
    EXPECT_TRUE(shop_.Column("select INV_NO from invoice where INV_NO like 'SALE2%'").empty());
    EXPECT_TRUE(shop_.Column("select AUTO from invoice1").empty());
  };
  // Another copy holding the lines alone comes first: once this copy has
  // read an item's stock, it keeps the line tables open for the next item.
  {
    rz::TRZDatabase other_copy;
    shop_.Connect(other_copy, "other_copy");
    rz::TRZTable lines;
    lines.SetDatabaseName("other_copy");
    lines.SetTableName("invoice1");
    lines.SetExclusive(true);
    lines.Open();
    EXPECT_ANY_THROW(save("SALE2", FreeTextLine(10)));
    lines.Close();
    other_copy.Close();
  }
  nothing_stored();
  EXPECT_THROW(save("SALE2", ItemLine("", "P001", 1, 60, 0, 1)), EStockShort);  // none in stock
  nothing_stored();
  shop_.Exec("INSERT INTO invoice (INV_NO) VALUES ('SALE2999999')");
  EXPECT_FALSE(save("SALE2", FreeTextLine(10)));  // serial 999999 is used up
  EXPECT_EQ(shop_.Column("select INV_NO from invoice"), std::vector<std::string>{"SALE2999999"});
  shop_.Exec("DELETE FROM invoice");
  nothing_stored();

  const std::optional<DocumentTotals> totals = save("SALE2", ItemLine("", "P002", 2, 53.5, 0, 1));
  ASSERT_TRUE(totals);
  EXPECT_NEAR(totals->sum_total, 107, 1e-9);
  EXPECT_EQ(shop_.Column("select INV_NO from invoice"), std::vector<std::string>{"SALE2000001"});
  EXPECT_EQ(shop_.Column("select INV_NO from invoice1"), std::vector<std::string>{"SALE2000001"});
  EXPECT_NEAR(sale.ReadHeader("SALE2000001")->Number("SUM_TOTAL"), 107, 1e-9);
  EXPECT_EQ(StockOfItem(shop_.Database().DatabaseName(), "P002").OnHand(), 3);
}

TEST_F(TradeDocumentStoreTest, FreeTextLineKeepsTheDocumentsVat) {
  TradeDocumentStore sale(shop_.Database(), 2);
  TradeHeader header = NewHeader(2, "1", "C0001", "15/03/2567", kCashTerm);
  const std::optional<DocumentTotals> totals =
      sale.InsertDocument(header, "SALE2", FreeTextLine(107), "1", 0, std::nullopt);
  ASSERT_TRUE(totals);
  EXPECT_NEAR(totals->total, 100, 0.005);
  EXPECT_NEAR(totals->tax, 7, 0.005);
  // The header saved afterwards keeps the mode it was created under.
  const std::string invoice = header.Text("INV_NO");
  header = sale.ReadHeader(invoice).value();
  sale.UpdateHeader(header, 0);
  EXPECT_EQ(header.Number("TAX_RATE"), 7);
  EXPECT_NEAR(sale.ReadHeader(invoice)->Number("TAX"), 7, 0.005);
  EXPECT_EQ(StockOfItem(shop_.Database().DatabaseName(), "").OnHand(), 0);
}

TEST_F(TradeDocumentStoreTest, EditAndDeleteRewriteTheTotals) {
  TradeDocumentStore sale(shop_.Database(), 1);
  const std::string invoice =
      NewDocument(sale, "SALE1", "C0001", kCashTerm, ItemLine("", "P002", 2, 53.5, 0, 1), 10);
  EXPECT_NEAR(sale.ReadHeader(invoice)->Number("SUM_TOTAL"), 97, 1e-9);
  TradeLine line = sale.ReadLines(invoice).at(0);
  line.pro_qty = 1;
  DocumentTotals totals = sale.SaveLine(line, "0", 10);
  EXPECT_NEAR(totals.sum_total, 43.5, 1e-9);
  ASSERT_EQ(sale.ReadLines(invoice).size(), 1u);
  EXPECT_EQ(sale.ReadLines(invoice)[0].auto_id, line.auto_id);
  TradeHeader header = sale.ReadHeader(invoice).value();
  sale.UpdateHeader(header, 20);  // a new document discount rewrites the totals with it
  EXPECT_NEAR(sale.ReadHeader(invoice)->Number("SUM_TOTAL"), 33.5, 1e-9);
  EXPECT_EQ(sale.ReadHeader(invoice)->Number("DISCOUNT"), 20);
  EXPECT_FALSE(sale.DeleteDocument(invoice));  // not while it has a line
  EXPECT_TRUE(sale.ReadHeader(invoice));
  totals = sale.DeleteLine(invoice, line.auto_id, 10);
  EXPECT_EQ(totals.sum_total, 0);  // nothing owed without lines
  EXPECT_EQ(sale.ReadHeader(invoice)->Number("SUM_TOTAL"), 0);
  EXPECT_EQ(sale.ReadHeader(invoice)->Number("DISCOUNT"), 10);
  EXPECT_TRUE(sale.DeleteDocument(invoice));
  EXPECT_FALSE(sale.ReadHeader(invoice));
}

// A line another copy holds for editing: the delete is refused and rolled
// back, the line and the totals stay as they were.
TEST_F(TradeDocumentStoreTest, RefusedLineDeleteChangesNothing) {
  TradeDocumentStore sale(shop_.Database(), 2);
  const std::string invoice =
      NewDocument(sale, "SALE2", "C0001", kCashTerm, ItemLine("", "P002", 2, 53.5, 0, 1));
  const int32_t line = sale.ReadLines(invoice).at(0).auto_id;
  {
    const HeldDocumentLine held(shop_);
    EXPECT_ANY_THROW(sale.DeleteLine(invoice, line, 0));
  }
  EXPECT_EQ(sale.ReadLines(invoice).size(), 1u);
  EXPECT_NEAR(sale.ReadHeader(invoice)->Number("SUM_TOTAL"), 107, 1e-9);
}

// A due date the clerk typed is kept (and groups the bill); an empty one
// is the term's from the date.
TEST_F(TradeDocumentStoreTest, HeaderSaveKeepsATypedDueDate) {
  TradeDocumentStore sale(shop_.Database(), 2);
  const std::string invoice = NewDocument(sale, "SALE2", "C0001", kCashTerm, FreeTextLine(10));
  TradeHeader header = sale.ReadHeader(invoice).value();
  EXPECT_EQ(header.Text("DUE_DATE"), "15/03/2567");
  header.Set("INV_DATE", "01/02/2567");
  header.Set("CUST_CRE", "30 \xc7.");
  header.Set("DUE_DATE", "20/01/2570");
  sale.UpdateHeader(header, 0);
  TradeHeader stored = sale.ReadHeader(invoice).value();
  EXPECT_EQ(stored.Text("DUE_DATE"), "20/01/2570");
  EXPECT_EQ(stored.Text("P_BILL"), "070012C0001");
  EXPECT_EQ(stored.Number("FG_OK"), 0);
  stored.Set("DUE_DATE", "");
  sale.UpdateHeader(stored, 0);
  EXPECT_EQ(sale.ReadHeader(invoice)->Text("DUE_DATE"), "02/03/2567");
}

// In a shop whose prices include VAT each line's tax follows its item's own
// flag, and the header holds the sums of what its lines store.
TEST_F(TradeDocumentStoreTest, EachLineTaxedByItsItemsFlag) {
  TradeDocumentStore sale(shop_.Database(), 2);
  TradeLine without_vat = ItemLine("", "P002", 2, 53.5, 0, 1);
  without_vat.v_status = "0";
  const std::string invoice = NewDocument(sale, "SALE2", "C0001", kCashTerm, without_vat);
  DocumentTotals totals = TotalsOfLines(2, sale.ReadLines(invoice), 0);
  EXPECT_NEAR(totals.total, 107, 0.005);
  EXPECT_NEAR(totals.tax, 7.49, 0.005);
  EXPECT_NEAR(totals.sum_total, 114.49, 0.005);
  const TradeLine stored_line = sale.ReadLines(invoice).at(0);
  EXPECT_NEAR(stored_line.tax, 7.49, 1e-9);
  EXPECT_NEAR(stored_line.total, 114.49, 1e-9);
  // P001 has no stock of its own: an intake brings the two pieces sold.
  TradeDocumentStore intake(shop_.Database(), 4);
  NewDocument(intake, "ORDR4", "S0001", kCashTerm, ItemLine("", "P001", 2, 40, 0, 2));
  totals = sale.SaveLine(ItemLine(invoice, "P001", 2, 53.5, 0, 1), "1", 0);  // VAT inside
  EXPECT_NEAR(totals.total, 207, 0.005);
  EXPECT_NEAR(totals.tax, 14.49, 0.005);
  EXPECT_NEAR(totals.sum_total, 221.49, 0.005);
  double tax = 0;
  double sum_total = 0;
  for (const TradeLine& line : sale.ReadLines(invoice)) {
    tax += line.tax;
    sum_total += line.total;
  }
  const TradeHeader header = sale.ReadHeader(invoice).value();
  EXPECT_DOUBLE_EQ(header.Number("TAX"), tax);
  EXPECT_DOUBLE_EQ(header.Number("SUM_TOTAL"), sum_total);
}

}  // namespace
}  // namespace app
