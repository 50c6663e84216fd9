/*
 * Drives the member register through its window, pressing buttons and typing into named controls,
 * then checks both what the screen shows and what customer_rent holds. The first fixture seeds
 * three members and opens the register on them. A test that needs other rows closes the window,
 * changes the table and opens a new one, setting window_ and members_ together because the helpers
 * look controls up through window_. The second fixture adds a long list of members, damages one
 * page of the shop's file and repeats a given check for the damages applied to it.
 */
#include "app/registers/member_register.h"

#include <QComboBox>
#include <filesystem>
#include <fstream>

#include "app/shop/testing/damaged_page_test_support.h"
#include "app/shop/testing/register_test_support.h"
#include "platform/data/variant_convert.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/data_aware/data_navigator.h"
#include "platform/ui/radio_group.h"

namespace app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MemberTest : public testing::RegisterWindowTest {
 protected:
  void SetUp() override {
    // The data folder is a global path. It is set before the window opens, since the photo lookup
    // depends on it, and the destructor clears it so that later tests do not inherit it.
    data_path = shop_.Folder().string() + "/";
    std::filesystem::create_directories(shop_.Folder() / "pict_member");
    // The grades go in as B and then A, so finding A first in the list shows that the register
    // sorts them.
    Exec("insert into grade (grade, other_unit, disc_per) values ('B', 2, 5)");
    Exec("insert into grade (grade, other_unit, disc_per) values ('A', 3, 10)");
    Exec(
        "insert into customer_rent (cust_no, cust_name, cust_sex, cust_group) "
        "values ('M1', 'สมชาย ใจดี', '1', 'A')");
    Exec(
        "insert into customer_rent (cust_no, cust_name, cust_sex, cust_group) "
        "values ('M2', 'สมหญิง รักเรียน', '2', 'B')");
    // M3 has a sex that is neither "1" nor "2", no grade and no photo. It is also the last code,
    // so the register opens on this odd case.
    Exec("insert into customer_rent (cust_no, cust_name, cust_sex) values ('M3', 'ไม่ระบุ', '9')");
    // This rental line is what makes M2 undeletable; the other two members have none.
    Exec("insert into v_rent (v_code, m_code, qty, stk_post) values ('P1', 'M2', 1, 1)");
    window_ = members_ = new TRef_Cust;
    frame_.ShowChild(members_);
  }
  ~MemberTest() override { data_path.clear(); }

  QComboBox& Combo(const char* name) { return plat::ui::driver::Find<QComboBox>(*window_, name); }
  // Gives the member as one text with the columns joined by "|" in the order of the select, or an
  // empty list when no row has the code.
  std::vector<std::string> Member(const std::string& code) {
    return Rows(
        "select cust_no, cust_name, cust_sex, cust_group, cust_pict from customer_rent "
        "where cust_no = '" +
        code + "'");
  }

  TRef_Cust* members_ = nullptr;
};

TEST_F(MemberTest, SexIsStoredAsOneOrTwoAndTheGradeAsShown) {
  EXPECT_EQ(Text("EditCustNo"), "M3");             // the last member, once loaded
  EXPECT_EQ(Combo("ComboSex").currentText(), "");  // neither "1" nor "2"
  EXPECT_EQ(Combo("ComboGrade").count(), 2);
  EXPECT_EQ(Combo("ComboGrade").itemText(0), "A");

  Click("AddButton");
  Retype("EditCustNo", "M4");
  Retype("EditCustName", "มานี มีนา");
  Combo("ComboSex").setCurrentIndex(1);
  // The text of the box is what gets stored, so a grade missing from the list is saved as typed.
  Combo("ComboGrade").setCurrentText("C");  // a grade typed, not in the list
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_THAT(Member("M4"), ElementsAre("M4|มานี มีนา|2|C|M4.jpg"));
  EXPECT_EQ(Text("LabelCustPict"), "M4.jpg");

  // An edit that changes the code keeps the member's other values.
  Click("EditButton");
  Retype("EditCustNo", "M5");
  Combo("ComboSex").setCurrentIndex(0);
  Click("SaveButton");
  // The row is renamed, not copied: nothing is left under M4, and the picture name has moved to
  // the new code along with it.
  EXPECT_THAT(Member("M4"), IsEmpty());
  EXPECT_THAT(Member("M5"), ElementsAre("M5|มานี มีนา|1|C|M5.jpg"));
}

// A member whose stored code is longer than the code box (written by SQL or
// an import): the box shows it whole, so a save of another field keeps it;
// a new member's code is held to the box again.
TEST_F(MemberTest, ACodeLongerThanTheBoxIsShownWholeAndKeptByASave) {
  members_->close();
  // Deletion by deleteLater waits for the event loop. Sending the deferred deletes by hand
  // destroys the old window now, before the row is added and a new window opens.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Exec("insert into customer_rent (cust_no, cust_name, cust_sex) values ('M9LONGCODE', 'ยาว', '1')");
  window_ = members_ = new TRef_Cust;
  frame_.ShowChild(members_);
  // "M9LONGCODE" sorts after M3, so the new window opens on it without any search.
  EXPECT_EQ(Text("EditCustNo"), "M9LONGCODE");
  Picture("TRef_Cust_long_code");
  Click("EditButton");
  Retype("EditCustName", "ยาว แก้ชื่อ");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_THAT(Rows("select cust_no, cust_name from customer_rent where cust_no like 'M9%'"),
              ElementsAre("M9LONGCODE|ยาว แก้ชื่อ"));
  EXPECT_EQ(Text("EditCustNo"), "M9LONGCODE");
  Click("AddButton");
  Retype("EditCustNo", "M12345");
  // The box takes five characters when a new code is typed, so the sixth of "M12345" is dropped.
  EXPECT_EQ(Text("EditCustNo"), "M1234");
  Click("CancelButton");
}

// With no member yet, the first one takes the sex and the grade that the
// lists show, as every later one does.
TEST_F(MemberTest, FirstMemberTakesTheSexAndGradeTheListsShow) {
  members_->close();
  Exec("delete from v_rent");
  Exec("delete from customer_rent");
  window_ = members_ = new TRef_Cust;
  frame_.ShowChild(members_);
  EXPECT_EQ(Text("EditCustNo"), "");
  // No row was shown, so the lists still stand on the first entries picked at activation: index 0
  // of the sex list, stored as "1", and grade A.
  EXPECT_EQ(Combo("ComboSex").currentText(), "ชาย");
  EXPECT_EQ(Combo("ComboGrade").currentText(), "A");
  Click("AddButton");
  Retype("EditCustNo", "M1");
  Retype("EditCustName", "สมชาย ใจดี");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_THAT(Member("M1"), ElementsAre("M1|สมชาย ใจดี|1|A|M1.jpg"));
}

TEST_F(MemberTest, EnterWalksTheFieldsInTheRegistersOrderToSave) {
  Click("AddButton");
  // Written out again on purpose, not read from the register, so that a change of the register's
  // Enter order shows up here.
  const std::vector<const char*> order = {
      "EditCustNo", "EditCustName", "ComboSex",       "EditBirth",     "EditCard",   "EditApprove",
      "EditExpire", "EditAdd1",     "EditAdd2",       "EditAdd4",      "EditZip",    "EditTel",
      "EditFax",    "EditEmail",    "EditMemApprove", "EditMemExpire", "ComboGrade", "SaveButton"};
  Retype("EditCustNo", "M9");
  // Each step checks the control after the one that got Enter, so the loop stops one short:
  // SaveButton is the last to receive the focus and is not pressed.
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    Enter(order[i]);
    EXPECT_TRUE(Control(order[i + 1]).hasFocus()) << order[i];
  }
}

TEST_F(MemberTest, PhotoFallsBackToThePlaceholder) {
  // The content is no image, yet the label is still expected to name the file: what the label
  // reports is whether a file was found for the code.
  std::ofstream(shop_.Folder() / "pict_member" / "M1.jpg") << "not a picture";
  EXPECT_EQ(Text("LabelPhoto"), "ไม่พบรูป ...");  // M3 has no file
  // M1 is the first code, so this one step brings up the member whose file was written above.
  plat::ui::driver::Find<plat::ui::DataNavigator>(*window_, "Navigator")
      .BtnClick(plat::ui::NavigateButton::kFirst);
  EXPECT_EQ(Text("LabelPhoto"), "M1.jpg");
}

TEST_F(MemberTest, CardFollowsTheSettingAtEveryPressAndEnvelopeAlwaysPreviews) {
  Click("CardButton");  // no settings row: nothing
  EXPECT_EQ(members_->Printout(), nullptr);
  // Setting "4" is layout mCard5, one of the cards with a barcode, so finding MemberCode shows
  // that the new row was read at this press without reopening the register.
  Exec("insert into rent_sys (of_no, line8) values ('00001', '4')");
  Click("CardButton");
  ASSERT_NE(members_->Printout(), nullptr);
  EXPECT_NE(members_->Printout()->QuickRep().FindElement("MemberCode"), nullptr);
  // Closing the window runs the AfterPreview handler, which resets the printout.
  members_->Printout()->QuickRep().PreviewWindow()->close();
  EXPECT_EQ(members_->Printout(), nullptr);  // freed with its preview
  // "7" is a digit but lies outside "0" to "4", so no layout is chosen and the press opens
  // nothing.
  Exec("update rent_sys set line8 = '7'");
  Click("CardButton");
  EXPECT_EQ(members_->Printout(), nullptr);
  Click("EnvelopeButton");
  ASSERT_NE(members_->Printout(), nullptr);
  EXPECT_NE(members_->Printout()->QuickRep().FindElement("MemberAddress1"), nullptr);
  EXPECT_THAT(NewBoxes(), IsEmpty());
}

TEST_F(MemberTest, MemberWithRentalLinesIsNotDeleted) {
  // The register opens on M3, so it is first moved to the member with the rental line.
  ASSERT_TRUE(members_->Register().Browse().Locate("CUST_NO", {plat::VarFromString("M2")}, 0));
  Click("DeleteButton");
  // The text is the common "cannot delete" opening followed by the register's own reason, which is
  // stored as Thai bytes in member_register.cpp.
  EXPECT_THAT(NewBoxes(), ElementsAre("ลบไม่ได้ : สมาชิกนี้มีรายการเช่า-ยืมอยู่"));
  EXPECT_THAT(Member("M2"), ::testing::SizeIs(1));
}

TEST_F(MemberTest, SearchPanelFindsByCodeOrNameBeginning) {
  Click("SearchButton");
  EXPECT_TRUE(Control("SearchPanel").isVisible());
  auto& list = plat::ui::driver::Find<plat::ui::DataGrid>(*window_, "ListMember");
  // In code order M1 would stand in the first row. M3's name there shows that the list is sorted
  // by name.
  EXPECT_EQ(plat::ui::driver::CellText(list, 0, 1), "ไม่ระบุ");  // by name, in name order

  // The beginning "สมห" fits M2 but not M1, whose name goes on differently after "สม". Enter then
  // replaces the typed part with the full name found.
  Retype("EditSearch", "สมห");
  Enter("EditSearch");
  EXPECT_EQ(Text("EditSearch"), "สมหญิง รักเรียน");
  Click("BackButton");
  EXPECT_FALSE(Control("SearchPanel").isVisible());
  EXPECT_EQ(Text("EditCustNo"), "M2");

  Click("SearchButton");
  // Index 0 searches by code. The lower-case "m1" finds M1, so the case of the typed code does not
  // matter.
  plat::ui::driver::Find<plat::ui::RadioGroup>(*window_, "SearchBy").SetItemIndex(0);
  Retype("EditSearch", "m1");
  Enter("EditSearch");
  EXPECT_EQ(Text("EditSearch"), "M1");
  // After a search the focus is on the back button, so a second Enter closes the search and leaves
  // the register on the member found.
  EXPECT_TRUE(Control("BackButton").hasFocus());
  Enter("BackButton");
  EXPECT_EQ(Text("EditCustNo"), "M1");
}

// A long member list with a damaged page of members amid it, told as the
// program tells it.
class DamagedMembersTest : public MemberTest {
 protected:
  void WithEachDamagedPageOfMembers(const std::function<void()>& look) {
    members_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One transaction around the 1200 inserts avoids a commit for each row.
    Exec("START TRANSACTION");
    for (int i = 0; i < 1200; ++i) {
      Exec(QString::fromUtf8("insert into customer_rent (cust_no, cust_name, cust_sex) values "
                             "('L%1', 'สมาชิก %1', '1')")
               .arg(1000 + i));
    }
    Exec("COMMIT");
    // The database is closed before its file is searched for pages and damaged.
    shop_.Database().Close();
    const std::vector<int64_t> pages = testing::RecordPagesHolding(shop_.FileName(), "L1");
    // At least three pages are needed for the middle one to have others on both sides: with three,
    // index 3 / 2 = 1 is the second. Some members can then be read before the damage is met.
    ASSERT_GE(pages.size(), 3u);
    testing::WithEachPageDamage(shop_.FileName(), pages[pages.size() / 2], [&] {
      // The window is opened and destroyed inside the callback, so no register carries rows read
      // under one damage over to the next.
      window_ = members_ = new TRef_Cust;
      frame_.ShowChild(members_);
      look();
      members_->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
  }

  testing::ShopErrorTexts error_texts_;
};

// Moving on through the register or its search list to the damaged page:
// the members read before it are not the list, so after the one Thai box
// neither shows any.
TEST_F(DamagedMembersTest, MovingOnToTheDamagedPageLeavesNoMembersShown) {
  WithEachDamagedPageOfMembers([this] {
    auto& navigator = plat::ui::driver::Find<plat::ui::DataNavigator>(*window_, "Navigator");
    QAbstractButton& next = *navigator.Button(plat::ui::NavigateButton::kNext);
    plat::ui::driver::Click(*navigator.Button(plat::ui::NavigateButton::kFirst));
    ASSERT_EQ(Text("EditCustNo"), "L1000");
    // The table holds 1203 members, so 1300 steps are enough to cross it and still end the loop if
    // no box comes. A new message box or a disabled button stops it earlier.
    for (int step = 0; step < 1300 && next.isEnabled() && dialogs_.Texts().size() == boxes_seen_;
         ++step) {
      plat::ui::driver::Click(next);
    }
    testing::ExpectToldUnreadFigures(NewBoxes(), "customer_rent");
    // The dataset is closed by the failed read, so the rows read before the damage cannot be taken
    // for the whole list, and the boxes go blank with it.
    EXPECT_FALSE(members_->Register().Browse().Active());
    EXPECT_EQ(Text("EditCustNo"), "");
    EXPECT_EQ(Text("EditCustName"), "");
    EXPECT_FALSE(next.isEnabled());
    // Read anew (after a repair, say), it stands on its first member.
    Click("RefreshButton");
    EXPECT_THAT(NewBoxes(), IsEmpty());
    EXPECT_EQ(Text("EditCustNo"), "L1000");

    Click("SearchButton");
    auto& list = plat::ui::driver::Find<plat::ui::DataGrid>(*window_, "ListMember");
    // The list must hold rows at first, or the empty list checked at the end would prove nothing.
    ASSERT_GT(list.model()->rowCount(), 0);
    // Paging down reads further into the list until the damage brings up a box; the limit of 300
    // keeps the loop finite if none appears.
    for (int page = 0; page < 300 && dialogs_.Texts().size() == boxes_seen_; ++page) {
      plat::ui::driver::PressKey(list, Qt::Key_PageDown);
    }
    // Lets queued events run before the boxes are counted and the list is checked.
    QCoreApplication::processEvents();
    testing::ExpectToldUnreadFigures(NewBoxes(), "customer_rent");
    EXPECT_EQ(list.model()->rowCount(), 0);
  });
}

}  // namespace
}  // namespace app
