// Renting an item whose lines sit on a damaged page of rental lines: the
// counter cannot test the member's quota or the item's stock, so it adds
// no line, tells the clerk why in Thai once, and serves the next scan.
#include <gtest/gtest.h>

#include <QAbstractItemView>

#include "app/counter/testing/counter_test_support.h"
#include "app/shop/database/shop_error_text.h"
#include "app/shop/testing/damaged_page_test_support.h"
#include "platform/ui/data_aware/user_action.h"

namespace app {
namespace {

class DamagedLinesCounterTest : public RentCounterTest {
 protected:
  // As the program words its boxes.
  DamagedLinesCounterTest() { plat::ui::SetErrorTextRule(&ShopErrorText); }
  ~DamagedLinesCounterTest() override { plat::ui::SetErrorTextRule(nullptr); }

  int ListedLines() {
    return driver::Find<QAbstractItemView>(*counter_, "DBGrid1").model()->rowCount();
  }
  // The member's lines, read through the member's index, which passes the
  // damaged page by.
  std::vector<std::string> MembersLines() {
    return shop_.Column("select v_code from v_rent where m_code = 'M0001'");
  }
};

TEST_F(DamagedLinesCounterTest, AnItemWhoseLinesCannotBeReadIsNotRentedAndTheNextScanIs) {
  FillRentalShop(shop_, "1");
  shop_.Exec(
      "insert into product (PRO_NO, PRO_NAME, PRO_RPRICE, RENT_D, PRO_TOTAL) values "
      "('C2', 'Many', 10, 3, 100)");
  // A slip numbered before: the next is numbered without a question.
  shop_.Exec("insert into v_rent (v_bill, v_code, m_code, qty, stk_post) values "
             "('RENT2000001', 'B002', 'M0002', 1, 0)");
  const std::vector<int64_t> pages = testing::AddMarkedRentalLines(shop_);
  ASSERT_GE(pages.size(), 5u);
  testing::WithEachPageDamage(shop_.FileName(), pages[pages.size() / 2], [this] {
    ShowCounter();
    Member("M0001");
    NewBoxes();
    Scan("C2");
    testing::ExpectToldUnreadFigures(NewBoxes(), "v_rent");
    EXPECT_EQ(ListedLines(), 0);
    EXPECT_EQ(Edit("Edit2").text(), "");
    EXPECT_EQ(QApplication::focusWidget(), &Edit("Edit2"));
    EXPECT_THAT(MembersLines(), ::testing::IsEmpty());
    SavePicture(*counter_, "TRent_damaged_lines");

    Scan("B001");
    EXPECT_THAT(NewBoxes(), ::testing::IsEmpty());
    EXPECT_EQ(ListedLines(), 1);
    EXPECT_THAT(MembersLines(), ::testing::ElementsAre("B001"));
    // The file is put back as it was before the next damage.
    counter_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shop_.Database().Close();
  });
}

}  // namespace
}  // namespace app
