// The desktop's date picker with the shop's Thai date rules installed, as
// the program installs them: the picker itself only calls the rules.
#include "platform/ui/date_picker.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolButton>

#include "app/shop/text/thai_date.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/testing_application.h"

namespace plat::ui {
namespace {

// "ข้ อ ม ู ล วัน เดือน ปี ผิด ต้องตรวจสอบทันที", the refusal of a date that does not exist.
const std::string kWrongDate =
    "\xa2\xe9 \xcd \xc1 \xd9 \xc5 \xc7\xd1\xb9 \xe0\xb4\xd7\xcd\xb9 \xbb\xd5 \xbc\xd4\xb4 "
    "\xb5\xe9\xcd\xa7\xb5\xc3\xc7\xa8\xca\xcd\xba\xb7\xd1\xb9\xb7\xd5";

class DatePickerTest : public testing::WithApplication {
 protected:
  void SetUp() override {
    SetDateTextRules({&app::ThaiDateStr, &app::ThaiStrToDate});
    picker_.show();
  }

  // Types a date over the shown text and leaves the edit with Enter.
  void TypeDate(const QString& text) {
    picker_.Edit().selectAll();
    driver::Type(picker_.Edit(), text);
    driver::PressKey(picker_.Edit(), Qt::Key_Return);
  }

  DatePicker picker_;
  HeadlessDialogs dialogs_;
};

TEST_F(DatePickerTest, ShowsAndTakesBuddhistEraDatesAndRefusesDatesThatDoNotExist) {
  picker_.SetDate(plat::EncodeDate(2007, 3, 5));
  EXPECT_EQ(picker_.Text(), "05/03/2550");

  int changes = 0;
  QObject::connect(&picker_, &DatePicker::dateChanged, [&] { ++changes; });
  TypeDate("29/02/2543");  // 2000: a leap year
  EXPECT_EQ(picker_.Date(), plat::EncodeDate(2000, 2, 29));
  EXPECT_EQ(picker_.Text(), "29/02/2543");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(dialogs_.Texts().empty());

  for (const char* refused : {"29/02/2542", "31/04/2543"}) {
    SCOPED_TRACE(refused);
    TypeDate(refused);
    EXPECT_EQ(picker_.Date(), plat::EncodeDate(2000, 2, 29));
    EXPECT_EQ(picker_.Text(), "29/02/2543");
  }
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{kWrongDate, kWrongDate}));
  EXPECT_EQ(changes, 1);
}

TEST_F(DatePickerTest, CalendarChoiceSetsTheDateAndClosesUpDoubleClickIsReported) {
  int close_ups = 0;
  int double_clicks = 0;
  QObject::connect(&picker_, &DatePicker::closeUp, [&] { ++close_ups; });
  QObject::connect(&picker_, &DatePicker::doubleClicked, [&] { ++double_clicks; });
  picker_.SetDate(plat::EncodeDate(2024, 1, 10));
  picker_.DropDown();
  auto& calendar = driver::Find<QCalendarWidget>(picker_, QString());
  EXPECT_EQ(driver::Find<QToolButton>(calendar, "qt_calendar_yearbutton").text(), "2567");
  EXPECT_TRUE(driver::SavePicture(calendar, testing::PictureDir() + "/ui_calendar.png"));
  emit calendar.clicked(QDate(2024, 1, 31));
  EXPECT_EQ(picker_.Text(), "31/01/2567");
  EXPECT_FALSE(calendar.isVisible());
  EXPECT_EQ(close_ups, 1);
  driver::DoubleClick(picker_.Edit());
  EXPECT_EQ(double_clicks, 1);
}

}  // namespace
}  // namespace plat::ui
