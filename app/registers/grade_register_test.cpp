/*
 * Drives the grade register through its window and compares the fields, message boxes and stored
 * grades. Every test starts from grades A and B with one member in B, and the window opens on A,
 * the first row. The tests cover adding with default values, renaming a grade, refusing text in a
 * number field and refusing to delete a grade in use.
 */
#include "app/registers/grade_register.h"

#include "app/shop/testing/register_test_support.h"
#include "platform/ui/data_aware/data_navigator.h"

namespace app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class GradeTest : public testing::RegisterWindowTest {
 protected:
  void SetUp() override {
    Exec("insert into grade (grade, other_unit, disc_per) values ('A', 3, 10)");
    Exec("insert into grade (grade, other_unit, disc_per) values ('B', 2, 5)");
    // Member M1 makes B the grade in use, while A stays free to be renamed.
    Exec("insert into customer_rent (cust_no, cust_name, cust_group) values ('M1', 'สมชาย', 'B')");
    window_ = grades_ = new TRef_Grade;
    frame_.ShowChild(grades_);
  }

  std::vector<std::string> Grades() {
    return Rows("select grade, other_unit, disc_per from grade order by grade");
  }

  TRef_Grade* grades_ = nullptr;
};

TEST_F(GradeTest, NewGradeStartsWithOneItemAndNoDiscountAndEnterLeadsToSave) {
  EXPECT_EQ(Text("EditGrade"), "A");  // the first row, once loaded
  EXPECT_EQ(Text("EditUnits"), "3");
  Click("AddButton");
  EXPECT_EQ(Text("EditGrade"), "");
  EXPECT_EQ(Text("EditUnits"), "1");
  EXPECT_EQ(Text("EditDiscount"), "0");
  EXPECT_TRUE(Enabled("AddButton"));  // stays usable while adding

  // Enter walks the description's order, letter, units, discount, save, so the last Enter stores
  // the row without a click.
  Retype("EditGrade", "C");
  Enter("EditGrade");
  Retype("EditUnits", "4");
  Enter("EditUnits");
  Retype("EditDiscount", "2.5");
  Enter("EditDiscount");
  Enter("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_THAT(Grades(), ElementsAre("A|3|10", "B|2|5", "C|4|2.5"));
  EXPECT_EQ(Text("EditGrade"), "C");
  // In the normal state Enter in the discount stays there.
  Enter("EditDiscount");
  EXPECT_TRUE(Control("EditDiscount").hasFocus());
}

TEST_F(GradeTest, ChangedGradeLetterUpdatesTheRowItHad) {
  Click("EditButton");
  Retype("EditGrade", "D");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  // The list is ordered by letter, so the renamed A now follows B; its unchanged 3 and 10 show it
  // is the same grade.
  EXPECT_THAT(Grades(), ElementsAre("B|2|5", "D|3|10"));
  EXPECT_EQ(Text("EditGrade"), "D");
}

TEST_F(GradeTest, UnitsThatAreNoNumberAreRefusedAndStayTyped) {
  Click("EditButton");
  Retype("EditUnits", "x");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(),
              ElementsAre("ข้อมูลช่อง \"เช่า-ยืมได้ / หน่วย\" ไม่ถูกต้อง: \"x\" ไม่ใช่ตัวเลข"));
  // A refused save must stay in edit with the typed text, so the user can correct it; the stored
  // rows are unchanged.
  EXPECT_EQ(grades_->Register().State(), EditState::kEdit);
  EXPECT_EQ(Text("EditUnits"), "x");
  EXPECT_THAT(Grades(), ElementsAre("A|3|10", "B|2|5"));
}

TEST_F(GradeTest, GradeOfAMemberIsNotDeleted) {
  // The window opens on A, so it has to move to the last row to reach B, the grade M1 holds.
  plat::ui::driver::Find<plat::ui::DataNavigator>(*window_, "Navigator")
      .BtnClick(plat::ui::NavigateButton::kLast);
  EXPECT_EQ(Text("EditGrade"), "B");
  Click("DeleteButton");
  // No answer is queued and no question appears: the usage check refuses before asking for
  // confirmation.
  EXPECT_THAT(NewBoxes(), ElementsAre("ลบไม่ได้ : มีสมาชิกที่ใช้เกรดนี้อยู่"));
  EXPECT_THAT(Grades(), ElementsAre("A|3|10", "B|2|5"));
}

}  // namespace
}  // namespace app
