// The counter's panels as a clerk types into them: a box that cannot be
// read is named with what is wrong, a quantity no line can hold is refused
// before the quota and stock are tested, and an unknown item is not found.
#include <QApplication>

#include "app/counter/testing/counter_test_support.h"

namespace app {
namespace {

struct TypingCase {
  const char* box;
  const char* typed;
  const char* told;  // the only box shown
};

class TypedBoxesTest : public RentCounterTest {
 protected:
  // Each case typed into its box of the open panel `panel` and saved with
  // Enter on `save`: the one box told, the box to be typed again, the line
  // of B001 unchanged; the box then gets back what it held.
  void ExpectEachRefused(const char* panel, const char* save, std::initializer_list<TypingCase> cases,
                         const char* picture_of = nullptr) {
    const std::string stored = StoredLine("B001");
    for (const TypingCase& typing : cases) {
      SCOPED_TRACE(std::string(typing.box) + " " + typing.typed);
      ASSERT_TRUE(Widget(panel).isVisible());
      const QString before = Edit(typing.box).text();
      Retype(typing.box, QString::fromUtf8(typing.typed));
      NewBoxes();
      driver::PressKey(Widget(save), Qt::Key_Return);
      EXPECT_THAT(NewBoxes(), ::testing::ElementsAre(typing.told));
      EXPECT_EQ(QApplication::focusWidget(), &Widget(typing.box));
      EXPECT_EQ(StoredLine("B001"), stored);
      if (picture_of != nullptr && std::string(typing.typed) == picture_of) {
        SavePicture(*counter_, QString("TRent_refused_%1").arg(typing.box));
      }
      Retype(typing.box, before);
    }
  }
};

TEST_F(RentCounterTest, CorrectionNamesWhatCannotBeStoredAndWritesNothing) {
  OpenCounter("1");
  Member("M0001");
  Scan("B001");
  const std::string stored = StoredLine("B001");
  const TypingCase cases[] = {
      {"eQTY", "abc", "จำนวนต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 1 ขึ้นไป..."},
      {"eQTY", "inf", "จำนวนต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 1 ขึ้นไป..."},
      {"eQTY", "1.5", "จำนวนต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 1 ขึ้นไป..."},
      // Beyond what a line holds: not cut to a number the tests then pass.
      {"eQTY", "3000000000", "จำนวนต้องไม่เกิน 2,147,483,647..."},
      {"eQTY", "4294967297", "จำนวนต้องไม่เกิน 2,147,483,647..."},
      {"eQTY", "2147483647", "หมด โควต้ายืมสินค้านี้แล้ว "},
      {"eD_BORROW", "32/13/2569",
       "ข้อมูลช่อง \"วันที่เช่า / ยืม\" ไม่ถูกต้อง: \"32/13/2569\" ไม่ใช่วันที่ (พิมพ์ วัน/เดือน/ปี พ.ศ. "
       "เช่น 01/03/2569)"},
      {"eD_BORROW", "00/03/2551",
       "ข้อมูลช่อง \"วันที่เช่า / ยืม\" ไม่ถูกต้อง: \"00/03/2551\" ไม่ใช่วันที่ (พิมพ์ วัน/เดือน/ปี พ.ศ. "
       "เช่น 01/03/2569)"},
      {"ePRICE", "abc", "ข้อมูลช่อง \"ราคาก่อนส่วนลด\" ไม่ถูกต้อง: \"abc\" ไม่ใช่ตัวเลข"},
      {"eEARN", "", "ข้อมูลช่อง \"มัดจำ\" ไม่ถูกต้อง: ยังว่างอยู่ ต้องใส่ตัวเลข"},
      // A slip that pays the member, or totals no screen or slip can show.
      {"eEARN", "-100", "ข้อมูลช่อง \"มัดจำ\" ไม่ถูกต้อง: ต้องไม่ติดลบ"},
      {"ePRICE", "-30", "ข้อมูลช่อง \"ราคาก่อนส่วนลด\" ไม่ถูกต้อง: ต้องไม่ติดลบ"},
      {"ePRICE", "1e300", "ข้อมูลช่อง \"ราคาก่อนส่วนลด\" ไม่ถูกต้อง: ต้องไม่เกิน 999,999.99 บาท"},
      {"ePRICE", "1000000", "ข้อมูลช่อง \"ราคาก่อนส่วนลด\" ไม่ถูกต้อง: ต้องไม่เกิน 999,999.99 บาท"},
      {"eF_END", "7", "ข้อมูลช่อง \"สถานะ\" ไม่ถูกต้อง: ต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 1 ถึง 3"},
      {"eF_END", "-1", "ข้อมูลช่อง \"สถานะ\" ไม่ถูกต้อง: ต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 1 ถึง 3"},
      {"eV_CODE", "X999", "ไม่พบรหัสนี้... "},
  };
  for (const TypingCase& typing : cases) {
    SCOPED_TRACE(std::string(typing.box) + " " + typing.typed);
    OpenCorrection();
    Retype(typing.box, QString::fromUtf8(typing.typed));
    NewBoxes();
    SaveCorrectionWithEnter();
    EXPECT_THAT(NewBoxes(), ::testing::ElementsAre(typing.told));
    EXPECT_TRUE(Widget("Panel_Edit").isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &Widget(typing.box));  // to be typed again
    EXPECT_EQ(StoredLine("B001"), stored);
    if (std::string(typing.typed) == "3000000000") SavePicture(*counter_, "TRent_correction_qty");
    driver::Click(Widget("Button_EditCancel"));
  }
  EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B001").OnHand(), 2);
}

TEST_F(RentCounterTest, ReturnNamesADateThatCannotBeRead) {
  OpenCounter("1");
  VisitFor(0, "B001");
  ChooseMode(1);
  Member("M0001");
  Scan("B001");
  ASSERT_TRUE(Widget("Panel_Return").isVisible());
  const std::string out = StoredLine("B001");
  Retype("rD_RETURN", "32/13/2569");
  NewBoxes();
  driver::PressKey(Widget("Button_ReturnSave"), Qt::Key_Return);
  EXPECT_THAT(NewBoxes(),
              ::testing::ElementsAre("ข้อมูลช่อง \"วันที่คืน\" ไม่ถูกต้อง: \"32/13/2569\" ไม่ใช่วันที่ "
                                     "(พิมพ์ วัน/เดือน/ปี พ.ศ. เช่น 01/03/2569)"));
  EXPECT_EQ(QApplication::focusWidget(), &Edit("rD_RETURN"));
  EXPECT_EQ(StoredLine("B001"), out);
}

// The return's boxes take no negative fine and none beyond what a slip
// holds, whole days late that a date can give, and only the states of a
// returned line (another would list the line as out with its stock back);
// nothing is stored and the box is typed again.
TEST_F(TypedBoxesTest, ReturnRefusesFiguresNoLineCanHold) {
  OpenCounter("1");
  VisitFor(0, "B001");
  ChooseMode(1);
  Member("M0001");
  Scan("B001");
  ExpectEachRefused(
      "Panel_Return", "Button_ReturnSave",
      {
          {"rFINE_C", "-5", "ข้อมูลช่อง \"ค่าปรับหน่วยละ\" ไม่ถูกต้อง: ต้องไม่ติดลบ"},
          {"rFINE_BATH", "-15", "ข้อมูลช่อง \"รวมค่าปรับ\" ไม่ถูกต้อง: ต้องไม่ติดลบ"},
          {"rFINE_BATH", "1e300", "ข้อมูลช่อง \"รวมค่าปรับ\" ไม่ถูกต้อง: ต้องไม่เกิน 999,999.99 บาท"},
          {"rFINE_R", "-3", "ข้อมูลช่อง \"ถูกปรับ\" ไม่ถูกต้อง: ต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 0 ถึง 99,999"},
          {"rFINE_R", "1e300", "ข้อมูลช่อง \"ถูกปรับ\" ไม่ถูกต้อง: ต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 0 ถึง 99,999"},
          {"rFINE_R", "1.5", "ข้อมูลช่อง \"ถูกปรับ\" ไม่ถูกต้อง: ต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 0 ถึง 99,999"},
          {"rF_END", "1e300", "ข้อมูลช่อง \"สถานะ\" ไม่ถูกต้อง: ต้องเป็น 2 หรือ 3"},
          {"rF_END", "1", "ข้อมูลช่อง \"สถานะ\" ไม่ถูกต้อง: ต้องเป็น 2 หรือ 3"},
          {"rF_END", "x", "ข้อมูลช่อง \"สถานะ\" ไม่ถูกต้อง: \"x\" ไม่ใช่ตัวเลข"},
      },
      "-3");
  if (HasFailure()) return;
  // What the boxes take.
  Retype("rFINE_R", "99999");
  Retype("rF_END", "3");
  driver::PressKey(Widget("Button_ReturnSave"), Qt::Key_Return);
  EXPECT_EQ(Line("B001", "FINE_R"), "99999");
  EXPECT_EQ(Line("B001", "F_END"), "3");
}

// Cancelling a return takes whole days late and puts the line out, in
// state "1" only: another would list it as returned while its stock counts
// it out.
TEST_F(TypedBoxesTest, CancelledReturnRefusesFiguresNoLineCanHold) {
  OpenCounter("1");
  OpenCancelOfLateReturn();
  ExpectEachRefused(
      "Panel_Cancel", "Button_CancelSave",
      {
          {"cFINE_R", "-3", "ข้อมูลช่อง \"ถูกปรับ\" ไม่ถูกต้อง: ต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 0 ถึง 99,999"},
          {"cF_END", "2", "ข้อมูลช่อง \"สถานะ\" ไม่ถูกต้อง: ต้องเป็น 1"},
          {"cF_END", "1e300", "ข้อมูลช่อง \"สถานะ\" ไม่ถูกต้อง: ต้องเป็น 1"},
      });
}

}  // namespace
}  // namespace app
