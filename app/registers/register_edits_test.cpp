// What every register of the rental side does with an edit in progress: a
// code that other rows use keeps its value (the rows would be left naming a
// code nobody has), and closing the window from its frame while adding or
// editing asks before what was typed is dropped.

#include <QImage>
#include <QMdiSubWindow>
#include <QPointer>
#include <filesystem>
#include <functional>

#include "app/registers/book_type_register.h"
#include "app/registers/grade_register.h"
#include "app/registers/item_register.h"
#include "app/registers/member_register.h"
#include "app/shop/data_folder.h"
#include "app/shop/database/sql_statement.h"
#include "app/shop/testing/register_test_support.h"

namespace app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Three parameterised tests run against four registers, the book types, grades, members and items,
// through one fixture. It fills a single set of rows that gives each register one code in use and
// one free code, then opens the window the case names. The tests work the window by the names of
// its buttons and boxes, and compare three things: the message boxes shown, the controller's edit
// state and the codes stored in the table. The controller pointer comes from the window, so it is
// used only while that window is open.
constexpr char kCloseUnsaved[] =
    "ข้อมูลที่กำลังเพิ่มหรือแก้ไขยังไม่ได้บันทึก ต้องการเลิกโดยไม่บันทึก ?";

// One register: how to open it, the control of its code, a code that other
// rows use and one that none uses, and why the used one cannot change.
struct RegisterCase {
  // Ends the test's name, so it must be unique among the cases and hold only letters and digits,
  // as GoogleTest requires.
  const char* what;
  std::function<std::pair<plat::ui::ChildWindow*, RegisterController*>()> open;
  const char* code_edit;
  const char* table;
  const char* used_code;
  const char* free_code;
  const char* refused;
};

class RegisterEditsTest : public testing::RegisterWindowTest,
                          public ::testing::WithParamInterface<RegisterCase> {
 protected:
  // Folders, rows and part_mode are all in place before the window is opened, so that it starts on
  // finished data.
  void SetUp() override {
    data_path = LocalPath(shop_.Folder().string() + "/");
    for (const char* folder : {"picture", "pict_member"}) {
      std::filesystem::create_directories(shop_.Folder() / folder);
      QImage image(20, 20, QImage::Format_RGB32);
      image.fill(Qt::gray);
      ASSERT_TRUE(
          image.save(QString::fromStdString((shop_.Folder() / folder / "temp.jpg").string())));
    }
    // Both members have grade A and both items type 01, while the rental line names P1 and M1.
    // That leaves 02, B, M2 and P2 as codes no other row names. Each table gets exactly two rows,
    // which the closing test counts on.
    Exec("insert into type (type_no, type_name) values ('01', 'นวนิยาย')");
    Exec("insert into type (type_no, type_name) values ('02', 'การ์ตูน')");
    Exec("insert into grade (grade, other_unit, disc_per) values ('A', 3, 10)");
    Exec("insert into grade (grade, other_unit, disc_per) values ('B', 2, 5)");
    Exec("insert into customer_rent (cust_no, cust_name, cust_group) values ('M1', 'สมชาย', 'A')");
    Exec("insert into customer_rent (cust_no, cust_name, cust_group) values ('M2', 'สมหญิง', 'A')");
    Exec("insert into product (pro_no, pro_name, pro_type) values ('P1', 'บ้านทรายทอง', '01')");
    Exec("insert into product (pro_no, pro_name, pro_type) values ('P2', 'บ้านเล็ก', '01')");
    Exec("insert into v_rent (v_code, m_code, qty, stk_post) values ('P1', 'M1', 1, 1)");
    part_mode = "0";
    const auto [window, controller] = GetParam().open();
    window_ = window;
    register_ = controller;
    code_column_ = register_->Description().code_column;
    frame_.ShowChild(window_);
  }
  // data_path is shared by the whole process, so it is emptied again for the tests that follow.
  ~RegisterEditsTest() override { data_path.clear(); }

  void Show(const char* code) { RefreshAndLocate(register_->Browse(), code_column_, code); }
  // Read from the table and not from the window, so it shows what was really saved and still works
  // once the window is gone.
  std::vector<std::string> Codes() {
    return Rows("select " + code_column_ + " from " + GetParam().table + " order by " +
                code_column_);
  }
  // The MDI frame around the window, there only after ShowChild and while the window lives.
  QMdiSubWindow& Frame() { return *qobject_cast<QMdiSubWindow*>(window_->parentWidget()); }

  RegisterController* register_ = nullptr;
  std::string code_column_;
};

TEST_P(RegisterEditsTest, ACodeInUseKeepsItsValue) {
  const RegisterCase& c = GetParam();
  const std::vector<std::string> before = Codes();
  Show(c.used_code);
  Click("EditButton");
  // No row has the code Z, so a refusal can only come from the old code being in use, not from a
  // duplicate.
  Retype(c.code_edit, "Z");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), ElementsAre(c.refused));
  EXPECT_EQ(register_->State(), EditState::kEdit);  // with the typed code, to be put back
  EXPECT_EQ(Text(c.code_edit), "Z");
  EXPECT_EQ(Codes(), before);

  // Saved with its own code, the rest of the row changes.
  Retype(c.code_edit, QString::fromUtf8(c.used_code));
  // The edit was never left, so this saves without another click on Edit. It shows that a row in
  // use can be saved as long as its code is unchanged.
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_EQ(register_->State(), EditState::kNormal);

  // A code nobody uses changes.
  Show(c.free_code);
  Click("EditButton");
  Retype(c.code_edit, "Z");
  Click("SaveButton");
  EXPECT_THAT(NewBoxes(), IsEmpty());
  EXPECT_EQ(register_->State(), EditState::kNormal);
  // Z sorts after the codes inserted, such as 01, A, M1 and P1, so the changed code is the last
  // one.
  EXPECT_EQ(Codes().back(), "Z");
}

TEST_P(RegisterEditsTest, ClosingWhileAddingOrEditingAsksFirst) {
  const RegisterCase& c = GetParam();
  // Turns null when the window is deleted, which the plain window_ pointer would not show.
  QPointer<plat::ui::ChildWindow> window(window_);
  struct Step {
    const char* button;  // the state to close in
    plat::TModalResult answer;
    bool closed;
  };
  // The step answered with yes must be last, as it leaves no window for another.
  for (const Step& step : std::vector<Step>{{"AddButton", plat::mrNo, false},
                                            {"EditButton", plat::mrNo, false},
                                            {"AddButton", plat::mrYes, true}}) {
    SCOPED_TRACE(step.button);
    ASSERT_FALSE(window.isNull());
    Click(step.button);
    Retype(c.code_edit, "Q");
    // Queued before the close, because the question is asked and answered within it.
    dialogs_.QueueAnswer(step.answer);
    Frame().close();
    // A deletion put off with deleteLater waits for the event loop, which does not run here;
    // without this the window would still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_THAT(NewBoxes(), ElementsAre(kCloseUnsaved));
    EXPECT_EQ(window.isNull(), step.closed);
    // Past this point register_ would point into a deleted window.
    if (step.closed) break;
    EXPECT_NE(register_->State(), EditState::kNormal);
    EXPECT_EQ(Text(c.code_edit), "Q");  // what was typed stays
    // Drops the typed Q, so the next step starts from the normal state.
    Click("CancelButton");
  }
  EXPECT_EQ(Codes().size(), 2u);  // nothing saved
}

TEST_P(RegisterEditsTest, ClosingWhileBrowsingAsksNothing) {
  QPointer<plat::ui::ChildWindow> window(window_);
  Frame().close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_THAT(NewBoxes(), IsEmpty());
}

// Takes the controller while the window's own type is still known, since the case keeps only a
// ChildWindow pointer.
template <typename Window>
std::pair<plat::ui::ChildWindow*, RegisterController*> Make() {
  auto* window = new Window;
  return {window, &window->Register()};
}

INSTANTIATE_TEST_SUITE_P(
    Registers, RegisterEditsTest,
    ::testing::Values(
        RegisterCase{"BookTypes", Make<TRef_Book_Type>, "EditTypeNo", "type", "01", "02",
                     "แก้ไขรหัสไม่ได้ : มีหนังสือที่ใช้ประเภทนี้อยู่"},
        RegisterCase{"Grades", Make<TRef_Grade>, "EditGrade", "grade", "A", "B",
                     "แก้ไขเกรดไม่ได้ : มีสมาชิกที่ใช้เกรดนี้อยู่"},
        RegisterCase{"Members", Make<TRef_Cust>, "EditCustNo", "customer_rent", "M1", "M2",
                     "แก้ไขรหัสไม่ได้ : สมาชิกนี้มีรายการเช่า-ยืมอยู่"},
        RegisterCase{"Items", Make<TRef_Part_Rent>, "EditProNo", "product", "P1", "P2",
                     "แก้ไขรหัสไม่ได้ : มีรายการเช่าหรือเอกสารซื้อขายที่ใช้หนังสือนี้อยู่"}),
    [](const ::testing::TestParamInfo<RegisterCase>& info) { return info.param.what; });

}  // namespace
}  // namespace app
