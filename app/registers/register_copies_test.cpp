// Two copies of the program editing one row of a register: the second
// save, of a row the first copy changed after the second read it, is
// refused with why and the stored row shown again, so that nothing of the
// first copy's change is lost. The first copy is a second process.
// A member whose stored code is longer than its box keeps it through both
// copies' saves. The item list shows and prints the stock another copy
// changed; the item register's moves meet another copy's lock.

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>

#include "app/registers/item_list.h"
#include "app/registers/item_register.h"
#include "app/registers/member_register.h"
#include "app/shop/app_values.h"
#include "app/shop/database/lock_wait_sign.h"
#include "app/shop/testing/damaged_page_test_support.h"
#include "app/shop/testing/other_copy_test_support.h"
#include "app/shop/testing/register_test_support.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/preview_window.h"
#include "platform/ui/data_aware/data_navigator.h"
#include "platform/ui/radio_group.h"

namespace app {
namespace {

constexpr char kChangedElsewhere[] =
    "ข้อมูลนี้ถูกแก้ไขจากเครื่องอื่นแล้ว ไม่ได้บันทึก ที่แสดงอยู่คือข้อมูลล่าสุด กรุณาแก้ไขใหม่อีกครั้ง";

class RegisterCopiesTest : public testing::RegisterDataFolderTest {};

// The other copy's part: in its member register, which shows the last
// member first, saves the name RZ_COPY_NAME for that member, as a clerk
// would, and is told nothing.
TEST(RegisterCopyChild, SavesTheLastMembersName) {
  if (std::getenv(testing::kCopyFile) == nullptr) GTEST_SKIP() << "run by the register tests";
  plat::ui::driver::Application();
  db_file = std::getenv(testing::kCopyFile);
  data_path = std::filesystem::path(db_file).parent_path().string() + "/";
  max_conn = 5;
  multi_user = true;
  plat::HeadlessDialogs dialogs;
  plat::ui::MainFrame frame;
  frame.show();
  auto* members = new TRef_Cust;
  frame.ShowChild(members);
  plat::ui::driver::Click(plat::ui::driver::Find<>(*members, "EditButton"));
  auto& name = plat::ui::driver::Find<QLineEdit>(*members, "EditCustName");
  name.clear();
  plat::ui::driver::Type(name, QString::fromUtf8(std::getenv("RZ_COPY_NAME")));
  plat::ui::driver::Click(plat::ui::driver::Find<>(*members, "SaveButton"));
  EXPECT_TRUE(dialogs.Texts().empty());
  members->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct RegisterCase {
  const char* name;
  std::function<plat::ui::ChildWindow*()> open;
  const char* other_copys_change;  // of the other copy's column
  const char* other_box;           // where the window shows that column
  const char* our_box;             // what this copy edits
  const char* stored;              // the row's two columns, "other|ours"
};

TEST_F(RegisterCopiesTest, SaveOfARowAnotherCopyChangedIsRefusedAndLosesNothing) {
  Exec("insert into customer_rent (cust_no, cust_name, cust_tel, cust_add1) "
       "values ('M1', 'สมชาย', '111', 'old')");
  Exec("insert into product (pro_no, pro_name, pro_writer) values ('P1', 'old name', 'W')");
  const RegisterCase cases[] = {
      {"members", [] { return new TRef_Cust; },
       "update customer_rent set cust_tel = '222' where cust_no = 'M1'", "EditTel", "EditAdd1",
       "select cust_tel, cust_add1 from customer_rent"},
      {"items", [] { return new TRef_Part_Rent; },
       "update product set pro_name = 'new name' where pro_no = 'P1'", "EditProName",
       "EditProWriter", "select pro_name, pro_writer from product"},
  };
  for (const RegisterCase& register_case : cases) {
    SCOPED_TRACE(register_case.name);
    window_ = register_case.open();
    frame_.ShowChild(window_);
    const std::string before = Rows(register_case.stored).front();
    Click("EditButton");
    testing::OtherCopy::RunStatement(shop_.FileName(), register_case.other_copys_change);
    const std::string changed = Rows(register_case.stored).front();
    ASSERT_NE(changed, before);
    Retype(register_case.our_box, "typed here");
    NewBoxes();
    Click("SaveButton");
    EXPECT_THAT(NewBoxes(), ::testing::ElementsAre(kChangedElsewhere));
    EXPECT_EQ(Rows(register_case.stored).front(), changed);
    // The stored row again, in the normal state.
    EXPECT_EQ(Text(register_case.other_box).toStdString() + "|" +
                  Text(register_case.our_box).toStdString(),
              changed);
    EXPECT_TRUE(Enabled("EditButton"));

    // Edited again from what is stored, it saves, keeping the other change.
    Click("EditButton");
    Retype(register_case.our_box, "typed here");
    Click("SaveButton");
    EXPECT_THAT(NewBoxes(), ::testing::IsEmpty());
    EXPECT_EQ(Rows(register_case.stored).front(),
              changed.substr(0, changed.find('|')) + "|typed here");
    window_->close();
  }
}

// A member whose code (by SQL) is longer than the code box: while this
// copy edits the member, another copy saves the member's name; this copy's
// save is refused as one of a changed row, not of a deleted one, and its
// save after that keeps both changes, the long code and one member.
TEST_F(RegisterCopiesTest, TwoCopiesSaveAMemberWhoseCodeIsLongerThanItsBox) {
  Exec("insert into customer_rent (cust_no, cust_name, cust_tel) values ('M9LONGCODE', 'ยาว', '111')");
  window_ = new TRef_Cust;
  frame_.ShowChild(window_);
  EXPECT_EQ(Text("EditCustNo"), "M9LONGCODE");
  Click("EditButton");
  Retype("EditTel", "222");
  testing::OtherCopy::RunChild(shop_.FileName(), "RegisterCopyChild.SavesTheLastMembersName",
                               {{"RZ_COPY_NAME", QString::fromUtf8("ยาว แก้ชื่อ")}});
  const char* stored = "select cust_no, cust_name, cust_tel from customer_rent";
  EXPECT_THAT(Rows(stored), ::testing::ElementsAre("M9LONGCODE|ยาว แก้ชื่อ|111"));
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), ::testing::ElementsAre(kChangedElsewhere));
  EXPECT_EQ(Text("EditCustName"), "ยาว แก้ชื่อ");

  Click("EditButton");
  Retype("EditTel", "222");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), ::testing::IsEmpty());
  EXPECT_THAT(Rows(stored), ::testing::ElementsAre("M9LONGCODE|ยาว แก้ชื่อ|222"));
}

// Another copy rents an item out while this copy's item list shows it: the
// list's printout, and then its next search, show the stock as stored at
// that moment.
TEST_F(RegisterCopiesTest, ItemListPrintsAndSearchesTheStockAsStoredThen) {
  Exec("insert into product (pro_no, pro_name, pro_total) values ('L304', 'เล่มสุดท้าย', 2)");
  auto* list = new Tfind_product_code;
  window_ = list;
  frame_.ShowChild(list);
  Retype("EditSearch", "L304");
  auto& search_by = plat::ui::driver::Find<plat::ui::RadioGroup>(*list, "RadioSearchBy");
  plat::ui::driver::Click(*search_by.findChildren<QRadioButton*>().at(2));  // by code
  const auto listed = [list] {
    rz::TRZQuery& rows = list->Query1();
    rows.First();
    return rows.FieldByName("m_pro_total")->AsString() + "|" +
           rows.FieldByName("total_after_rent")->AsString();
  };
  ASSERT_EQ(list->Query1().RecordCount(), 1);
  EXPECT_EQ(listed(), "2|2");
  const std::string rent_one =
      "insert into v_rent (v_bill, v_code, qty, stk_post) values ('R1', 'L304', 1, 1)";
  testing::OtherCopy::RunStatement(shop_.FileName(), rent_one);

  Click("PrintButton");
  QPointer<plat::report::TQRPreview> preview;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* shown = qobject_cast<plat::report::TQRPreview*>(top); shown && shown->isVisible()) {
      preview = shown;
    }
  }
  ASSERT_NE(preview, nullptr);
  const QTemporaryDir dir;
  const QString pdf = dir.filePath("items.pdf");
  plat::report::testing::PrintNextDialogToPdf(pdf, 0, 0, 20000);
  plat::ui::driver::Click(plat::ui::driver::Find<QWidget>(*preview, "print"));
  QDeadlineTimer limit(20000);
  while (!QFile::exists(pdf) && !limit.hasExpired()) QCoreApplication::processEvents();
  const QString printed = plat::report::testing::PdfText(pdf);
  EXPECT_TRUE(printed.contains(QRegularExpression("\\b2 1\\b"))) << printed.toStdString();
  plat::report::testing::RunTool(
      "pdftoppm", {"-r", "80", "-png", "-singlefile", pdf,
                   plat::ui::testing::PictureDir() + "/item_list_printout_after_other_copy"});
  preview->close();
  QCoreApplication::processEvents();

  testing::OtherCopy::RunStatement(shop_.FileName(), rent_one);
  Enter("EditSearch");
  ASSERT_EQ(list->Query1().RecordCount(), 1);
  EXPECT_EQ(listed(), "2|0");
  Picture("item_list_after_other_copy");
}

// A search of the item list whose stock meets another copy's lock on the
// rental lines says it is a lock, not a damaged file, and shows no list;
// the next search, once the copy let go, reads the stock afresh.
TEST_F(RegisterCopiesTest, ItemListSearchMeetingAnotherCopysLockIsToldAsALock) {
  Exec("insert into product (pro_no, pro_name, pro_total) values ('L310', 'ก', 4)");
  Exec("insert into product (pro_no, pro_name, pro_total) values ('M311', 'ข', 2)");
  Exec("insert into v_rent (v_bill, v_code, qty, stk_post) values ('R1', 'L310', 1, 1)");
  const testing::ShopErrorTexts as_the_program_words_them;
  LockWaitWatch watch{std::chrono::milliseconds(500)};
  rz::SetLockWaitWatcher(&watch);
  auto* list = new Tfind_product_code;
  window_ = list;
  frame_.ShowChild(list);
  Retype("EditSearch", "31");
  auto& search_by = plat::ui::driver::Find<plat::ui::RadioGroup>(*list, "RadioSearchBy");
  plat::ui::driver::Click(*search_by.findChildren<QRadioButton*>().at(3));  // part of a code
  ASSERT_EQ(list->Query1().RecordCount(), 2);
  NewBoxes();
  {
    const auto copy = testing::OtherCopy::HoldingTable(shop_.FileName(), "v_rent", 3000);
    Retype("EditSearch", "L3");
    Enter("EditSearch");
    QCoreApplication::processEvents();
    const std::vector<std::string> told = NewBoxes();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "เครื่องอื่นกำลังใช้ข้อมูลนี้อยู่ ยังทำรายการนี้ไม่ได้ตอนนี้ กรุณารอสักครู่ แล้วลองใหม่อีกครั้ง");
    EXPECT_FALSE(list->Query1().Active());
    Picture("item_list_after_other_copys_lock");
    EXPECT_TRUE(copy->Finished());
  }
  for (const char* part : {"L3", "31"}) {
    Retype("EditSearch", part);
    Enter("EditSearch");
    EXPECT_THAT(NewBoxes(), ::testing::IsEmpty()) << part;
    rz::TRZQuery& rows = list->Query1();
    ASSERT_TRUE(rows.Active());
    rows.First();
    EXPECT_EQ(rows.FieldByName("PRO_NO")->AsString() + " " +
                  rows.FieldByName("m_pro_total")->AsString() + "|" +
                  rows.FieldByName("total_after_rent")->AsString(),
              "L310 4|3");
  }
  rz::SetLockWaitWatcher(nullptr);
}

// Moves in the item register while another copy holds a table it reads:
// the stock lines (the move is made, its figures cannot be read) and the
// items (the move itself cannot be read). Each time the register stands on
// one item with that item's figures or none, its navigator usable, and
// the next move or refresh reads again once the other copy let go.
TEST_F(RegisterCopiesTest, ItemRegisterMovesMeetingAnotherCopysLock) {
  Exec("insert into product (pro_no, pro_name, pro_total) values ('L300', 'a', 1)");
  Exec("insert into product (pro_no, pro_name, pro_total) values ('L301', 'b', 2)");
  Exec("insert into product (pro_no, pro_name, pro_total) values ('L302', 'c', 3)");
  Exec("insert into v_rent (v_bill, v_code, qty, stk_post) values ('R1', 'L301', 2, 1)");
  LockWaitWatch watch{std::chrono::milliseconds(500)};
  rz::SetLockWaitWatcher(&watch);
  window_ = new TRef_Part_Rent;
  frame_.ShowChild(window_);
  auto& navigator = plat::ui::driver::Find<plat::ui::DataNavigator>(*window_, "Navigator");
  using plat::ui::NavigateButton;
  const auto shown = [this] {
    return Text("EditProNo").toStdString() + " " + Text("LabelTotal").toStdString() + "/" +
           Text("LabelOut").toStdString() + "/" + Text("LabelAfterRent").toStdString();
  };
  const auto usable = [&navigator](NavigateButton button) {
    return navigator.Button(button)->isEnabled();
  };
  // A move while another copy holds the table for hold_ms: the clerk is
  // told once; the copy, still running, is given back.
  const auto move_meeting_lock = [&](const char* table, int hold_ms, NavigateButton button) {
    auto copy = testing::OtherCopy::HoldingTable(shop_.FileName(), table, hold_ms);
    plat::ui::driver::Click(*navigator.Button(button));
    EXPECT_EQ(NewBoxes().size(), 1u);
    return copy;
  };
  ASSERT_EQ(shown(), "L300 1/0/1");

  // The move is made; the figures of the item reached cannot be read.
  auto copy = move_meeting_lock("v_rent", 1500, NavigateButton::kNext);
  EXPECT_EQ(shown(), "L301 //");
  EXPECT_TRUE(copy->Finished());
  EXPECT_TRUE(usable(NavigateButton::kNext));
  Click("RefreshButton");
  EXPECT_EQ(shown(), "L301 2/2/0");

  // The last item cannot be read; the other copy lets go while the clerk
  // reads the box.
  copy = move_meeting_lock("product", 800, NavigateButton::kLast);
  EXPECT_EQ(shown(), "L301 2/2/0");
  EXPECT_TRUE(copy->Finished());
  for (const NavigateButton button : {NavigateButton::kFirst, NavigateButton::kPrior,
                                      NavigateButton::kNext, NavigateButton::kLast}) {
    EXPECT_TRUE(usable(button)) << static_cast<int>(button);
  }
  Click("RefreshButton");
  EXPECT_EQ(shown(), "L301 2/2/0");

  // The other copy still holds the lock when the box is closed: the
  // register stays on the item it showed.
  copy = move_meeting_lock("product", 3000, NavigateButton::kFirst);
  EXPECT_EQ(shown(), "L301 2/2/0");
  Picture("item_register_kept_after_other_copys_lock");
  EXPECT_TRUE(copy->Finished());
  EXPECT_TRUE(usable(NavigateButton::kNext));
  plat::ui::driver::Click(*navigator.Button(NavigateButton::kLast));
  EXPECT_EQ(shown(), "L302 3/0/3");
  Picture("item_register_after_other_copys_lock");
  rz::SetLockWaitWatcher(nullptr);
}

}  // namespace
}  // namespace app
