// Two copies of the program editing one row of a register: the second
// save, of a row the first copy changed after the second read it, is
// refused with why and the stored row shown again, so that nothing of the
// first copy's change is lost. The first copy is a second process.

#include <functional>

#include "app/registers/item_register.h"
#include "app/registers/member_register.h"
#include "app/shop/app_values.h"
#include "app/shop/testing/other_copy_test_support.h"
#include "app/shop/testing/register_test_support.h"

namespace app {
namespace {

constexpr char kChangedElsewhere[] =
    "ข้อมูลนี้ถูกแก้ไขจากเครื่องอื่นแล้ว ไม่ได้บันทึก ที่แสดงอยู่คือข้อมูลล่าสุด กรุณาแก้ไขใหม่อีกครั้ง";

class RegisterCopiesTest : public testing::RegisterDataFolderTest {};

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

}  // namespace
}  // namespace app
