#pragma once

// The trade store's test fixture: a fresh shop with the trade scenario's
// rows, lines of an item or of free text, and a new document stored with its
// first line.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/shop/testing/shop_database_test_support.h"
#include "app/trade/testing/trade_document_test_support.h"
#include "app/trade/trade_document_store.h"
#include "platform/dialogs/headless_dialogs.h"

namespace app {

inline TradeLine ItemLine(const std::string& inv_no, const std::string& pro_no, double qty, double price,
                   double discount, double stk_post) {
  TradeLine line;
  line.inv_no = inv_no;
  line.pro_no = pro_no;
  line.pro_name = pro_no;
  line.pro_qty = qty;
  line.unit_price = price;
  line.discount = discount;
  line.v_status = "1";
  line.stk_post = stk_post;
  return line;
}

// A line without an item: it moves no stock.
inline TradeLine FreeTextLine(double price) {
  TradeLine line = ItemLine("", "", 1, price, 0, 0);
  line.v_status.clear();
  return line;
}

class TradeDocumentStoreTest : public ::testing::Test {
 protected:
  TradeDocumentStoreTest() { AddScenarioRows(shop_); }

  // A new document for `party` numbered under head5 and stored with its
  // first line.
  std::string NewDocument(TradeDocumentStore& store, const std::string& head5,
                          const std::string& party, const std::string& term,
                          const TradeLine& first_line, double discount = 0) {
    TradeHeader header = NewHeader(store.Kind(), "1", party, "15/03/2567", term);
    EXPECT_TRUE(store.InsertDocument(header, head5, first_line, "1", discount, std::nullopt));
    return header.Text("INV_NO");
  }

  plat::HeadlessDialogs dialogs_;
  FreshShopDatabase shop_{"trade_store"};
};

}  // namespace app
