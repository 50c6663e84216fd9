/*
 * Drives the book type register through its real window against a test shop database, checking
 * message boxes, edit state, controls and stored rows. One long test walks a table of steps
 * through add, edit, cancel and delete, where each step starts from what the previous one left.
 * Two shorter tests cover activation: returning to a window in the middle of an add, and returning
 * to one whose database file cannot be opened.
 */
#include "app/registers/book_type_register.h"

#include <functional>

#include "app/shop/testing/register_test_support.h"

namespace app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kDuplicate[] = "รหัสข้อมูลซ้ำ ...";
constexpr char kNoCode[] = "ไม่มีข้อมูลรหัส ... ";
constexpr char kDeletedElsewhere[] = "ข้อมูลนี้ถูกลบจากเครื่องอื่นแล้ว ไม่ได้บันทึก";

class BookTypeTest : public testing::RegisterWindowTest {
 protected:
  // The rows must exist before the window is shown, because showing it activates the form and
  // loads the types.
  void SetUp() override {
    Exec("insert into type (type_no, type_name) values ('01', 'นวนิยาย')");
    Exec("insert into type (type_no, type_name) values ('02', 'การ์ตูน')");
    // Item P1 uses type 02, so the last step's delete of 02 is refused. That step expects the
    // refusal as its sole box, which shows that usage is checked before the user is asked to
    // confirm.
    Exec("insert into product (pro_no, pro_name, pro_type) values ('P1', 'หนังสือ', '02')");
    // The fixture's window_ and book_types_ point to the same window; the typed pointer gives
    // access to Register().
    window_ = book_types_ = new TRef_Book_Type;
    frame_.ShowChild(book_types_);
  }

  // The types as "code|name" in code order.
  std::vector<std::string> Types() {
    return Rows("select type_no, type_name from type order by type_no");
  }
  // Returns the row's TYPE_AUTO as text. at(0) throws when no row has the code, so a missing row
  // fails the test instead of comparing as empty.
  std::string Auto(const std::string& code) {
    return Rows("select type_auto from type where type_no = '" + code + "'").at(0);
  }

  TRef_Book_Type* book_types_ = nullptr;
};

// The whole register pattern, one step after another on one window: what
// each step shows, the state it leaves and the rows of `type` after it.
TEST_F(BookTypeTest, RegisterPatternStepByStep) {
  // One line of the table: act runs first, then the other members are compared with the window and
  // the database. Steps cannot be reordered or dropped freely, since a later one relies on the
  // rows and the state left before it.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> boxes;
    EditState state;
    std::vector<std::string> types;
    const char* shown_code;  // the code field afterwards
  };
  const std::vector<std::string> start = {"01|นวนิยาย", "02|การ์ตูน"};
  const std::vector<std::string> added = {"01|นวนิยาย", "02|การ์ตูน", "03|สารคดี 'โลก'"};
  const std::vector<std::string> changed = {"01|นวนิยาย", "02|การ์ตูน", "04|สารคดีโลก"};
  // Filled by the step that adds 03 and read by the later step that renames it; the lambdas
  // capture it by reference, so the value carries over.
  std::string auto_of_03;
  const std::vector<Step> steps = {
      {"opening shows the last type", [] {}, {}, EditState::kNormal, start, "02"},
      {"add empties the fields", [&] { Click("AddButton"); }, {}, EditState::kAdd, start, ""},
      {"a taken code is refused on Enter",
       [&] {
         Retype("EditTypeNo", "01");
         Enter("EditTypeNo");
       },
       {kDuplicate},
       EditState::kAdd,
       start,
       "01"},
      {"a save without a code is refused",
       [&] {
         Retype("EditTypeNo", "");
         Click("SaveButton");
       },
       {kNoCode},
       EditState::kAdd,
       start,
       ""},
      {"a taken code is refused at save too",
       [&] {
         Retype("EditTypeNo", "02");
         Click("SaveButton");
       },
       {kDuplicate},
       EditState::kAdd,
       start,
       "02"},
      {"Enter walks code, name and presses save",
       [&] {
         Retype("EditTypeNo", "03");
         Enter("EditTypeNo");
         Retype("EditTypeName", "สารคดี 'โลก'");  // a quote is data, not SQL
         Enter("EditTypeName");
         Enter("SaveButton");
         auto_of_03 = Auto("03");
       },
       {},
       EditState::kNormal,
       added,
       "03"},
      {"an edit to a taken code is refused and keeps the typed values",
       [&] {
         Click("EditButton");
         Retype("EditTypeNo", "01");
         Retype("EditTypeName", "ใหม่");
         Click("SaveButton");
       },
       {kDuplicate},
       EditState::kEdit,
       added,
       "01"},
      {"cancel shows the row again",
       [&] { Click("CancelButton"); },
       {},
       EditState::kNormal,
       added,
       "03"},
      {"an edit that changes the code updates the same row",
       [&] {
         Click("EditButton");
         Retype("EditTypeNo", "04");
         Retype("EditTypeName", "สารคดีโลก");
         Click("SaveButton");
         // The same TYPE_AUTO under the new code shows that the row was updated in place, not
         // deleted and inserted again.
         EXPECT_EQ(Auto("04"), auto_of_03);
       },
       {},
       EditState::kNormal,
       changed,
       "04"},
      {"a save of a row deleted meanwhile is refused with why",
       [&] {
         Click("EditButton");
         Retype("EditTypeName", "หายไป");
         // Deletes the row behind the open edit, as another machine would, so that the save finds
         // nothing to update.
         Exec("delete from type where type_no = '04'");
         Click("SaveButton");
         // Puts 04 back for the delete steps that follow. The browse still has to be refreshed and
         // moved to the last row, or the window would not be standing on the new record.
         Exec("insert into type (type_no, type_name) values ('04', 'สารคดีโลก')");
         book_types_->Register().Browse().Refresh();
         book_types_->Register().Browse().Last();
       },
       {kDeletedElsewhere},
       EditState::kNormal,
       changed,
       "04"},
      {"delete answered No keeps the row",
       [&] {
         // Queued before the click because the question is asked, and needs its answer, while the
         // click is being handled.
         dialogs_.QueueAnswer(plat::mrNo);
         Click("DeleteButton");
       },
       {"ต้องการลบข้อมูลนี้ ?"},
       EditState::kNormal,
       changed,
       "04"},
      {"delete answered Yes removes it and shows the last row",
       [&] {
         dialogs_.QueueAnswer(plat::mrYes);
         Click("DeleteButton");
       },
       {"ต้องการลบข้อมูลนี้ ?"},
       EditState::kNormal,
       start,
       "02"},
      {"a type that items use is not deleted",
       [&] { Click("DeleteButton"); },
       {"ลบไม่ได้ : มีหนังสือที่ใช้ประเภทนี้อยู่"},
       EditState::kNormal,
       start,
       "02"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // NewBoxes gives the boxes shown since its previous call, so an unexpected box fails the step
    // that raised it.
    EXPECT_EQ(NewBoxes(), step.boxes);
    EXPECT_STREQ(EditStateText(book_types_->Register().State()), EditStateText(step.state));
    EXPECT_EQ(Types(), step.types);
    EXPECT_EQ(Text("EditTypeNo").toStdString(), step.shown_code);
    // The controls follow from the state: normal means a read-only code with add and navigator
    // enabled and save disabled; add and edit turn all four round.
    const bool normal = step.state == EditState::kNormal;
    EXPECT_EQ(ReadOnly("EditTypeNo"), normal);
    EXPECT_EQ(Enabled("AddButton"), normal);
    EXPECT_EQ(Enabled("Navigator"), normal);
    EXPECT_EQ(Enabled("SaveButton"), !normal);
  }
}

// FormActivate returns early unless the state is normal. Without that, coming back would run Load
// and Last in the middle of the add and put 09 at risk.
TEST_F(BookTypeTest, ComingBackToTheWindowKeepsAnAddInProgress) {
  Click("AddButton");
  Retype("EditTypeNo", "09");
  frame_.ShowChild(new TRef_Book_Type);  // another window takes the front
  // subWindowList lists windows in creation order by default, so first() is the register opened in
  // SetUp.
  frame_.MdiArea().setActiveSubWindow(frame_.MdiArea().subWindowList().first());
  EXPECT_EQ(book_types_->Register().State(), EditState::kAdd);
  EXPECT_EQ(Text("EditTypeNo"), "09");
}

// The data folder pointed at a folder without a database (as "ใช้ค่า Default"
// leaves it): the register cannot open its file, says so, and says so again,
// rather than ending the program, each time it comes back to the front.
TEST_F(BookTypeTest, ARegisterWhoseFileCannotBeOpenedSurvivesComingBack) {
  book_types_->close();
  // No event loop runs here, so deletions posted by close have to be delivered by hand.
  // book_types_ must not be used after this.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  NewBoxes();
  // Set before the next register is created, so that it is the one that meets the missing file.
  db_file = (shop_.Folder() / "elsewhere" / "dat_rent.abs").string();
  frame_.ShowChild(new TRef_Book_Type);
  const std::vector<std::string> first = NewBoxes();
  // ASSERT rather than EXPECT, because front() on an empty vector is undefined.
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first.front().find("does not exist"), std::string::npos) << first.front();
  auto* other = new TRef_Book_Type;
  frame_.ShowChild(other);
  // Drops the second register's own complaints, so the boxes checked at the end come from the
  // first one's return.
  NewBoxes();
  other->close();  // the first register comes back to the front
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  frame_.MdiArea().setActiveSubWindow(frame_.MdiArea().subWindowList().first());
  // The failed register is still in the normal state, so its activation tries to load again and
  // reports again.
  EXPECT_FALSE(NewBoxes().empty());
}

}  // namespace
}  // namespace app
