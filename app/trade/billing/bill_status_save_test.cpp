// The group save against other copies: a group that changed after it was
// shown is left as it is (a changed amount, a document moved out, one
// added); the group as shown is marked as a whole.

#include "app/trade/billing/bill_status_save.h"

#include <gtest/gtest.h>

#include "app/shop/testing/shop_database_test_support.h"
#include "app/trade/testing/billing_test_support.h"
#include "engine/sql/query.h"
#include "platform/dialogs/headless_dialogs.h"

namespace app {
namespace {

class BillStatusSaveTest : public ::testing::Test {
 protected:
  BillStatusSaveTest() {
    WrittenDocument(shop_, "invoice", "SALE1000001", "067041C0001", "09/04/2567", 507);
    WrittenDocument(shop_, "invoice", "SALE1000002", "067041C0001", "19/04/2567", 93);
  }

  std::vector<ShownBillDocument> Shown() {
    rz::TRZQuery group;
    group.SetDatabaseName("bill_save");
    statement_.Open(group);
    return ShownBillDocuments(group);
  }
  std::vector<std::string> Statuses() {
    return shop_.Column("select FG_OK from invoice order by INV_NO");
  }

  plat::HeadlessDialogs dialogs_;
  FreshShopDatabase shop_{"bill_save"};
  const BillStatement statement_ = BillingGroupStatement("067041C0001", "25670401", "25670430");
};

TEST_F(BillStatusSaveTest, ChangedGroupIsLeftAsItIs) {
  const std::vector<ShownBillDocument> shown = Shown();
  struct Change {
    const char* sql;
    std::vector<std::string> statuses;
  };
  const Change changes[] = {
      // Another copy saved the document with a new amount.
      {"UPDATE invoice SET SUM_TOTAL = 94 WHERE INV_NO = 'SALE1000002'", {"0", "0"}},
      // ... or moved its due date out of the group.
      {"UPDATE invoice SET P_BILL = '067051C0001' WHERE INV_NO = 'SALE1000002'", {"0", "0"}},
      // ... or added one to it.
      {"INSERT INTO invoice (INV_NO, P_BILL, DUE_DATE, SUM_TOTAL, FG_OK, FG_BILL) VALUES "
       "('SALE1000003', '067041C0001', '20/04/2567', 5, 0, 0)",
       {"0", "0", "0"}},
  };
  for (const Change& change : changes) {
    shop_.Exec(change.sql);
    EXPECT_EQ(SaveGroupStatus(shop_.Database(), "invoice", statement_, shown, 2, {2, 20, false}),
              GroupSaveResult::kGroupChanged)
        << change.sql;
    EXPECT_EQ(Statuses(), change.statuses) << change.sql;
  }
  EXPECT_EQ(SaveGroupStatus(shop_.Database(), "invoice", statement_, Shown(), 2, {2, 20, false}),
            GroupSaveResult::kSaved);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"2", "0", "2"}));
}

}  // namespace
}  // namespace app
