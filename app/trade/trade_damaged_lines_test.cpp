// A sale whose lines lie partly on a damaged page of the lines' table:
// the window tells it once, in Thai, shows neither lines nor totals, also
// not the totals of the sale it showed before, and prints nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "app/shop/testing/damaged_page_test_support.h"
#include "app/trade/testing/trade_window_test_support.h"
#include "platform/report/preview_window.h"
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

  // Two sales, SALE2000001 and SALE2000002, of one line each; then, for
  // each damage of a page amid 80 more lines of the sale `number`, `show`.
  void WithDamagedLinesOf(const std::string& number, const std::function<void()>& show) {
    {
      Tmobile& sale = Open(1);
      for (int sales = 0; sales < 2; ++sales) {
        NewDocument(sale, "C0001", QString::fromUtf8("สด"));
        AddLine(sale, "P002", "1");
      }
      ASSERT_EQ(sale.HeldNumber(), "SALE2000002");
      Close(sale);
    }
    shop_.Exec("START TRANSACTION");
    for (int line = 0; line < 80; ++line) {
      shop_.Exec("insert into invoice1 (inv_no, pro_name, pro_qty, unit_price, total) values ('" +
                 number + "', 'DMG" + std::to_string(line) + "', 1, 10, 10)");
    }
    shop_.Exec("COMMIT");
    shop_.Database().Close();
    const std::vector<int64_t> pages = testing::RecordPagesHolding(shop_.FileName(), "DMG");
    ASSERT_GE(pages.size(), 3u);
    testing::WithEachPageDamage(shop_.FileName(), pages[pages.size() / 2], show);
  }

  static void Close(Tmobile& sale) {
    sale.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static void Move(Tmobile& sale, plat::ui::NavigateButton button) {
    driver::Click(*driver::Find<plat::ui::DataNavigator>(sale, "DBNavigator1").Button(button));
  }

  static int PreviewsShown() {
    int shown = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      shown += qobject_cast<plat::report::TQRPreview*>(top) != nullptr && top->isVisible();
    }
    return shown;
  }

  static void ClosePreviews() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<plat::report::TQRPreview*>(top) != nullptr) top->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Every print button of the sale shown is off, and pressing it prints
  // nothing, neither this sale nor the one shown before it.
  void ExpectNothingToPrint(Tmobile& sale) {
    for (const char* button : {"SpeedButton9", "SpeedButton10", "SpeedButton7"}) {
      SCOPED_TRACE(button);
      EXPECT_FALSE(Get(sale, button).isEnabled());
      driver::Click(Get(sale, button));
      EXPECT_EQ(PreviewsShown(), 0);
      ClosePreviews();
    }
    EXPECT_EQ(prn_inv_no, "");
  }

  testing::ShopErrorTexts error_texts_;
};

TEST_F(DamagedTradeLinesTest, ToldOnceWithNoLinesOrTotalsShown) {
  WithDamagedLinesOf("SALE2000001", [this] {
    Tmobile& sale = Open(1);
    QCoreApplication::processEvents();
    NewBoxes();
    ASSERT_EQ(sale.HeldNumber(), "SALE2000002");
    ASSERT_NE(Shown(sale, "Panel3"), "");
    // Back to the sale with the damaged lines.
    Move(sale, plat::ui::NavigateButton::kPrior);
    ASSERT_EQ(sale.HeldNumber(), "SALE2000001");
    testing::ExpectToldUnreadFigures(NewBoxes(), "invoice1");
    ExpectNoLinesOrTotals(sale);
    ExpectNothingToPrint(sale);
    // A line added to it needs every line for the totals.
    AddLine(sale, "P002", "1");
    testing::ExpectToldUnreadFigures(NewBoxes(), "invoice1");
    ExpectNoLinesOrTotals(sale);
    ExpectNothingToPrint(sale);
    SavePicture(sale, "Tmobile_damaged_lines");
    Close(sale);
  });
}

// A window opened onto the sale whose lines cannot be read names its kind
// and shop in its title and prints nothing; the sale before it prints, and
// coming back prints nothing again.
TEST_F(DamagedTradeLinesTest, OpenedOntoItThePrintoutIsOfTheSaleShownOrNone) {
  WithDamagedLinesOf("SALE2000002", [this] {
    NewBoxes();
    Tmobile& sale = Open(1);
    QCoreApplication::processEvents();
    std::vector<std::string> told = NewBoxes();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), "ไม่พบรูป business.jpg");  // the shop has no picture here
    told.erase(told.begin());
    testing::ExpectToldUnreadFigures(told, "invoice1");
    ASSERT_EQ(sale.HeldNumber(), "SALE2000002");
    EXPECT_EQ(sale.windowTitle(), QString::fromUtf8("จำหน่ายโดยภาษีมูลค่าเพิ่ม.. ") +
                                      plat::ui::ToQString(kShopName) +
                                      " 12 Ratchada Rd. Huai Khwang");
    ExpectNoLinesOrTotals(sale);
    ExpectNothingToPrint(sale);
    SavePicture(sale, "Tmobile_opened_onto_damaged_lines");
    Move(sale, plat::ui::NavigateButton::kPrior);
    ASSERT_EQ(sale.HeldNumber(), "SALE2000001");
    EXPECT_THAT(NewBoxes(), ::testing::IsEmpty());
    EXPECT_TRUE(Get(sale, "SpeedButton9").isEnabled());
    EXPECT_EQ(prn_inv_no, "SALE2000001");
    Move(sale, plat::ui::NavigateButton::kNext);
    ASSERT_EQ(sale.HeldNumber(), "SALE2000002");
    testing::ExpectToldUnreadFigures(NewBoxes(), "invoice1");
    ExpectNothingToPrint(sale);
    Close(sale);
  });
}

// An item whose rental lines lie partly on a damaged page: the line panel
// says so, shows no stock figure, and its save is refused in the same
// words, not as stock short. Nothing is stored.
TEST_F(DamagedTradeLinesTest, AStockThatCannotBeReadShowsNoFigureAndSavesNothing) {
  // 48 pieces of C0, 40 of them out on the marked rental lines: 8 on hand.
  shop_.Exec(
      "INSERT INTO product (PRO_NO, PRO_NAME, PRO_TOTAL, PRO_SPRICE, PRO_UNIT, F_VAT, TAX_RATE, "
      "CUT_STOCK) VALUES ('C0', 'Many', 48, 50, '" +
      kPieces + "', '1', 7, '1')");
  const std::vector<int64_t> pages = testing::AddMarkedRentalLines(shop_);
  ASSERT_GE(pages.size(), 5u);
  testing::WithEachPageDamage(shop_.FileName(), pages[pages.size() / 2], [this] {
    Tmobile& sale = Open(1);
    NewDocument(sale, "C0001", QString::fromUtf8("สด"));
    NewBoxes();
    driver::Click(Get(sale, "BitBtn1"));
    Enter(sale, "MaskEdit1", "P002");
    ASSERT_EQ(Shown(sale, "Edit1"), "5");
    Enter(sale, "MaskEdit1", "C0");
    testing::ExpectToldUnreadFigures(NewBoxes(), "v_rent");
    EXPECT_EQ(Shown(sale, "Edit8"), "Many");
    EXPECT_EQ(Shown(sale, "Edit1"), "");
    Enter(sale, "Edit5", "1");
    driver::Click(Get(sale, "Button2"));
    testing::ExpectToldUnreadFigures(NewBoxes(), "v_rent");
    EXPECT_TRUE(Get(sale, "Panel8").isVisible());
    EXPECT_EQ(Shown(sale, "Edit1"), "");
    SavePicture(sale, "Tmobile_line_panel_unread_stock");
    driver::Click(Get(sale, "Button1"));
    Close(sale);
  });
  EXPECT_EQ(shop_.Column("select PRO_NO from invoice1").size(), 0u);
}

}  // namespace
}  // namespace app
