// A line save that fails for a reason other than another copy's lock (here
// a key the sale lines' table was given refuses the second line of an
// item) is said as what happened, never as another user's lock; nothing of
// it is stored.
#include <gtest/gtest.h>

#include "app/trade/testing/trade_window_test_support.h"

namespace app {
namespace {

TEST_F(TradeDocumentWindowTest, LineFailureOtherThanALockIsNotShownAsOne) {
  shop_.Exec("create unique index one_line_an_item on invoice1 (PRO_NO)");
  Tmobile& sale = Open(1);
  NewDocument(sale, "C0001", QString::fromUtf8("สด"));
  AddLine(sale, "P002", "1");
  const size_t boxes = dialogs_.Texts().size();
  AddLine(sale, "P002", "1");
  const std::vector<std::string> said = dialogs_.Texts();
  ASSERT_EQ(said.size(), boxes + 1);
  EXPECT_NE(plat::ui::ToQString(said.back()),
            QString::fromUtf8("ยังไม่สามารถบันทึกได้ตอนนี้ USER อื่น กำลัง  LOCK  ข้อมูลอยู่ "
                              "รอสักครู่.  แล้วลองใหม่อีกครั้ง ... "));
  EXPECT_FALSE(said.back().empty());
  EXPECT_EQ(shop_.Column("select PRO_NO from invoice1"), std::vector<std::string>{"P002"});
}

}  // namespace
}  // namespace app
