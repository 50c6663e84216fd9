/*
 * Drives the party register windows as a user would, with clicks, typed text and Enter, and checks
 * the controls, the message boxes and the rows in the database. Tests insert the rows they need
 * first and then open a window, because it loads them at its first activation. One parameterized
 * test runs the same add and delete path for all three kinds; the others cover editing, refused
 * input, searching, focus order and pictures. NewBoxes() is read after an action to see which
 * messages that action raised.
 */
#include "app/registers/parties/party_register.h"

#include <QComboBox>
#include <QRadioButton>

#include "app/shop/testing/register_test_support.h"
#include "platform/ui/data_aware/data_grid.h"

namespace app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the window opened last in window_, which the helpers act on. A test that opens a second
// window therefore works on that one from then on.
class PartyRegisterTest : public testing::RegisterWindowTest {
 protected:
  PartyRegister& Open(PartyKind kind) {
    auto* window = new PartyRegister(kind);
    window_ = window;
    frame_.ShowChild(window);
    return *window;
  }
  // Whether the control has the window's focus (the window need not be the
  // active one).
  bool Focused(const char* name) { return window_->focusWidget() == &Control(name); }
  QComboBox& Terms() { return plat::ui::driver::Find<QComboBox>(*window_, "ComboTerm"); }
  // Goes through the whole search: open the panel, choose, type, Enter. `by` indexes the radio
  // buttons in the order they are found, 0 for the code and 1 for the name. The choice is clicked
  // before the text is typed, so the text is searched under the new choice.
  void Search(int by, const QString& text) {
    Click("SearchButton");
    const auto choices = Control("SearchBy").findChildren<QRadioButton*>();
    plat::ui::driver::Click(*choices.at(by));
    Retype("EditSearch", text);
    Enter("EditSearch");
  }
};

// What each kind keeps, and that a party trade documents name stays.
struct KindCase {
  const char* name;
  PartyKind kind;
  const char* caption;
  const char* code_caption;
  const char* table;
  // A document that names the party P1.
  const char* document;
  // Typed into the boxes of an add, and the row that the save writes.
  std::vector<std::pair<const char*, const char*>> typed;
  // Reads the saved row back; its columns are compared as one string joined with "|".
  const char* written_sql;
  const char* written;
  // The message expected when deleting the party that the document names.
  const char* in_use;
};

class PartyKindTest : public PartyRegisterTest, public ::testing::WithParamInterface<KindCase> {};

// P1 is named by a document and P2 is not, so one delete has to be refused and the other has to go
// through. Afterwards an add shows the defaults of the kind and writes its own columns.
TEST_P(PartyKindTest, AddsWithTheKindsColumnsAndKeepsPartiesThatDocumentsName) {
  const KindCase& c = GetParam();
  const std::string table = c.table;
  // The staff table has its own name for the code column; the other two tables share cust_no.
  const std::string code = table == "sale" ? "sale_no" : "cust_no";
  for (const char* party : {"P1", "P2"}) {
    Exec(QString::fromStdString("insert into " + table + " (" + code + ") values ('" + party +
                                "')"));
  }
  Exec(QString::fromUtf8(c.document));
  PartyRegister& window = Open(c.kind);
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.caption));
  EXPECT_EQ(Text("LabelCode"), QString::fromUtf8(c.code_caption));
  const bool staff = c.kind == PartyKind::kStaff;
  EXPECT_EQ(Control("EditFax").isVisible(), !staff);
  EXPECT_EQ(Control("ComboTerm").isVisible(), !staff);
  EXPECT_EQ(Control("EditSalary").isVisible(), staff);

  // The window starts on the first row in code order, which is P1.
  EXPECT_EQ(Text("EditCode"), "P1");
  Click("DeleteButton");
  // Exactly one box is expected: the refusal comes in place of the question whether to delete.
  EXPECT_THAT(NewBoxes(), ElementsAre(c.in_use));
  // Moves to P2, the party that no document names.
  window.Register().Browse().Last();
  // The answer is queued before the click because the question is asked and answered while the
  // click is being handled.
  dialogs_.QueueAnswer(plat::mrYes);
  Click("DeleteButton");
  EXPECT_THAT(NewBoxes(), ElementsAre("ต้องการลบข้อมูลนี้ ?"));
  EXPECT_THAT(Rows("select " + code + " from " + table), ElementsAre("P1"));

  Click("AddButton");
  // The defaults are checked before anything is typed over them.
  if (staff) {
    EXPECT_EQ(Text("EditSalary"), "0");
    EXPECT_EQ(Text("EditCommission"), "0");
  } else {
    EXPECT_EQ(Terms().currentText(), "สด");
    EXPECT_EQ(Terms().count(), 16);
  }
  for (const auto& [box, text] : c.typed) Retype(box, QString::fromUtf8(text));
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_EQ(window.Register().State(), EditState::kNormal);
  // The row also holds values nobody typed: for trade parties the term "สด" and the discount 0.
  EXPECT_THAT(Rows(c.written_sql), ElementsAre(c.written));
}

// The customer's name contains single quotes, so that case also shows that typed text reaches the
// table unchanged. The supplier case leaves fax and grade untouched.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PartyKindTest,
    ::testing::Values(
        KindCase{"Customers",
                 PartyKind::kCustomer,
                 " ทะบียนลูกค้า",
                 "รหัสลูกค้า",
                 "customer",
                 "insert into invoice (inv_no, cust_no) values ('IV010000001', 'P1')",
                 {{"EditCode", "N1"},
                  {"EditName", "ร้าน 'ดี' ค้า"},
                  {"EditFax", "02-7654321"},
                  {"EditGrade", "A"}},
                 "select cust_name, cust_fax, cust_cre, cust_disc, cust_group from customer"
                 " where cust_no = 'N1'",
                 "ร้าน 'ดี' ค้า|02-7654321|สด|0|A",
                 "ลบไม่ได้ : มีเอกสารขายที่ใช้ลูกค้ารายนี้อยู่"},
        KindCase{"Suppliers",
                 PartyKind::kSupplier,
                 " ทะเบียนผู้ขาย",
                 "รหัสผู้ขาย",
                 "supply",
                 "insert into order0 (inv_no, cust_no) values ('RC030000001', 'P1')",
                 {{"EditCode", "N1"}, {"EditName", "โรงพิมพ์"}, {"EditZip", "10110"}},
                 "select cust_name, cust_zip, cust_cre, cust_disc from supply where cust_no = 'N1'",
                 "โรงพิมพ์|10110|สด|0",
                 "ลบไม่ได้ : มีเอกสารรับสินค้าที่ใช้ผู้ขายรายนี้อยู่"},
        // Staff named by an intake document only: both document tables count.
        KindCase{"Staff",
                 PartyKind::kStaff,
                 " ทะเบียนพนักงาน",
                 "รหัสพนักงาน",
                 "sale",
                 "insert into order0 (inv_no, sale_no) values ('RC030000001', 'P1')",
                 {{"EditCode", "N1"},
                  {"EditName", "สมศรี"},
                  {"EditSalary", "15000.5"},
                  {"EditCommission", "2.5"}},
                 "select sale_name, salary, sale_com from sale where sale_no = 'N1'",
                 "สมศรี|15000.5|2.5",
                 "ลบไม่ได้ : มีเอกสารที่ใช้พนักงานคนนี้อยู่"}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// Changing C1 to C7 must update the old row, not add a second one. The stored discount 50 and the
// cust_attn value have no box on the form, so they show whether an edit leaves other columns
// alone.
TEST_F(PartyRegisterTest, EditOfTheCodeUpdatesTheRowByItsOldCodeAndKeepsItsDiscount) {
  Exec(
      "insert into customer (cust_no, cust_name, cust_cre, cust_disc, cust_attn)"
      " values ('C1', 'ร้านเก่า', '30 ว.', 50, 'คุณเอ')");
  Exec("insert into customer (cust_no, cust_name) values ('C2', 'ร้านสอง')");
  PartyRegister& window = Open(PartyKind::kCustomer);
  EXPECT_EQ(Terms().currentText(), "30 ว.");
  EXPECT_TRUE(Terms().isEnabled());  // the list can always be opened
  Click("EditButton");
  Retype("EditCode", "C7");
  Retype("EditName", "ร้านเดิม");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_EQ(window.Register().State(), EditState::kNormal);
  EXPECT_EQ(Text("EditCode"), "C7");
  // Columns without a value read as empty text, hence the trailing bars for C2. It was not edited
  // and must stay as inserted.
  EXPECT_THAT(Rows("select cust_no, cust_name, cust_cre, cust_disc, cust_attn from customer"
                   " order by cust_no"),
              ElementsAre("C2|ร้านสอง|||", "C7|ร้านเดิม|30 ว.|50|คุณเอ"));
}

// The edit is on S1, the first row, so landing on S2 after the cancel shows the move to the last
// row and not a plain return.
TEST_F(PartyRegisterTest, TermNotOfferedIsRefusedAndCancelShowsTheLastRow) {
  Exec("insert into supply (cust_no, cust_name, cust_cre) values ('S1', 'หนึ่ง', 'สด')");
  Exec("insert into supply (cust_no, cust_name, cust_cre) values ('S2', 'สอง', '7 ว.')");
  PartyRegister& window = Open(PartyKind::kSupplier);
  Click("EditButton");
  // Sets a text that is not among the terms, as typing into the box would.
  Terms().setCurrentText("10 ว.");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), ElementsAre("ข้อมูลเครดิตไม่ถูกต้อง"));
  // The refused save leaves the window in its edit state, so the user can correct the term and
  // save again.
  EXPECT_EQ(window.Register().State(), EditState::kEdit);
  EXPECT_TRUE(Focused("ComboTerm"));
  Click("CancelButton");
  EXPECT_THAT(NewBoxes(), ElementsAre("ข้อมูล ถูกยกเลิก... "));
  EXPECT_EQ(Text("EditCode"), "S2");
  // Neither the refused save nor the cancel may have touched the stored terms.
  EXPECT_THAT(Rows("select cust_cre from supply order by cust_no"), ElementsAre("สด", "7 ว."));
}

// A text box takes no more characters than its column stores.
TEST_F(PartyRegisterTest, TextBoxesTakeWhatTheirColumnsStore) {
  Open(PartyKind::kCustomer);
  Click("AddButton");
  // Types five characters more than fit and expects exactly the width to remain: for the grade,
  // six nines go in and one stays.
  for (const auto& [box, width] : {std::pair{"EditCode", 5}, {"EditGrade", 1}, {"EditZip", 5}}) {
    Retype(box, QString(width + 5, QChar(u'9')));
    EXPECT_EQ(Text(box).size(), width) << box;
  }
}

// A number box holding what is not a number names the box and says why;
// the register stays in its state with the typed values.
TEST_F(PartyRegisterTest, ANumberBoxThatHoldsNoNumberIsNamed) {
  // The code and the name are valid in each round, so the number box under test is the sole reason
  // for the refusal. The cases cover a thousands comma, a percent sign and an empty box.
  PartyRegister& window = Open(PartyKind::kStaff);
  const struct {
    const char* box;
    const char* typed;
    const char* message;
  } cases[] = {
      {"EditSalary", "15,000",
       "ข้อมูลช่อง \"เงินเดือน\" ไม่ถูกต้อง: \"15,000\" ไม่ใช่ตัวเลข "
       "(พิมพ์ตัวเลขโดยไม่มีเครื่องหมายจุลภาค เช่น 15000)"},
      {"EditCommission", "5%", "ข้อมูลช่อง \"อัตราคอมมิสชั่น %\" ไม่ถูกต้อง: \"5%\" ไม่ใช่ตัวเลข"},
      {"EditSalary", "", "ข้อมูลช่อง \"เงินเดือน\" ไม่ถูกต้อง: ยังว่างอยู่ ต้องใส่ตัวเลข"},
  };
  for (const auto& c : cases) {
    Click("AddButton");
    Retype("EditCode", "N1");
    Retype("EditName", "สมศรี");
    Retype(c.box, c.typed);
    Click("SaveButton");
    EXPECT_THAT(NewBoxes(), ElementsAre(c.message));
    EXPECT_EQ(window.Register().State(), EditState::kAdd);
    EXPECT_TRUE(Focused(c.box));
    EXPECT_THAT(Rows("select sale_no from sale"), IsEmpty());
    // Cancelling brings the window back to where the next round can press Add again.
    Click("CancelButton");
    // Takes away the message of the cancel, so the next round sees just its own.
    NewBoxes();
  }
}

// All cases run in one window, one after another, so the row left by one case is the starting
// point of the next. In code order the rows are A01, A02, AB123, B01, b02.
TEST_F(PartyRegisterTest, SearchFindsACodeWhateverItsCaseOrTheFirstNameThatBeginsWithTheText) {
  Exec("insert into customer (cust_no, cust_name) values ('A01', 'สมหญิง')");
  Exec("insert into customer (cust_no, cust_name) values ('A02', 'สมชาย')");
  Exec("insert into customer (cust_no, cust_name) values ('B01', 'O''Neil 100% shop')");
  Exec("insert into customer (cust_no, cust_name) values ('b02', 'ABC')");
  Exec("insert into customer (cust_no, cust_name) values ('AB123', 'เต็มช่อง')");
  Open(PartyKind::kCustomer);
  struct Case {
    int by;  // 0 code, 1 name
    const char* text;
    const char* shown;
  };
  // The order of the entries matters. "xyz" expects b02 because the case before it ended there,
  // and "abc" expects B01 for the same reason: a name search that ignored case would have moved to
  // ABC on b02. For "สม" the answer is A01, although สมชาย on A02 sorts before it by name.
  const Case kCases[] = {
      {1, "สม", "A01"},           // the first in code order
      {0, "B02", "b02"},          // a code without regard to case
      {1, "xyz", "b02"},          // nothing found: the row stays
      {1, "O'Neil 100%", "B01"},  // quote and percent sign are text
      {1, "abc", "B01"},          // a name as typed
      {1, "สมช", "A02"},
      {0, "ab123", "AB123"},  // a code as wide as its column
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Search(c.by, QString::fromUtf8(c.text));
    EXPECT_EQ(Text("LabelSearch"), c.by == 0 ? "รหัสที่ต้องการค้นหา" : "ชื่อที่ต้องการค้นหา");
    // Enter closes the panel whether or not anything was found.
    EXPECT_FALSE(Control("SearchPanel").isVisible());
    EXPECT_EQ(Text("EditCode"), c.shown);
  }
}

// Suppliers are the kind whose facts let a click end the search, so no OK or Enter follows here.
TEST_F(PartyRegisterTest, ClickInTheSupplierSearchGridEndsTheSearch) {
  Exec("insert into supply (cust_no, cust_name) values ('S1', 'หนึ่ง')");
  Exec("insert into supply (cust_no, cust_name) values ('S2', 'สอง')");
  Open(PartyKind::kSupplier);
  Click("SearchButton");
  EXPECT_TRUE(Control("SearchPanel").isVisible());
  EXPECT_TRUE(Focused("EditSearch"));
  // Row 1 counts from 0, so this is the second supplier. The search is by name when the panel
  // opens, which is why the text becomes "สอง" and not S2.
  plat::ui::driver::ClickCell(plat::ui::driver::Find<plat::ui::DataGrid>(*window_, "Grid"), 1, 0);
  EXPECT_EQ(Text("EditSearch"), "สอง");
  EXPECT_FALSE(Control("SearchPanel").isVisible());
  EXPECT_EQ(Text("EditCode"), "S2");
}

// Follows the two ends of the Enter order: trade parties stop at the save button, staff return to
// the code for the next entry.
TEST_F(PartyRegisterTest, EnterLeadsCustomersToTheTermAndSaveAndStaffBackToTheCode) {
  Open(PartyKind::kCustomer);
  Click("AddButton");
  Enter("EditTel");
  EXPECT_TRUE(Focused("EditFax"));
  Enter("EditFax");
  EXPECT_TRUE(Focused("ComboTerm"));
  // Raises the signal directly, without opening the list; the jump to the grade hangs on this
  // signal and not on Enter.
  Terms().activated(3);  // a term chosen from the open list
  EXPECT_TRUE(Focused("EditGrade"));
  Enter("EditGrade");
  EXPECT_TRUE(Focused("SaveButton"));
  // Closed before the staff window opens; Open() then points window_ at the new one.
  window_->close();

  Open(PartyKind::kStaff);
  Click("AddButton");
  Enter("EditSalary");
  EXPECT_TRUE(Focused("EditCommission"));
  Enter("EditCommission");
  EXPECT_TRUE(Focused("EditCode"));
}

// Takes three pictures of each kind and checks that the captions fit. No supplier is inserted, so
// that kind is pictured without rows.
TEST_F(PartyRegisterTest, PicturesOfEachKindNormalAndAdding) {
  Exec(
      "insert into customer (cust_no, cust_name, cust_add1, cust_add2, cust_add4, cust_zip,"
      " cust_tel, cust_fax, cust_cre, cust_group) values ('C0001', 'บริษัท ศึกษาภัณฑ์พาณิชย์ จำกัด',"
      " '๑๒๓ ถนนสุขุมวิท', 'แขวงคลองเตย เขตคลองเตย', 'กรุงเทพมหานคร', '10110', '02-2581234',"
      " '02-2581235', '30 ว.', 'A')");
  Exec(
      "insert into sale (sale_no, sale_name, salary, sale_com) values ('S01', 'นางสาวสุภาพร ใจดี',"
      " 15000, 2.5)");
  const std::pair<PartyKind, const char*> kKinds[] = {{PartyKind::kCustomer, "customers"},
                                                      {PartyKind::kSupplier, "suppliers"},
                                                      {PartyKind::kStaff, "staff"}};
  for (const auto& [kind, name] : kKinds) {
    SCOPED_TRACE(name);
    Open(kind);
    ExpectCaptionsFit();
    Picture(QString("%1_normal").arg(name));
    Click("AddButton");
    Picture(QString("%1_add").arg(name));
    // Leaves the add before the search button is pressed, so the search picture starts from the
    // normal state.
    Click("CancelButton");
    Click("SearchButton");
    Picture(QString("%1_search").arg(name));
    window_->close();
  }
}

}  // namespace
}  // namespace app
