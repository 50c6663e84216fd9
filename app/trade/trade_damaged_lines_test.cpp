// A sale whose lines lie partly on a damaged page of the lines' table:
// the window tells it once, in Thai, and shows neither lines nor totals,
// also not the totals of the sale it showed before.
#include <gtest/gtest.h>

#include "app/shop/testing/damaged_page_test_support.h"
#include "app/trade/testing/trade_window_test_support.h"
#include "platform/ui/data_aware/data_navigator.h"

namespace app {
namespace {

class DamagedTradeLinesTest : public TradeDocumentWindowTest {
 protected:
  void ExpectNoLinesOrTotals(Tmobile& sale) {
    EXPECT_EQ(Get<plat::ui::DataGrid>(sale, "DBGrid2").model()->rowCount(), 0);
    for (const char* total : {"Label55", "Label19", "Label16", "Panel3"}) {
      EXPECT_EQ(Shown(sale, total), "") << total;
    }
  }

  testing::ShopErrorTexts error_texts_;
};

TEST_F(DamagedTradeLinesTest, ToldOnceWithNoLinesOrTotalsShown) {
  {
    Tmobile& sale = Open(1);
    for (int sales = 0; sales < 2; ++sales) {
      NewDocument(sale, "C0001", QString::fromUtf8("สด"));
      AddLine(sale, "P002", "1");
    }
    ASSERT_EQ(sale.HeldNumber(), "SALE2000002");
    sale.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  shop_.Exec("START TRANSACTION");
  for (int line = 0; line < 80; ++line) {
    shop_.Exec(
        "insert into invoice1 (inv_no, pro_name, pro_qty, unit_price, total) values "
        "('SALE2000001', 'DMG" + std::to_string(line) + "', 1, 10, 10)");
  }
  shop_.Exec("COMMIT");
  shop_.Database().Close();
  const std::vector<int64_t> pages = testing::RecordPagesHolding(shop_.FileName(), "DMG");
  ASSERT_GE(pages.size(), 3u);
  testing::WithEachPageDamage(shop_.FileName(), pages[pages.size() / 2], [this] {
    Tmobile& sale = Open(1);
    QCoreApplication::processEvents();
    NewBoxes();
    ASSERT_EQ(sale.HeldNumber(), "SALE2000002");
    ASSERT_NE(Shown(sale, "Panel3"), "");
    // Back to the sale with the damaged lines.
    auto& documents = Get<plat::ui::DataNavigator>(sale, "DBNavigator1");
    driver::Click(*documents.Button(plat::ui::NavigateButton::kPrior));
    ASSERT_EQ(sale.HeldNumber(), "SALE2000001");
    testing::ExpectToldUnreadFigures(NewBoxes(), "invoice1");
    ExpectNoLinesOrTotals(sale);
    // A line added to it needs every line for the totals.
    AddLine(sale, "P002", "1");
    testing::ExpectToldUnreadFigures(NewBoxes(), "invoice1");
    ExpectNoLinesOrTotals(sale);
    SavePicture(sale, "Tmobile_damaged_lines");
    sale.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}

}  // namespace
}  // namespace app
