// A window's read or save that meets another copy's write lock: the wait
// sign goes up and the request gives up after the watch's patience with a
// lock failure the clerk is told of in Thai, instead of waiting out the
// engine's retries. The other copy is a second process.
#include <gtest/gtest.h>

#include <QString>
#include <chrono>

#include "app/shop/database/lock_wait_sign.h"
#include "app/shop/database/shop_error_text.h"
#include "app/shop/testing/other_copy_test_support.h"
#include "app/shop/testing/shop_database_test_support.h"
#include "engine/components/rz_table.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

// The other copy holds the table longer than the watch waits; every case
// must end refused well before the hold ends.
constexpr int kHoldMs = 6000;
constexpr std::chrono::milliseconds kPatience{1000};

class LockWaitWatchTest : public ::testing::Test {
 protected:
  LockWaitWatchTest() { rz::SetLockWaitWatcher(&watch_); }
  ~LockWaitWatchTest() override { rz::SetLockWaitWatcher(nullptr); }

  // Runs `step` while another copy holds `table`: it must fail with a lock
  // failure, with the sign shown, within the hold.
  template <typename Step>
  void ExpectGivesUp(const char* table, Step step) {
    SCOPED_TRACE(table);
    const auto copy = testing::OtherCopy::HoldingTable(shop_.FileName(), table, kHoldMs);
    const int signs = LockWaitSign::TimesShown();
    const auto start = Clock::now();
    bool refused = false;
    try {
      step();
    } catch (const std::exception& error) {
      refused = IsLockFailure(error);
      EXPECT_TRUE(refused) << error.what();
      EXPECT_EQ(plat::ui::ToQString(ShopErrorText(error)),
                QString::fromUtf8("เครื่องอื่นกำลังใช้ข้อมูลนี้อยู่ ยังทำรายการนี้ไม่ได้ตอนนี้ กรุณารอสักครู่ "
                                  "แล้วลองใหม่อีกครั้ง"));
    }
    const auto waited = Clock::now() - start;
    EXPECT_TRUE(refused) << "waited for the other copy and went on";
    EXPECT_LT(waited, std::chrono::milliseconds(kHoldMs - 2000));
    EXPECT_GT(LockWaitSign::TimesShown(), signs);
  }

  FreshShopDatabase shop_{"lock_wait_watch"};
  LockWaitWatch watch_{kPatience};
};

TEST_F(LockWaitWatchTest, ReadsAndSavesGiveUpWithTheSign) {
  shop_.Exec("insert into product (PRO_NO, PRO_NAME) values ('B001', 'one')");
  rz::TRZQuery query;
  query.SetDatabaseName("lock_wait_watch");
  // A list or report opened, a search through a table, a statement's save.
  ExpectGivesUp("product", [&] {
    query.SetSQL("select * from product where pro_name like '%o%'");
    query.Open();
  });
  query.Close();
  ExpectGivesUp("product", [&] {
    rz::TRZTable table;
    table.SetDatabaseName("lock_wait_watch");
    table.SetTableName("product");
    table.Open();
    table.First();
  });
  ExpectGivesUp("customer_rent", [&] {
    query.SetSQL("insert into customer_rent (CUST_NO) values ('M1')");
    query.ExecSQL();
  });
  EXPECT_EQ(shop_.Column("select CUST_NO from customer_rent"), std::vector<std::string>{});
  // Afterwards the same work goes on as usual.
  query.SetSQL("select * from product");
  query.Open();
  EXPECT_EQ(query.RecordCount(), 1);
}

}  // namespace
}  // namespace app
