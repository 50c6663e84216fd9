// The item list: its calculated stock against the shop's stock function,
// its six searches and two orders, and its printout read back from PDF.

#include "app/registers/item_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "app/shop/database/shop_error_text.h"
#include "app/shop/stock_on_hand.h"
#include "app/shop/testing/damaged_page_test_support.h"
#include "app/shop/testing/register_test_support.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/preview_window.h"
#include "platform/report/text_measure.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/radio_group.h"

namespace app {
namespace {

using plat::report::PlacedItem;
using plat::report::testing::PdfText;
using plat::report::testing::RunTool;

class ItemListTest : public testing::RegisterWindowTest {
 protected:
  // As the program words its boxes.
  ItemListTest() { plat::ui::SetErrorTextRule(&ShopErrorText); }
  ~ItemListTest() override { plat::ui::SetErrorTextRule(nullptr); }

  void SetUp() override {
    Exec(
        "insert into product (pro_no, pro_name, pro_unit, pro_group, pro_total) values "
        "('A1', 'บ้านทรายทอง', 'เล่ม', 'G1', 10)");
    Exec(
        "insert into product (pro_no, pro_name, pro_unit, pro_group, pro_total) values "
        "('A2', 'บ้านเล็ก', 'เล่ม', 'G2', 3)");
    Exec(
        "insert into product (pro_no, pro_name, pro_group, pro_total) values "
        "('B3', 'คู่กรรม', 'G12', 0)");
    Exec("insert into product (pro_no, pro_name, pro_total) values ('C4', 'ไม่มีเอกสาร', 6)");
    // A1: 5 taken in (a line of no stock posting aside), 4 sold, 2 out;
    // A2: 1 sold, 1 returned; B3: 2 taken in, 1 out.
    Exec("insert into order1 (inv_no, pro_no, pro_qty, stk_post) values ('B1', 'A1', 5, 2)");
    Exec("insert into order1 (inv_no, pro_no, pro_qty, stk_post) values ('B1', 'A1', 50, 0)");
    Exec("insert into order1 (inv_no, pro_no, pro_qty, stk_post) values ('B2', 'B3', 2, 2)");
    Exec("insert into invoice1 (inv_no, pro_no, pro_qty, stk_post) values ('S1', 'A1', 4, 1)");
    Exec("insert into invoice1 (inv_no, pro_no, pro_qty, stk_post) values ('S1', 'A2', 1, 1)");
    Exec("insert into v_rent (v_bill, v_code, qty, stk_post) values ('R1', 'A1', 2, 1)");
    Exec("insert into v_rent (v_bill, v_code, qty, stk_post) values ('R1', 'A2', 1, 0)");
    Exec("insert into v_rent (v_bill, v_code, qty, stk_post) values ('R2', 'B3', 1, 1)");
    window_ = list_ = new Tfind_product_code;
    frame_.ShowChild(list_);
  }

  // Clicks the choice of a radio group as the user does.
  void Choose(const char* group, int index) {
    auto& radio = plat::ui::driver::Find<plat::ui::RadioGroup>(*window_, group);
    plat::ui::driver::Click(*radio.findChildren<QRadioButton*>().at(index));
  }
  // Each listed row as "code|m_pro_total|total_after_rent".
  std::vector<std::string> Listed() {
    rz::TRZQuery& rows = list_->Query1();
    std::vector<std::string> listed;
    if (!rows.Active()) return listed;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      listed.push_back(rows.FieldByName("PRO_NO")->AsString() + "|" +
                       rows.FieldByName("m_pro_total")->AsString() + "|" +
                       rows.FieldByName("total_after_rent")->AsString());
    }
    return listed;
  }

  // 1 200 more items: more than the preview counts before its first page is
  // on the screen, each row with its own stock read.
  void AddLongList() {
    Exec("START TRANSACTION");
    for (int i = 0; i < 1200; ++i) {
      Exec(QString::fromUtf8("insert into product (pro_no, pro_name, pro_total) values ('L%1', "
                             "'เล่มที่ %1', 1)")
               .arg(1000 + i));
    }
    Exec("COMMIT");
  }

  // The item list's preview on the screen; nullptr when none is.
  static plat::report::TQRPreview* ShownPreview() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<plat::report::TQRPreview*>(top); found && found->isVisible()) {
        return found;
      }
    }
    return nullptr;
  }

  // For each damage of one page amid 200 rental lines of items C0 to C4: a
  // new list window searched for every item, then `look`, then closed.
  void WithEachDamagedPageOfRentalLines(const std::function<void()>& look) {
    list_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::vector<int64_t> pages = testing::AddMarkedRentalLines(shop_);
    ASSERT_GE(pages.size(), 5u);
    testing::WithEachPageDamage(shop_.FileName(), pages[pages.size() / 2], [&] {
      window_ = list_ = new Tfind_product_code;
      frame_.ShowChild(list_);
      Choose("RadioSearchBy", 5);
      QCoreApplication::processEvents();
      look();
      list_->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
  }

  // For each damage of one page amid 1 200 more items: `look`, with the
  // first window closed.
  void WithEachDamagedPageOfItems(const std::function<void()>& look) {
    AddLongList();
    list_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shop_.Database().Close();
    const std::vector<int64_t> pages = testing::RecordPagesHolding(shop_.FileName(), "L1");
    ASSERT_GE(pages.size(), 3u);
    testing::WithEachPageDamage(shop_.FileName(), pages[pages.size() / 2], look);
  }

  // The rows the list's grid shows.
  int GridRows() {
    return plat::ui::driver::Find<QAbstractItemView>(*window_, "Grid").model()->rowCount();
  }

  Tfind_product_code* list_ = nullptr;
};

TEST_F(ItemListTest, CalculatedStockIsTheStockFunctionsAsOfTheSearch) {
  Choose("RadioSearchBy", 5);  // "6. ทั้งหมด"
  rz::TRZQuery& rows = list_->Query1();
  ASSERT_EQ(rows.RecordCount(), 4);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const std::string code = rows.FieldByName("PRO_NO")->AsString();
    SCOPED_TRACE(code);
    const ItemStock stock = StockOfItem(shop_.Database().DatabaseName(), code);
    EXPECT_EQ(rows.FieldByName("m_pro_total")->AsFloat(), stock.BeforeRental());
    EXPECT_EQ(rows.FieldByName("total_after_rent")->AsFloat(), stock.OnHand());
  }
  EXPECT_THAT(Listed(), ::testing::ElementsAre("B3|2|1", "A1|11|9", "A2|2|2", "C4|6|6"));
  Picture("Tfind_product_code");

  // Lines recorded after a row was shown show at the next search.
  Exec("insert into order1 (inv_no, pro_no, pro_qty, stk_post) values ('B3', 'C4', 1, 2)");
  EXPECT_THAT(Listed(), ::testing::Contains("C4|6|6"));
  list_->Search();
  EXPECT_THAT(Listed(), ::testing::Contains("C4|7|7"));
}

// Each search: the choice clicked, the order, the text typed (with Enter),
// the label over the text and the codes listed.
TEST_F(ItemListTest, SixSearchesInTwoOrders) {
  struct Case {
    int by;
    int order;  // 0 name, 1 code
    const char* text;
    const char* label;
    std::vector<std::string> codes;
  };
  const std::vector<Case> cases = {
      {0, 0, "บ้านเล็ก", "ชื่อสินค้า ที่ต้องการค้นหา", {"A2"}},
      {0, 0, "บ้าน", "ชื่อสินค้า ที่ต้องการค้นหา", {}},             // no wildcard added
      {0, 0, "บ้าน%", "ชื่อสินค้า ที่ต้องการค้นหา", {"A1", "A2"}},  // the user's own
      {1, 0, "ทราย", "ส่วนหนึ่งของชื่อสินค้า ที่ต้องการค้นหา", {"A1"}},
      {2, 0, "A_", "รหัสสินค้า ที่ต้องการค้นหา", {"A1", "A2"}},
      {3, 0, "3", "ส่วนหนึ่งของรหัสสินค้า ที่ต้องการค้นหา", {"B3"}},
      {4, 1, "G1", "กลุ่มสินค้า ที่ต้องการค้นหา", {"A1", "B3"}},
      {5, 1, "", "สินค้าทั้งหมด", {"A1", "A2", "B3", "C4"}},
      {5, 0, "", "สินค้าทั้งหมด", {"B3", "A1", "A2", "C4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Retype("EditSearch", QString::fromUtf8(c.text));
    Choose("RadioOrderBy", c.order);
    Choose("RadioSearchBy", c.by);
    Enter("EditSearch");
    EXPECT_EQ(Text("LabelSearch").toStdString(), c.label);
    std::vector<std::string> codes;
    for (const std::string& row : Listed()) codes.push_back(row.substr(0, row.find('|')));
    EXPECT_EQ(codes, c.codes);
  }
  EXPECT_EQ(window_->windowTitle(), QString::fromUtf8(" ค้นหา่ "));
}

TEST_F(ItemListTest, PrintWaitsForAChoiceAndClicksCopyIntoTheSearchText) {
  EXPECT_FALSE(Enabled("PrintButton"));
  EXPECT_FALSE(list_->Query1().Active());  // empty until the first search
  Retype("EditSearch", "A1");
  Enter("EditSearch");  // "1. ชื่อ" finds no name "A1"
  EXPECT_FALSE(Enabled("PrintButton"));
  Choose("RadioSearchBy", 2);
  EXPECT_TRUE(Enabled("PrintButton"));
  EXPECT_EQ(list_->Query1().RecordCount(), 1);
  Click("PrintButton");  // a preview, which frees the printout when it closes
  QPointer<QWidget> preview = ShownPreview();
  ASSERT_NE(preview, nullptr);
  preview->close();
  auto& grid = plat::ui::driver::Find<QAbstractItemView>(*window_, "Grid");
  plat::ui::driver::ClickCell(grid, 0, 1);  // the name column
  EXPECT_EQ(Text("EditSearch"), "บ้านทรายทอง");
  plat::ui::driver::ClickCell(grid, 0, 5);  // the group column
  EXPECT_EQ(Text("EditSearch"), "G1");
  plat::ui::driver::ClickCell(grid, 0, 2);  // any other: the code
  EXPECT_EQ(Text("EditSearch"), "A1");
}

TEST_F(ItemListTest, PrintoutOnLetterPaperReadsBackItsRowsAndTotal) {
  Choose("RadioOrderBy", 1);
  Choose("RadioSearchBy", 5);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("items.pdf");
  list_->MakeQuickRep1()->ExportToPdf(pdf);

  const QString text = PdfText(pdf);
  // Title, column header, the rows in order (number, code, name, the two
  // stock figures, unit, group) and the sum of the first figure: 11+2+1+6.
  const QStringList expected = {"ทะเบียนหนังสือ",  "ที่",      "รหัส",    "ชื่อ",         "จำนวนที่มี",
                                "หลังจากเช่า-ยืม", "หน่วยนับ", "กลุ่ม",    "1 A1",       "บ้านทรายทอง",
                                "11 9 เล่ม G1",  "2 A2",   "บ้านเล็ก", "2 2 เล่ม G2", "3 B3",
                                "คู่กรรม",        "2 1",    "G12",    "4 C4",       "ไม่มีเอกสาร",
                                "6 6",          "รวม",    "21.00",  "หน้า 1"};
  qsizetype at = 0;
  for (const QString& part : expected) {
    const qsizetype found = text.indexOf(part, at);
    EXPECT_GE(found, 0) << part.toStdString() << " after " << at << " in\n" << text.toStdString();
    if (found >= 0) at = found + part.size();
  }
  const QString info = RunTool("pdfinfo", {pdf});
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n")));
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612(\\.\\d+)? x 792")));
  if (qEnvironmentVariableIsSet("RZ_UI_PICTURES")) {
    RunTool("pdftoppm", {"-r", "80", "-png", "-singlefile", pdf,
                         plat::ui::testing::PictureDir() + "/item_list_printout"});
  }
}

// A name of the column's full 50 characters prints within its column,
// smaller and, past the smallest legible size, cut with "…".
TEST_F(ItemListTest, ALongNamePrintsWithinItsColumn) {
  const QString name = QString::fromUtf8("สารานุกรมประวัติศาสตร์ไทยฉบับสมบูรณ์ เล่มที่ ๑๒ ๓๔");
  ASSERT_EQ(name.size(), 50);
  Exec(QString("insert into product (pro_no, pro_name, pro_total) values ('D5', '%1', 1)")
           .arg(name));
  Choose("RadioSearchBy", 5);
  const auto report = list_->MakeQuickRep1();
  const plat::report::PageModel model = report->Prepare();
  const PlacedItem* printed = nullptr;
  for (const PlacedItem& item : model.pages.at(0).items) {
    if (item.name != "QRDBText2") continue;
    EXPECT_LE(plat::report::TextWidth(item.font, item.text), item.box.width())
        << item.text.toStdString();
    if (item.text.startsWith(name.left(20))) printed = &item;
  }
  ASSERT_NE(printed, nullptr);
  EXPECT_TRUE(printed->text == name || printed->text.endsWith(QChar(0x2026)));
  EXPECT_GE(plat::report::DeviceFont(printed->font).pointSizeF(), 6.5 - 1e-6);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("items.pdf");
  report->ExportToPdf(pdf);
  EXPECT_TRUE(PdfText(pdf).contains(printed->text)) << PdfText(pdf).toStdString();
  if (qEnvironmentVariableIsSet("RZ_UI_PICTURES")) {
    RunTool("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf,
                         plat::ui::testing::PictureDir() + "/item_list_long_name"});
  }
}

// A list of many pages: the preview opens on its first page, counts the
// rest, goes to the last; a new search takes its rows away and closes it.
TEST_F(ItemListTest, PreviewOfALongListPagesToItsLastPageAndANewSearchClosesIt) {
  AddLongList();
  Choose("RadioSearchBy", 5);
  Click("PrintButton");
  plat::report::TQRPreview* preview = ShownPreview();
  ASSERT_NE(preview, nullptr);
  const auto& page_label = plat::ui::driver::Find<QLabel>(*preview, "pageLabel");
  EXPECT_TRUE(page_label.text().startsWith(QString::fromUtf8("หน้า 1 / ")))
      << page_label.text().toStdString();
  QDeadlineTimer limit(20000);
  while (preview->Counting() && !limit.hasExpired()) QCoreApplication::processEvents();
  EXPECT_FALSE(plat::ui::driver::Find<QLabel>(*preview, "progress").isVisibleTo(preview));
  const int pages = preview->PageCount();
  EXPECT_GT(pages, 10);
  plat::ui::driver::Click(plat::ui::driver::Find<QWidget>(*preview, "last"));
  EXPECT_EQ(page_label.text(), QString::fromUtf8("หน้า %1 / %1").arg(pages));
  if (qEnvironmentVariableIsSet("RZ_UI_PICTURES")) {
    plat::ui::driver::SavePicture(*preview,
                                  plat::ui::testing::PictureDir() + "/item_list_preview_last.png");
  }
  const QPointer<QWidget> shown = preview;
  Choose("RadioSearchBy", 2);
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown == nullptr || !shown->isVisible());
}

// A long list's preview stopped while it counts: the stop only pauses the
// counting, so the label never gives the pages counted as the total, the
// last page (End) is the list's, and printing counts on and prints the
// pages the print dialog names.
TEST_F(ItemListTest, AStoppedPreviewIsPausedAndPrintsTheDialogsPagesOfTheWholeList) {
  AddLongList();
  Choose("RadioOrderBy", 1);  // by code: the last page ends with L2199
  Choose("RadioSearchBy", 5);
  int whole = 0;  // the list's pages, counted once the first preview is done
  const QTemporaryDir dir;
  for (const bool print : {false, true}) {
    SCOPED_TRACE(print ? "print" : "last page");
    Click("PrintButton");
    plat::report::TQRPreview* preview = ShownPreview();
    ASSERT_NE(preview, nullptr);
    const auto& page_label = plat::ui::driver::Find<QLabel>(*preview, "pageLabel");
    ASSERT_TRUE(preview->Counting());
    EXPECT_EQ(page_label.text(), QString::fromUtf8("หน้า 1 / …"));
    plat::ui::driver::Click(plat::ui::driver::Find<QWidget>(*preview, "stop"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview->Counting());
    EXPECT_EQ(page_label.text(), QString::fromUtf8("หน้า 1 / …"));
    EXPECT_TRUE(plat::ui::driver::Text(plat::ui::driver::Find<QLabel>(*preview, "progress"))
                    .contains(QString::fromUtf8("ยังไม่ครบ")));
    if (!print) {
      if (qEnvironmentVariableIsSet("RZ_UI_PICTURES")) {
        plat::ui::driver::SavePicture(
            *preview, plat::ui::testing::PictureDir() + "/item_list_preview_paused.png");
      }
      plat::ui::driver::PressKey(*preview, Qt::Key_End);
      QDeadlineTimer limit(60000);
      while (preview->Counting() && !limit.hasExpired()) QCoreApplication::processEvents();
      whole = static_cast<int>(list_->MakeQuickRep1()->Prepare().pages.size());
      ASSERT_GT(whole, 10);
      EXPECT_EQ(preview->PageCount(), whole);
      EXPECT_EQ(preview->PageIndex(), whole - 1);
      EXPECT_EQ(page_label.text(), QString::fromUtf8("หน้า %1 / %1").arg(whole));
    } else {
      const QString pdf = dir.filePath("items.pdf");
      plat::report::testing::PrintNextDialogToPdf(pdf, whole - 1, whole, 60000);
      plat::ui::driver::Click(plat::ui::driver::Find<QWidget>(*preview, "print"));
      QDeadlineTimer limit(60000);
      while (!QFile::exists(pdf) && !limit.hasExpired()) QCoreApplication::processEvents();
      EXPECT_TRUE(RunTool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\n")));
      const QString text = PdfText(pdf);
      EXPECT_TRUE(text.contains(QString::fromUtf8("L2199"))) << text.toStdString();
      EXPECT_TRUE(text.contains(QString::fromUtf8("รวม"))) << text.toStdString();
      EXPECT_TRUE(text.contains(QString::fromUtf8("หน้า %1").arg(whole))) << text.toStdString();
      if (qEnvironmentVariableIsSet("RZ_UI_PICTURES")) {
        RunTool("pdftoppm", {"-r", "60", "-png", pdf,
                             plat::ui::testing::PictureDir() + "/item_list_printed_range"});
      }
    }
    preview->close();
    QCoreApplication::processEvents();
  }
}

// A table of lines that can no longer be read (here dropped under the
// window): the window still opens at once, but no search shows a list whose
// stock would leave those lines out, the clerk is told so in Thai, and
// "พิมพ์" prints nothing.
TEST_F(ItemListTest, StockThatCannotBeReadShowsNoListAndPrintsNothing) {
  Exec("drop table v_rent");
  window_ = list_ = new Tfind_product_code;
  frame_.ShowChild(list_);
  EXPECT_THAT(NewBoxes(), ::testing::IsEmpty());
  const auto told_unread = [this] {
    const std::vector<std::string> boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("อ่านข้อมูลได้ไม่ครบ จึงไม่แสดงตัวเลข")) << boxes[0];
  };
  for (int by : {5, 2}) {  // every item, then a code
    Choose("RadioSearchBy", by);
    QCoreApplication::processEvents();
    told_unread();
    EXPECT_FALSE(list_->Query1().Active());
  }
  Click("PrintButton");
  told_unread();
  EXPECT_EQ(ShownPreview(), nullptr);
}

// A damaged page of the items themselves, in its header or in its records:
// a preview or printout would leave items out, so none is made, and the
// clerk is told in Thai, with the table and the repair, in every order.
TEST_F(ItemListTest, ADamagedPageOfItemsShowsNoListPreviewOrPrintout) {
  WithEachDamagedPageOfItems([this] {
    for (const int order : {0, 1}) {
      SCOPED_TRACE(order);
      window_ = list_ = new Tfind_product_code;
      frame_.ShowChild(list_);
      // The name "" is searched for past every item.
      Choose("RadioOrderBy", order);
      QCoreApplication::processEvents();
      testing::ExpectToldUnreadFigures(NewBoxes(), "product");
      EXPECT_EQ(GridRows(), 0);
      // Every item: the first screen lies before the damage, the preview
      // meets it.
      Choose("RadioSearchBy", 5);
      Click("PrintButton");
      QDeadlineTimer limit(20000);
      while (ShownPreview() != nullptr && !limit.hasExpired()) QCoreApplication::processEvents();
      EXPECT_EQ(ShownPreview(), nullptr);
      QCoreApplication::processEvents();
      testing::ExpectToldUnreadFigures(NewBoxes(), "product");
      EXPECT_EQ(GridRows(), 0);
      if (order == 1) Picture("Tfind_product_code_damaged_items");
      list_->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  });
}

// The clerk pages down a list of every item to a damaged page of items:
// the rows read before it are not the list, so none stay after the box.
TEST_F(ItemListTest, PagingDownToADamagedPageOfItemsLeavesNoRows) {
  WithEachDamagedPageOfItems([this] {
    window_ = list_ = new Tfind_product_code;
    frame_.ShowChild(list_);
    Choose("RadioOrderBy", 1);
    NewBoxes();  // the search of the name "" met the damage
    Choose("RadioSearchBy", 5);
    ASSERT_GT(GridRows(), 0);
    QWidget& grid = Control("Grid");
    for (int page = 0; page < 200 && dialogs_.Texts().size() == boxes_seen_; ++page) {
      plat::ui::driver::PressKey(grid, Qt::Key_PageDown);
    }
    QCoreApplication::processEvents();
    testing::ExpectToldUnreadFigures(NewBoxes(), "product");
    EXPECT_EQ(GridRows(), 0);
    EXPECT_FALSE(list_->Query1().Active());
    list_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}

// A shop file with one damaged page of rental lines, in its header or in
// its records: the stock the list would show leaves lines out or reads
// wrong quantities, so no list is shown and the clerk is told in Thai.
TEST_F(ItemListTest, ADamagedPageOfRentalLinesShowsNoStock) {
  WithEachDamagedPageOfRentalLines([this] {
    testing::ExpectToldUnreadFigures(NewBoxes(), "v_rent");
    EXPECT_FALSE(list_->Query1().Active());
  });
}

// A long list's preview reads every item's stock only after its first page
// is shown: a damaged page of rental lines that the first page's items did
// not need is met then, and the clerk is told and the preview closes.
TEST_F(ItemListTest, ALongListsPreviewMeetsADamagedPageAfterItsFirstPageAndCloses) {
  Exec("delete from product where pro_no = 'C4'");  // no listed item has the marked lines
  AddLongList();
  WithEachDamagedPageOfRentalLines([this] {
    EXPECT_THAT(NewBoxes(), ::testing::IsEmpty());
    Click("PrintButton");
    const QPointer<plat::report::TQRPreview> preview = ShownPreview();
    ASSERT_NE(preview, nullptr);
    QDeadlineTimer limit(20000);
    while (preview != nullptr && preview->isVisible() && !limit.hasExpired()) {
      QCoreApplication::processEvents();
    }
    EXPECT_TRUE(preview == nullptr || !preview->isVisible());
    testing::ExpectToldUnreadFigures(NewBoxes(), "v_rent");
    EXPECT_FALSE(list_->Query1().Active());
  });
}

}  // namespace
}  // namespace app
