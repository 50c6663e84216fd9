// The counter beside another copy of the program (a second process on the
// same file): no question is awaited under the line's locks, a save that
// meets the other copy's lock shows the wait and gives up with the lock
// message, writing nothing, and only a lock is reported as one.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>

#include "app/counter/rent_line.h"
#include "app/counter/testing/counter_test_support.h"
#include "app/shop/database/lock_wait_sign.h"
#include "app/shop/testing/other_copy_test_support.h"

namespace app {
namespace {

constexpr char kChangedElsewhere[] =
    "ข้อมูลนี้ถูกแก้ไขจากเครื่องอื่นแล้ว ไม่ได้บันทึก ที่แสดงอยู่คือข้อมูลล่าสุด กรุณาแก้ไขใหม่อีกครั้ง";
// The line another copy returned, refused on every retry.
constexpr char kOnReturnSlip[] =
    "รายการนี้คืนแล้วตามใบคืนเลขที่ RETN2000077 จึงลบ แก้ไข หรือยกเลิกจากหน้านี้ไม่ได้";
constexpr char kLockMessage[] = "ไม่สามารถบันทึกข้อมูล ขณะนี้ได้ อาจเกิดจาก User อื่นกำลัง Lock ข้อมูล อยู่ ";

// Another copy takes B001 back late, with a fine of 15.
constexpr char kLateReturn[] =
    "update v_rent set R_BILL = 'RETN2000077', FINE_R = 2, FINE_BATH = 15, STK_RET = 1, "
    "F_END = '3', STK_POST = 0 where V_CODE = 'B001'";

// The other copy's part: rents RZ_COPY_ITEM to M0002 as a further line of
// slip RENT2000050, waiting for the stock lock about half a second, and
// writes the outcome's number to RZ_COPY_OUT.
TEST(CounterCopyChild, RentsALine) {
  if (std::getenv(testing::kCopyFile) == nullptr) GTEST_SKIP() << "run by the counter tests";
  rz::TRZDatabase database;
  testing::ConnectCopy(database);
  NewRentalLine line;
  ASSERT_TRUE(ReadRentedItem("other_copy", std::getenv("RZ_COPY_ITEM"), line.item));
  line.member = "M0002";
  line.type_vat = "1";
  line.today = ThaiDay(1, 3, 2551);
  line.rent_bill = "RENT2000050";
  const RentResult result = AddRentalLine(database, line, {25, 20, false});
  database.Close();
  QFile out(std::getenv("RZ_COPY_OUT"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(std::to_string(static_cast<int>(result.outcome)).c_str());
}

// Answers the first-slip question only after another copy has rented a
// line meanwhile, keeping what that copy's rental came to.
class QuestionAnsweredLate : public plat::HeadlessDialogs {
 public:
  explicit QuestionAnsweredLate(std::string file) : file_(std::move(file)) {}

  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override {
    QTemporaryDir dir;
    const QString out = dir.filePath("outcome");
    testing::OtherCopy::RunChild(file_, "CounterCopyChild.RentsALine",
                                 {{"RZ_COPY_ITEM", "B001"}, {"RZ_COPY_OUT", out}});
    QFile result(out);
    if (result.open(QIODevice::ReadOnly)) other_outcome = result.readAll().toInt();
    HeadlessDialogs::InputQuery(caption, prompt, value);
    value = "000001";
    return true;
  }

  int other_outcome = -1;

 private:
  std::string file_;
};

class CounterCopiesTest : public RentCounterTest {
 protected:
  ~CounterCopiesTest() override { rz::SetLockWaitWatcher(nullptr); }

  // The program's watch over lock waits, with a patience that keeps the
  // test short.
  void WatchWaits() { rz::SetLockWaitWatcher(&watch_); }

  LockWaitWatch watch_{std::chrono::milliseconds(1000)};
};

TEST_F(CounterCopiesTest, FirstSlipQuestionIsAskedBeforeTheLinesLocks) {
  OpenCounter("1");
  Member("M0001");
  QuestionAnsweredLate question(shop_.FileName());
  Scan("B002");  // the visit's first line: the first slip number is asked
  EXPECT_EQ(question.other_outcome, static_cast<int>(RentOutcome::kAdded));
  EXPECT_EQ(shop_.Column("select V_BILL from v_rent where V_CODE = 'B001'"),
            std::vector<std::string>{"RENT2000050"});
  EXPECT_EQ(shop_.Column("select V_BILL from v_rent where V_CODE = 'B002'"),
            std::vector<std::string>{"RENT2000051"});
}

// Renting, correcting, returning and cancelling a return while another copy
// holds the rental lines: each shows the wait, gives up with the lock
// message well before the other copy lets go, and leaves the lines as they
// were; the counter goes on afterwards.
TEST_F(CounterCopiesTest, SavesThatMeetAnotherCopysLockGiveUpWithTheLockMessage) {
  OpenCounter("1");
  Member("M0001");
  Scan("B001");  // numbered before the other copy comes
  WatchWaits();
  const auto lines = [this] { return shop_.Column("select AUTO, QTY from v_rent"); };
  const std::vector<std::string> before = lines();
  const auto expect_gives_up = [&](const char* what, const std::function<void()>& save) {
    SCOPED_TRACE(what);
    const int signs = LockWaitSign::TimesShown();
    const size_t boxes = dialogs_.Texts().size();
    {
      const auto copy = testing::OtherCopy::HoldingTable(shop_.FileName(), "v_rent", 6000);
      const auto start = std::chrono::steady_clock::now();
      save();
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    }
    EXPECT_GT(LockWaitSign::TimesShown(), signs);
    ASSERT_GT(dialogs_.Texts().size(), boxes);
    EXPECT_EQ(plat::ui::ToQString(dialogs_.Texts()[boxes]).toStdString(), kLockMessage);
    EXPECT_EQ(lines(), before);
  };
  expect_gives_up("renting", [&] { Scan("B001"); });
  expect_gives_up("correcting", [&] {
    ClickButton("Button10");
    Edit("eEARN").setText("40");
    ClickButton("Button_EditSave");
    ClickButton("Button_EditCancel");
  });
  Scan("B002");
  EXPECT_EQ(shop_.Column("select V_CODE from v_rent order by AUTO"),
            (std::vector<std::string>{"B001", "B002"}));
}

// A failure that is no lock (here a key the rental lines' table was given
// refuses the insert) is said as what happened, never as another user's
// lock.
TEST_F(CounterCopiesTest, FailureOtherThanALockIsNotShownAsOne) {
  shop_.Exec("create unique index one_line_an_item on v_rent (V_CODE)");
  OpenCounter("1");
  Member("M0001");
  Scan("B001");
  const size_t boxes = dialogs_.Texts().size();
  dialogs_.QueueAnswer(plat::mrYes);  // rented before: again
  Scan("B001");
  const std::vector<std::string> said = dialogs_.Texts();
  ASSERT_EQ(said.size(), boxes + 2);
  EXPECT_NE(plat::ui::ToQString(said.back()).toStdString(), kLockMessage);
  EXPECT_FALSE(said.back().empty());
  EXPECT_EQ(shop_.Column("select V_CODE from v_rent"), std::vector<std::string>{"B001"});
}

// A corrected quantity follows a new line's rules: whole, from 1, within
// the member's quota (grade A: 2) and the stock on hand (B002: one copy);
// refused with the same messages, nothing stored.
TEST_F(CounterCopiesTest, CorrectedQuantityFollowsTheNewLinesRules) {
  OpenCounter("1");
  Member("M0001");
  Scan("B002");
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {
      {"1.5", "จำนวนต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 1 ขึ้นไป..."},
      {"5", "หมด โควต้ายืมสินค้านี้แล้ว "},
      {"2", "สินค้ามีจำนวนไม่พอ ..."},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.typed);
    ClickButton("Button10");
    Edit("eQTY").setText(QString::fromUtf8(refused.typed));
    ClickButton("Button_EditSave");
    EXPECT_TRUE(Shown(refused.message));
    EXPECT_TRUE(Widget("Panel_Edit").isVisible());
    EXPECT_EQ(shop_.Column("select QTY from v_rent"), std::vector<std::string>{"1"});
    ClickButton("Button_EditCancel");
  }
  // The line's own copy counts as free for its correction.
  ClickButton("Button10");
  Edit("eQTY").setText("1");
  Edit("eEARN").setText("7");
  ClickButton("Button_EditSave");
  EXPECT_FALSE(Widget("Panel_Edit").isVisible());
  EXPECT_EQ(shop_.Column("select EARN from v_rent"), std::vector<std::string>{"7"});
  EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B002").OnHand(), 0);
}

// The other copy takes the line back late with a fine of 15 after this
// copy read it: before the correction panel was opened from the list read
// earlier, or while it is open. The correction's save is refused, naming
// the return slip, and the return stays whole; opened again from what is
// stored, it is refused again.
TEST_F(CounterCopiesTest, LineReturnedByAnotherCopyIsNotOverwritten) {
  OpenCounter("1");
  Member("M0001");
  Scan("B001");
  for (const bool before_opening : {true, false}) {
    SCOPED_TRACE(before_opening ? "returned before the panel opened" : "while open");
    if (!before_opening) {
      // B001 out again, and listed so by the scan of another item.
      shop_.Exec(
          "update v_rent set R_BILL = '', FINE_R = 0, FINE_BATH = 0, STK_RET = 0, F_END = '1', "
          "STK_POST = 1");
      Scan("B002");
      driver::ClickCell(driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid1"), 0, 0);
      ASSERT_EQ(driver::CellText(driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid1"), 0, 0),
                "B001");
    }
    if (before_opening) testing::OtherCopy::RunStatement(shop_.FileName(), kLateReturn);
    OpenCorrection();
    if (!before_opening) testing::OtherCopy::RunStatement(shop_.FileName(), kLateReturn);
    const std::string returned = StoredLine("B001");
    ASSERT_EQ(Line("B001", "R_BILL"), "RETN2000077");
    Retype("ePRICE", "25");
    NewBoxes();
    SaveCorrectionWithEnter();
    EXPECT_THAT(NewBoxes(), ::testing::ElementsAre(kOnReturnSlip));
    EXPECT_EQ(StoredLine("B001"), returned);
    EXPECT_DOUBLE_EQ(LineNumber("B001", "FINE_BATH"), 15);
    // The lines as stored, the item code ready for the next scan.
    EXPECT_FALSE(Widget("Panel_Edit").isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &Edit("Edit2"));
    if (!before_opening) SavePicture(*counter_, "TRent_correction_changed_elsewhere");
  }

  // Opened again from the line as stored, returned: no longer the rental
  // slip's to correct.
  const std::string returned = StoredLine("B001");
  OpenCorrection();
  Retype("ePRICE", "25");
  NewBoxes();
  SaveCorrectionWithEnter();
  EXPECT_THAT(NewBoxes(), ::testing::ElementsAre(kOnReturnSlip));
  EXPECT_EQ(StoredLine("B001"), returned);
  EXPECT_FALSE(Widget("Panel_Edit").isVisible());
}

// A line another copy changed after this copy listed it is not deleted:
// "ลบ" answered Yes is refused with the changed-elsewhere message, and the
// slip's lines are listed as stored. One the other copy took back, with
// its fine, is refused naming its return slip, also when "ลบ" is tried
// again on the line so listed.
TEST_F(CounterCopiesTest, LineReturnedByAnotherCopyIsNotDeleted) {
  OpenCounter("1");
  Member("M0001");
  Scan("B002");
  Scan("B001");
  auto& grid = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid1");
  const auto delete_b001 = [&] {
    ASSERT_EQ(driver::CellText(grid, 1, 0), "B001");
    driver::ClickCell(grid, 1, 0);
    NewBoxes();
    dialogs_.QueueAnswer(plat::mrYes);
    ClickButton("Button17");
  };
  // Changed while still out: refused once, deleted from the list as stored.
  testing::OtherCopy::RunStatement(shop_.FileName(),
                                   "update v_rent set EARN = 40 where V_CODE = 'B001'");
  delete_b001();
  EXPECT_THAT(NewBoxes(), ::testing::ElementsAre("ต้องการลบข้อมูลนี้ ?", kChangedElsewhere));
  EXPECT_DOUBLE_EQ(LineNumber("B001", "EARN"), 40);

  testing::OtherCopy::RunStatement(shop_.FileName(), kLateReturn);
  const std::string returned = StoredLine("B001");
  delete_b001();
  EXPECT_THAT(NewBoxes(), ::testing::ElementsAre("ต้องการลบข้อมูลนี้ ?", kOnReturnSlip));
  EXPECT_EQ(StoredLine("B001"), returned);
  EXPECT_EQ(shop_.Column("select V_CODE from v_rent order by AUTO"),
            (std::vector<std::string>{"B002", "B001"}));
  SavePicture(*counter_, "TRent_delete_changed_elsewhere");

  // Listed again as returned, as the refusal invites: still refused, the
  // other counter's return and fine stay.
  delete_b001();
  EXPECT_THAT(NewBoxes(), ::testing::ElementsAre("ต้องการลบข้อมูลนี้ ?", kOnReturnSlip));
  EXPECT_EQ(StoredLine("B001"), returned);

  // A line as listed is deleted.
  driver::ClickCell(grid, 0, 0);
  dialogs_.QueueAnswer(plat::mrYes);
  ClickButton("Button17");
  EXPECT_EQ(shop_.Column("select V_CODE from v_rent"), std::vector<std::string>{"B001"});
}

// A return that another copy changed after this copy listed it (put back
// out and taken back again on its own slip, with its own fine) is not put
// back out over that change: the line is that slip's now, and the refusal
// names it.
TEST_F(CounterCopiesTest, ReturnChangedByAnotherCopyIsNotCancelled) {
  OpenCounter("1");
  OpenCancelOfLateReturn();
  testing::OtherCopy::RunStatement(shop_.FileName(), kLateReturn);
  const std::string changed = StoredLine("B001");
  NewBoxes();
  ClickButton("Button_CancelSave");
  EXPECT_THAT(NewBoxes(), ::testing::ElementsAre(kOnReturnSlip));
  EXPECT_EQ(StoredLine("B001"), changed);
  EXPECT_DOUBLE_EQ(LineNumber("B001", "FINE_BATH"), 15);
  EXPECT_FALSE(Widget("Panel_Cancel").isVisible());
}

// After another copy's rental (a write to the rental lines), "ลบ" of a line
// of the visit, the last or the first, leaves the visit's other line
// listed with its buttons and totals; the next item goes on the same slip.
TEST_F(CounterCopiesTest, DeletedLineLeavesTheVisitsOtherLinesListed) {
  OpenCounter("1");
  Member("M0001");
  Scan("B001");
  Scan("B002");
  auto& grid = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid1");
  const struct {
    int row;
    const char* deleted;
    const char* left;
  } cases[] = {{1, "B002", "B001"}, {0, "B001", "B002"}};
  for (const auto& delete_case : cases) {
    SCOPED_TRACE(delete_case.deleted);
    QTemporaryDir dir;
    testing::OtherCopy::RunChild(shop_.FileName(), "CounterCopyChild.RentsALine",
                                 {{"RZ_COPY_ITEM", "B001"}, {"RZ_COPY_OUT", dir.filePath("out")}});
    driver::ClickCell(grid, delete_case.row, 0);
    ASSERT_EQ(driver::CellText(grid, delete_case.row, 0), delete_case.deleted);
    dialogs_.QueueAnswer(plat::mrYes);
    ClickButton("Button17");
    EXPECT_EQ(shop_.Column("select V_CODE from v_rent where M_CODE = 'M0001'"),
              std::vector<std::string>{delete_case.left});
    EXPECT_EQ(grid.model()->rowCount(), 1);
    EXPECT_EQ(driver::CellText(grid, 0, 0), delete_case.left);
    for (const char* shown : {"Button12", "Button10", "Button17"}) {
      EXPECT_TRUE(Widget(shown).isVisible()) << shown;
    }
    EXPECT_EQ(driver::Find<QLabel>(*counter_, "ledit7").text(), "1");
    if (delete_case.row == 1) SavePicture(*counter_, "TRent_after_delete_beside_other_copy");
    Scan(delete_case.deleted);
  }
  const std::vector<std::string> bills =
      shop_.Column("select V_BILL from v_rent where M_CODE = 'M0001'");
  ASSERT_EQ(bills.size(), 2u);
  EXPECT_EQ(bills[0], bills[1]);
  EXPECT_EQ(grid.model()->rowCount(), 2);
}

// The return and cancel pages beside another copy that writes a rental
// line before a return and before the cancel of the return the page
// stands on: each lists what is stored, the lines still out and the
// returns of the visit's slip.
TEST_F(CounterCopiesTest, ReturnAndCancelPagesListWhatIsStoredBesideAnotherCopy) {
  OpenCounter("1");
  Member("M0001");
  Scan("B001");
  Scan("B002");
  FinishWithoutSlip();
  ChooseMode(1);
  Member("M0001");
  int other_lines = 0;
  const auto other_copy_rents = [&] {
    testing::OtherCopy::RunStatement(
        shop_.FileName(),
        "insert into v_rent (V_BILL, V_CODE, M_CODE, QTY, STK_POST, F_END) values ('RENT20001" +
            std::to_string(++other_lines) + "', 'B002', 'M0002', 0, 0, '1')");
  };
  const auto codes = [this](const char* grid_name) {
    auto& grid = driver::Find<plat::ui::DataGrid>(*counter_, grid_name);
    std::vector<std::string> shown;
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
      shown.push_back(
          driver::CellText(grid, row, grid_name == std::string("DBGrid_ViewReturn") ? 2 : 0)
              .toStdString());
    }
    std::sort(shown.begin(), shown.end());
    return shown;
  };
  Scan("B002");
  ClickButton("Button_ReturnSave");
  other_copy_rents();
  Scan("B001");
  ClickButton("Button_ReturnSave");
  EXPECT_THAT(codes("DBGrid1"), ::testing::IsEmpty());
  EXPECT_THAT(codes("DBGrid6"), ::testing::ElementsAre("B001", "B002"));

  ClickButton("SpeedButton10");
  auto& returned = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid_ViewReturn");
  ASSERT_EQ(returned.model()->rowCount(), 2);
  driver::ClickCell(returned, 1, 2);
  const QString cancelled = driver::CellText(returned, 1, 2);
  ClickButton("Button_CancelReturn");
  other_copy_rents();
  NewBoxes();
  ClickButton("Button_CancelSave");
  EXPECT_THAT(NewBoxes(), ::testing::IsEmpty());
  EXPECT_THAT(codes("DBGrid_ViewReturn"),
              ::testing::ElementsAre(cancelled == "B001" ? "B002" : "B001"));
  EXPECT_THAT(codes("DBGrid1"), ::testing::ElementsAre(cancelled.toStdString()));
  EXPECT_EQ(shop_.Column("select F_END from v_rent where M_CODE = 'M0001' and V_CODE = '" +
                         cancelled.toStdString() + "'"),
            std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace app
