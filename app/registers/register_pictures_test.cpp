// Pictures of the register windows in the normal and the add state, for a
// person to look at (RZ_UI_PICTURES), and the check that no caption is cut.

#include "app/registers/book_type_register.h"
#include "app/registers/grade_register.h"
#include "app/registers/item_list.h"
#include "app/registers/item_register.h"
#include "app/registers/member_register.h"
#include "app/shop/testing/register_test_support.h"

namespace app {
namespace {

// Each test stores a row, mostly with long Thai texts that put the layout under strain, opens one
// register on it and clicks through its states, taking a picture under a separate name in each.
// The pictures are compared with nothing; what can fail here is the caption check, made once the
// window is shown and again where a search panel opens.
class RegisterPicturesTest : public testing::RegisterWindowTest {};

TEST_F(RegisterPicturesTest, BookTypes) {
  Exec("insert into type (type_no, type_name) values ('01', 'นวนิยายแปลภาษาไทย')");
  window_ = new TRef_Book_Type;
  frame_.ShowChild(window_);
  ExpectCaptionsFit();
  Picture("book_types_normal");
  Click("AddButton");
  Picture("book_types_add");
}

TEST_F(RegisterPicturesTest, Grades) {
  Exec("insert into grade (grade, other_unit, disc_per) values ('A', 3, 12.5)");
  window_ = new TRef_Grade;
  frame_.ShowChild(window_);
  ExpectCaptionsFit();
  Picture("grades_normal");
  Click("AddButton");
  Picture("grades_add");
}

// The grade is stored first because the member's row names it.
TEST_F(RegisterPicturesTest, Members) {
  Exec("insert into grade (grade, other_unit, disc_per) values ('A', 3, 12.5)");
  Exec(
      "insert into customer_rent (cust_no, cust_name, cust_sex, cust_birth, cust_add1, "
      "cust_add4, cust_group) values ('M0001', 'สมหญิง ศรีสุขใจ', '2', '12/04/2520', "
      "'99/1 ซอยพหลโยธิน 7 แขวงสามเสนใน', 'กรุงเทพมหานคร', 'A')");
  window_ = new TRef_Cust;
  frame_.ShowChild(window_);
  ExpectCaptionsFit();
  Picture("members_normal");
  Click("AddButton");
  Picture("members_add");
  // Leaves the add state, so that the search is pictured from normal browsing.
  Click("CancelButton");
  Click("SearchButton");
  Picture("members_search");
}

TEST_F(RegisterPicturesTest, Items) {
  Exec("insert into type (type_no, type_name) values ('01', 'นวนิยายแปลภาษาไทย')");
  Exec(
      "insert into product (pro_no, pro_name, pro_writer, pro_publishing, pro_unit, pro_type, "
      "pro_rprice, earn, fine_c, rent_d, pro_total, attrib2) values ('9786161812345', "
      "'แฮร์รี่ พอตเตอร์ กับศิลาอาถรรพ์', 'เจ. เค. โรว์ลิ่ง - สุมาลี', 'นานมีบุ๊คส์', 'เล่ม', '01', 20, "
      "100, 5, 3, 2, 'ชั้น ก-3')");
  // Set before the window is created, as is the other value further down, so each window is opened
  // under its own mode.
  part_mode = "0";
  window_ = new TRef_Part_Rent;
  frame_.ShowChild(window_);
  ExpectCaptionsFit();
  Picture("items_normal");
  Click("AddButton");
  Picture("items_add");
  Click("CancelButton");
  Click("SearchButton");
  // Checked a second time because the search panel is now open.
  ExpectCaptionsFit();
  Picture("items_search_panel");
  // The fixture keeps one window pointer, so the first window is closed before the second takes
  // its place.
  window_->close();

  part_mode = "1";
  window_ = new TRef_Part_Rent;
  frame_.ShowChild(window_);
  Picture("items_search_mode");
}

TEST_F(RegisterPicturesTest, ItemList) {
  Exec(
      "insert into product (pro_no, pro_name, pro_unit, pro_group, pro_total) values "
      "('9786161812345', 'แฮร์รี่ พอตเตอร์ กับศิลาอาถรรพ์', 'เล่ม', 'G1', 3)");
  window_ = new Tfind_product_code;
  frame_.ShowChild(window_);
  ExpectCaptionsFit();
  // window_ is held as the general window type, so the cast is needed to reach the list's own
  // Search.
  static_cast<Tfind_product_code*>(window_)->Search();
  Retype("EditSearch", "%");
  Enter("EditSearch");
  Picture("item_list");
}

}  // namespace
}  // namespace app
