// What the item register adds to the register pattern: the copy add, the
// search panel's four searches, the refused delete of an item in use, the
// picture and its label, the stock figures, search mode and coming back to
// an edit in progress.

#include "app/registers/item_register.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <filesystem>

#include "app/registers/item_list.h"
#include "app/shop/data_folder.h"
#include "app/shop/stock_on_hand.h"
#include "app/shop/testing/register_test_support.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/testing_application.h"

namespace app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kNotFound[] = "ไม่พบข้อมูลที่ต้องการค้นหา...";

class ItemRegisterTest : public testing::RegisterWindowTest {
 protected:
  void SetUp() override {
    data_path = LocalPath(shop_.Folder().string() + "/");
    std::filesystem::create_directories(shop_.Folder() / "picture");
    SavePicture("temp.jpg", Qt::blue);
    SavePicture("P1.jpg", Qt::red);
    Exec("insert into type (type_no, type_name) values ('01', 'นวนิยาย')");
    Exec("insert into type (type_no, type_name) values ('02', 'การ์ตูน')");
    Exec(
        "insert into product (pro_no, pro_name, pro_writer, pro_type, pro_unit, pro_rprice, "
        "rent_d, pro_total, attrib2) values ('P1', 'บ้านทรายทอง', 'ก.สุรางคนางค์', '01', 'เล่ม', 15, "
        "3, 4, 'A-1')");
    Exec(
        "insert into product (pro_no, pro_name, pro_writer, pro_type, pro_total) values "
        "('P2', 'O''Brien''s tale', 'Flann', '02', 1)");
    Exec(
        "insert into product (pro_no, pro_name, pro_writer, pro_total) values "
        "('P3', 'บ้านเล็ก', 'Laura', 2)");
  }

  void SavePicture(const char* name, Qt::GlobalColor color) {
    QImage image(40, 50, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString((shop_.Folder() / "picture" / name).string())));
  }

  void Open(const char* mode = "0") {
    part_mode = mode;
    window_ = items_ = new TRef_Part_Rent;
    frame_.ShowChild(items_);
  }
  void GoTo(const char* code) {
    ASSERT_TRUE(items_->Register().Browse().Locate("PRO_NO", {plat::VarFromString(code)}, 0));
  }
  // The columns of one item as "a|b|...", UTF-8.
  std::string Item(const std::string& code, const std::string& columns) {
    const std::vector<std::string> rows =
        Rows("select " + columns + " from product where pro_no = '" + code + "'");
    return rows.empty() ? "(none)" : rows.front();
  }
  // The codes the search panel's list holds, in its order.
  static std::vector<QString> Listed(plat::ui::DataGrid& list) {
    plat::TDataSet& rows = *list.DataSource()->DataSet();
    std::vector<QString> codes;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      codes.push_back(plat::ui::ToQString(rows.FieldByName("PRO_NO")->AsString()));
    }
    rows.First();
    return codes;
  }
  QComboBox& Types() { return plat::ui::driver::Find<QComboBox>(*window_, "ComboProType"); }

  TRef_Part_Rent* items_ = nullptr;
};

TEST_F(ItemRegisterTest, AddAndCopyAddStartFromTheirDefaultsAndWriteTheFixedValues) {
  Open();
  EXPECT_EQ(Text("EditProNo"), "P1");
  EXPECT_EQ(Types().currentText(), "นวนิยาย");
  EXPECT_EQ(Text("LabelUnit"), "เล่ม");

  // A plain add empties the fields but keeps the note; the picture is the
  // placeholder.
  Click("AddButton");
  EXPECT_EQ(Text("EditProName"), "");
  EXPECT_EQ(Text("EditRPrice"), "0");
  EXPECT_EQ(Types().currentText(), "");
  EXPECT_EQ(Text("EditAttrib2"), "A-1");
  EXPECT_EQ(Text("LabelPict"), "temp.jpg");
  Click("CancelButton");
  EXPECT_EQ(items_->Register().State(), EditState::kNormal);
  EXPECT_EQ(Text("EditProNo"), "P3");  // a cancelled add shows the last item

  // A copy add keeps everything but the code and the name.
  GoTo("P1");
  Click("CopyAddButton");
  EXPECT_EQ(Text("EditProNo"), "");
  EXPECT_EQ(Text("EditProName"), "");
  EXPECT_EQ(Text("EditProWriter"), "ก.สุรางคนางค์");
  EXPECT_EQ(Text("EditRPrice"), "15");
  EXPECT_EQ(Types().currentText(), "นวนิยาย");
  Retype("EditProNo", "978616000004");  // its picture name fills PRO_PICT
  Retype("EditProName", "บ้านทรายทอง 2");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_EQ(Item("978616000004",
                 "pro_name, pro_writer, pro_type, pro_rprice, rent_d, pro_total, attrib, "
                 "attrib2, pro_pict, fine, f_vat, fp, in_stock, pro_rorder"),
            "บ้านทรายทอง 2|ก.สุรางคนางค์|01|15|3|4|978616000004|A-1|978616000004.jpg|0|1|0|2|0");
  EXPECT_EQ(Text("EditProNo"), "978616000004");

  // A price that is not a number is refused, its box named, and the add
  // goes on.
  Click("AddButton");
  Retype("EditProNo", "P5");
  Retype("EditBPrice", "abc");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), ElementsAre("ข้อมูลช่อง \"ราคาซื้อ\" ไม่ถูกต้อง: \"abc\" ไม่ใช่ตัวเลข"));
  EXPECT_EQ(items_->Register().State(), EditState::kAdd);
  EXPECT_EQ(Item("P5", "pro_no"), "(none)");
}

// The sale prices of the quantity breaks are typed with the item, saved and
// shown again; an item made elsewhere without them shows 0.
TEST_F(ItemRegisterTest, BreakPricesAreTypedSavedAndShown) {
  Open();
  EXPECT_EQ(Text("EditSP2"), "0");
  Click("AddButton");
  Retype("EditProNo", "P6");
  Retype("EditProName", "สมุดภาพ");
  Retype("EditSPrice", "60");
  Retype("EditSP2", "53.50");
  Retype("EditSP3", "50");
  Retype("EditSP4", "48");
  Retype("EditSP5", "45");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_EQ(Item("P6", "pro_sprice, pro_sp2, pro_sp3, pro_sp4, pro_sp5"), "60|53.5|50|48|45");
  GoTo("P1");
  GoTo("P6");
  EXPECT_EQ(Text("EditSP2"), "53.5");
  EXPECT_EQ(Text("EditSP5"), "45");
  EXPECT_TRUE(plat::ui::driver::SavePicture(
      *window_, plat::ui::testing::PictureDir() + "/TRef_Part_Rent_breaks.png"));
}

// Each search on a fresh panel: the search and its text, the boxes shown,
// the item the register then shows and the codes the list holds.
TEST_F(ItemRegisterTest, SearchPanelFindsByCodeNameAndParts) {
  struct Case {
    ItemSearchBy by;
    const char* text;
    std::vector<std::string> boxes;
    const char* shown;
    std::vector<QString> listed;  // the part searches list what they found
  };
  const std::vector<Case> cases = {
      {ItemSearchBy::kCode, " P2 ", {}, "P2", {}},
      {ItemSearchBy::kCode, "P%", {kNotFound}, "P1", {}},  // an equality, no wildcard
      {ItemSearchBy::kName, "บ้านเล็ก", {}, "P3", {}},
      {ItemSearchBy::kName, "บ้าน", {kNotFound}, "P1", {}},    // a part of a name finds nothing
      {ItemSearchBy::kName, "O'Brien's tale", {}, "P2", {}},  // a quote is data
      {ItemSearchBy::kPartOfName, "บ้าน", {}, "P1", {"P1", "P3"}},
      {ItemSearchBy::kPartOfName, "'Br", {}, "P2", {"P2"}},
      {ItemSearchBy::kPartOfName, "บ้าน_ล", {}, "P3", {"P3"}},      // "_" is one character
      {ItemSearchBy::kPartOfAuthor, "a", {}, "P2", {"P2", "P3"}},  // ordered by author
      {ItemSearchBy::kPartOfAuthor, "a_n", {}, "P2", {"P2"}},
      {ItemSearchBy::kPartOfAuthor, "zz", {kNotFound}, "P1", {}},
  };
  Open();
  auto& list = plat::ui::driver::Find<plat::ui::DataGrid>(*window_, "ListProduct");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GoTo("P1");
    Click("SearchButton");
    ASSERT_TRUE(Control("PanelSearch").isVisible());
    plat::ui::driver::Find<plat::ui::RadioGroup>(*window_, "RadioSearchBy")
        .SetItemIndex(static_cast<int>(c.by));
    Retype("EditSearch", QString::fromUtf8(c.text));
    Enter("EditSearch");  // moves to the panel's search button
    Enter("FindButton");
    EXPECT_EQ(NewBoxes(), c.boxes);
    EXPECT_EQ(Text("EditProNo").toStdString(), c.shown);
    if (!c.listed.empty()) {
      EXPECT_EQ(Listed(list), c.listed);
    }
    Click("BackButton");
    EXPECT_FALSE(Control("PanelSearch").isVisible());
  }
}

TEST_F(ItemRegisterTest, ListRowsAreCopiedIntoTheSearchTextAndFollowedOnEnter) {
  Open();
  Click("SearchButton");  // by name: the list in name order
  auto& list = plat::ui::driver::Find<plat::ui::DataGrid>(*window_, "ListProduct");
  QCoreApplication::processEvents();
  EXPECT_EQ(Listed(list), (std::vector<QString>{"P1", "P3", "P2"}));  // Thai sorts first
  plat::ui::driver::ClickCell(list, 1, 0);
  EXPECT_EQ(Text("EditSearch"), "บ้านเล็ก");
  plat::ui::driver::PressKey(list, Qt::Key_Return);
  EXPECT_EQ(Text("EditProNo"), "P3");
  EXPECT_TRUE(Control("BackButton").hasFocus());
}

TEST_F(ItemRegisterTest, AnItemInUseIsNotDeleted) {
  Exec("insert into v_rent (v_bill, v_code, qty, stk_post) values ('R1', 'P1', 1, 0)");
  Exec("insert into invoice1 (inv_no, pro_no, pro_qty, stk_post) values ('S1', 'P2', 1, 1)");
  Open();
  for (const char* code : {"P1", "P2"}) {
    GoTo(code);
    Click("DeleteButton");
    EXPECT_THAT(NewBoxes(), ElementsAre("ลบไม่ได้ : มีรายการเช่าหรือเอกสารซื้อขายที่ใช้หนังสือนี้อยู่"));
    EXPECT_EQ(Item(code, "pro_no"), code);
  }
  GoTo("P3");
  dialogs_.QueueAnswer(plat::mrYes);
  Click("DeleteButton");
  EXPECT_THAT(NewBoxes(), ElementsAre("ต้องการลบข้อมูลนี้ ?"));
  EXPECT_EQ(Item("P3", "pro_no"), "(none)");
}

TEST_F(ItemRegisterTest, PictureLabelShowsTheFileOrThatItIsMissingAndSavesTheCodesFile) {
  Open();
  EXPECT_EQ(Text("LabelPict"), "P1.jpg");
  const auto& picture = plat::ui::driver::Find<QLabel>(*window_, "ImagePict");
  EXPECT_GT(picture.pixmap().toImage().pixelColor(5, 5).red(), 200);
  GoTo("P2");
  EXPECT_EQ(Text("LabelPict"), "ไม่พบรูป ...");
  EXPECT_GT(picture.pixmap().toImage().pixelColor(5, 5).blue(), 200);  // temp.jpg
  Click("EditButton");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_EQ(Item("P2", "pro_pict"), "P2.jpg");
}

// The row names the item's picture file (its code + ".jpg") where the
// column holds that name; a code too long for it (a 13-digit ISBN in 16
// characters) is kept alone rather than cut to a name of no file, and the
// item's picture shows all the same.
TEST_F(ItemRegisterTest, PictureNameIsStoredWholeOrAsTheCodeAndThePictureShows) {
  SavePicture("9786161812345.jpg", Qt::red);
  Open();
  const auto& picture = plat::ui::driver::Find<QLabel>(*window_, "ImagePict");
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"P4", "P4.jpg"},
      {"978616000004", "978616000004.jpg"},  // just fits
      {"9786161812345", "9786161812345"},
  };
  for (const auto& [code, stored] : cases) {
    SCOPED_TRACE(code);
    Click("AddButton");
    Retype("EditProNo", QString::fromUtf8(code));
    Retype("EditProName", "ISBN");
    Click("SaveButton");
    EXPECT_THAT(NewBoxes(), IsEmpty());
    EXPECT_EQ(Item(code, "pro_pict"), stored);
  }
  GoTo("9786161812345");
  Click("EditButton");
  Click("SaveButton");
  EXPECT_EQ(Item("9786161812345", "pro_pict"), "9786161812345");
  EXPECT_EQ(Text("LabelPict"), "9786161812345.jpg");
  EXPECT_GT(picture.pixmap().toImage().pixelColor(5, 5).red(), 200);
}

TEST_F(ItemRegisterTest, StockLabelsFollowTheStockRule) {
  Exec("insert into order1 (inv_no, pro_no, pro_qty, stk_post) values ('B1', 'P1', 5, 2)");
  Exec("insert into invoice1 (inv_no, pro_no, pro_qty, stk_post) values ('S1', 'P1', 2, 1)");
  Exec("insert into v_rent (v_bill, v_code, qty, stk_post) values ('R1', 'P1', 3, 1)");
  Exec("insert into v_rent (v_bill, v_code, qty, stk_post) values ('R2', 'P1', 1, 0)");
  Open();
  const ItemStock stock = StockOfItem(shop_.Database().DatabaseName(), "P1");
  ASSERT_EQ(stock.BeforeRental(), 7);  // 4 + 5 - 2
  EXPECT_EQ(Text("LabelTotal"), "7");
  EXPECT_EQ(Text("LabelOut"), "3");
  EXPECT_EQ(Text("LabelAfterRent"), "4");
  EXPECT_EQ(Text("LabelPosition"), "ลำดับที่  1 จากจำนวน 3 รายการ");
  GoTo("P3");  // nothing but the entered quantity
  EXPECT_EQ(Text("LabelTotal"), "2");
  EXPECT_EQ(Text("LabelOut"), "0");
  EXPECT_EQ(Text("LabelAfterRent"), "2");
}

TEST_F(ItemRegisterTest, SearchModeHidesTheChangingButtons) {
  Open("1");
  for (const char* name : {"AddButton", "CopyAddButton", "EditButton", "DeleteButton",
                           "RefreshButton", "CancelButton", "SaveButton"}) {
    EXPECT_FALSE(Control(name).isVisible()) << name;
  }
  EXPECT_EQ(Control("Navigator").x(), 1);
  EXPECT_TRUE(Control("SearchButton").isVisible());
  EXPECT_TRUE(ReadOnly("EditProName"));
}

TEST_F(ItemRegisterTest, ComingBackKeepsTheEditAndItsTypedTypeWhichTheSaveStores) {
  Open();
  Click("EditButton");
  Types().setCurrentText(QString::fromUtf8("การ์ตูน"));
  Exec("insert into type (type_no, type_name) values ('03', 'สารคดี')");
  frame_.ShowChild(new TRef_Part_Rent);  // another window takes the front
  frame_.MdiArea().setActiveSubWindow(frame_.MdiArea().subWindowList().first());
  EXPECT_EQ(items_->Register().State(), EditState::kEdit);
  EXPECT_EQ(Types().currentText(), "การ์ตูน");
  EXPECT_EQ(Types().findText(QString::fromUtf8("สารคดี")), 2);  // the list is read again
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_EQ(Item("P1", "pro_type"), "02");
}

TEST_F(ItemRegisterTest, AMissingDatabaseFileIsReportedAndTheWindowsStayOpen) {
  db_file = (shop_.Folder() / "missing.abs").string();
  Open();
  window_ = new Tfind_product_code;
  frame_.ShowChild(window_);
  const std::vector<std::string> boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const std::string& box : boxes) EXPECT_THAT(box, ::testing::HasSubstr("missing.abs"));
  EXPECT_EQ(frame_.MdiArea().subWindowList().size(), 2);
}

}  // namespace
}  // namespace app
