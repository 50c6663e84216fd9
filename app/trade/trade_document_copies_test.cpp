// Two copies of the program saving trade documents at once: numbering at
// once, taking the last piece, and a save meeting another copy's lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/shop/database/lock_wait_sign.h"
#include "app/shop/stock_on_hand.h"
#include "app/shop/testing/child_process_test_support.h"
#include "app/trade/testing/trade_store_test_support.h"
#include "platform/rtl/exception.h"
#include "platform/ui/test_driver.h"

namespace app {
namespace {


// Saves `count` sale documents, each with a line, through a connection of
// its own, as a second copy of the program would; the exit code tells
// whether all got numbers.
int SaveInChild(const FreshShopDatabase& shop, int count) {
  alarm(120);  // a hung child ends itself
  plat::HeadlessDialogs dialogs;
  rz::TRZDatabase database;
  shop.Connect(database, "copy");
  TradeDocumentStore store(database, 2);
  int saved = 0;
  for (int i = 0; i < count; ++i) {
    TradeHeader header = NewHeader(2, "1", "C0001", "15/03/2567", kCashTerm);
    if (store.InsertDocument(header, "SALE2", FreeTextLine(10), "1", 0, std::nullopt)) ++saved;
  }
  database.Close();
  return saved == count ? 0 : 1;
}

TEST_F(TradeDocumentStoreTest, TwoCopiesSavingAtOnceGetDistinctNumbers) {
  constexpr int kDocumentsEach = 40;
  TradeDocumentStore sale(shop_.Database(), 2);
  NewDocument(sale, "SALE2", "C0001", kCashTerm, FreeTextLine(10));
  shop_.Database().Close();  // the children must not inherit an open file
  std::vector<pid_t> children(2);
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(SaveInChild(shop_, kDocumentsEach));
  }
  EXPECT_EQ(WaitForChildren(children, std::chrono::seconds(150)), "");
  const std::vector<std::string> numbers = shop_.Column("select INV_NO from invoice");
  const std::set<std::string> distinct(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers.size(), 1u + 2 * kDocumentsEach);
  EXPECT_EQ(distinct.size(), numbers.size());
  EXPECT_EQ(*distinct.rbegin(), "SALE2000081");
  // Each with its own line.
  const std::vector<std::string> lines = shop_.Column("select INV_NO from invoice1");
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), distinct);
  EXPECT_EQ(lines.size(), numbers.size());
}

// Saves a line as one copy's line panel does: its stock shown first, then,
// at the agreed moment (once the other copy has read it too), "ตกลง". The
// exit code: 0 saved, 3 refused for stock, 1 anything else.
int SaveLineInChild(const FreshShopDatabase& shop, int32_t kind, const TradeLine& line,
                    std::chrono::steady_clock::time_point moment) {
  alarm(120);  // a hung child ends itself
  plat::HeadlessDialogs dialogs;
  rz::TRZDatabase database;
  shop.Connect(database, "copy");
  TradeDocumentStore store(database, kind);
  StockOfItem("copy", line.pro_no);
  std::this_thread::sleep_until(moment);
  int outcome = 1;
  try {
    store.SaveLine(line, "1", 0);
    outcome = 0;
  } catch (const EStockShort&) {
    outcome = 3;
  } catch (const std::exception&) {
  }
  database.Close();
  return outcome;
}

TEST_F(TradeDocumentStoreTest, TwoCopiesTakingTheLastPieceExactlyOneGetsIt) {
  TradeDocumentStore sale(shop_.Database(), 2);
  TradeDocumentStore intake(shop_.Database(), 4);
  const std::string invoice = NewDocument(sale, "SALE2", "C0001", kCashTerm, FreeTextLine(10));
  // P001 has no stock of its own: the intake line brings the one piece.
  const std::string order =
      NewDocument(intake, "ORDR4", "S0001", kCashTerm, ItemLine("", "P001", 1, 40, 0, 2));
  TradeLine correction = intake.ReadLines(order).front();
  correction.pro_qty = 0;
  const TradeLine sold = ItemLine(invoice, "P001", 1, 60, 0, 1);
  struct Case {
    const char* name;
    int32_t kinds[2];
    TradeLine lines[2];
  };
  const Case cases[] = {{"two sales", {2, 2}, {sold, sold}},
                        {"a sale and the intake corrected down", {2, 4}, {sold, correction}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shop_.Exec("delete from invoice1");
    ASSERT_EQ(StockOfItem(shop_.Database().DatabaseName(), "P001").OnHand(), 1);
    shop_.Database().Close();  // the children must not inherit an open file
    const auto moment = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      children[i] = fork();
      ASSERT_GE(children[i], 0);
      if (children[i] == 0) _exit(SaveLineInChild(shop_, c.kinds[i], c.lines[i], moment));
    }
    int saved = 0, short_of_stock = 0;
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      saved += WEXITSTATUS(status) == 0;
      short_of_stock += WEXITSTATUS(status) == 3;
    }
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(short_of_stock, 1);
    EXPECT_EQ(StockOfItem(shop_.Database().DatabaseName(), "P001").OnHand(), 0);
  }
}

// Another copy of the program in the middle of a save of its own: a sale
// line written in a transaction not yet committed, until the file `release`
// appears.
void HoldLinesInChild(const FreshShopDatabase& shop, const std::string& held,
                      const std::string& release) {
  alarm(120);
  rz::TRZDatabase database;
  shop.Connect(database, "holder");
  database.Open();
  database.StartTransaction();
  rz::TRZQuery insert;
  insert.SetDatabaseName("holder");
  insert.SetSQL("insert into invoice1 (INV_NO, PRO_NO, PRO_QTY) values ('X', 'P001', 1)");
  insert.ExecSQL();
  std::ofstream(held) << 1;
  while (!std::filesystem::exists(release)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  database.Rollback();
  database.Close();
}

TEST_F(TradeDocumentStoreTest, ASaveMeetingAnotherCopysLockShowsItWaitsAndGivesUp) {
  plat::ui::driver::Application();
  TradeDocumentStore sale(shop_.Database(), 2);
  const std::string invoice =
      NewDocument(sale, "SALE2", "C0001", kCashTerm, ItemLine("", "P002", 1, 53.5, 0, 1));
  const std::string held = (shop_.Folder() / "held").string();
  const std::string release = (shop_.Folder() / "release").string();
  shop_.Database().Close();
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    try {
      HoldLinesInChild(shop_, held, release);
    } catch (const std::exception&) {
      _exit(1);
    }
    _exit(0);
  }
  while (!std::filesystem::exists(held)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int signs = LockWaitSign::TimesShown();
  // The interactive patience itself: a few seconds, not the engine's minute
  // and a half.
  EXPECT_THROW(sale.SaveLine(ItemLine(invoice, "P002", 2, 53.5, 0, 1), "1", 0), plat::Exception);
  EXPECT_EQ(LockWaitSign::TimesShown(), signs + 1);
  sale.SetLockPatience({5, 20, true});
  EXPECT_THROW(sale.DeleteLine(invoice, sale.ReadLines(invoice).front().auto_id, 0),
               plat::Exception);
  // A document's test for lines waits for the lines being written, too.
  EXPECT_THROW(sale.DeleteDocument(invoice), plat::Exception);
  TradeHeader header = sale.ReadHeader(invoice).value();
  std::ofstream(release) << 1;
  EXPECT_EQ(app::WaitForChildren({holder}, std::chrono::seconds(60)), "");
  // Nothing half written: the one line and its totals as they were.
  const std::vector<TradeLine> lines = sale.ReadLines(invoice);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front().pro_qty, 1);
  EXPECT_NEAR(header.Number("SUM_TOTAL"), 53.5, 0.005);
  EXPECT_NEAR(sale.ReadHeader(invoice)->Number("SUM_TOTAL"), 53.5, 0.005);
}

}  // namespace
}  // namespace app
