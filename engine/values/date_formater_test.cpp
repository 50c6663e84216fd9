/*
 * Checks how pictures are cut into tokens, then formatting and reading, mostly through tables of
 * cases, and last the length bound and the result type. Expected dates come from EncodeDate and
 * EncodeTime, the functions ParseDateTime itself combines, so exact comparison of the
 * floating-point values works. Expected names come from the platform's tables rather than from
 * fixed words.
 */
#include "engine/values/date_formater.h"

#include <gtest/gtest.h>

#include "engine/base/test_helpers.h"
#include "platform/rtl/calendar_names.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exception.h"

namespace rz {
namespace {

using plat::EncodeDate;
using plat::EncodeTime;

// Ends each token with a bar and puts literals in single quotes, so a case shows both where the
// picture was cut and which pieces became elements.
std::string Describe(const TDateFormater& f) {
  std::string out;
  for (const TDateFormatToken& t : f.Tokens()) {
    out += t.kind == TDateFormater::kLiteral ? "'" + t.text + "'" : t.text;
    out += "|";
  }
  return out;
}

// Token text keeps the letter case of the picture. In the case "at" neither letter starts an
// element, so both gather in one literal.
TEST(DateFormaterTest, CompilesLongestElementsAndQuotedLiterals) {
  struct Case {
    const char* picture;
    const char* tokens;
  };
  const Case cases[] = {
      {"dd/mm/yyyy", "dd|'/'|mm|'/'|yyyy|"},
      {"'Day' DD", "'Day'|' '|DD|"},
      {"MONTH", "MONTH|"},
      {"MonThs", "MonTh|s|"},
      {"HH24:NN", "HH24|':'|NN|"},
      {"\"it's\" D", "'it's'|' '|D|"},
      {"at", "'at'|"},
      {"'open", "'open'|"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(TDateFormater(c.picture)), c.tokens) << c.picture;
}

// The name tables count from 0, so February is entry 1 and, with Sunday first, Saturday is entry
// 6. DW counts from Monday instead and gives 6 for the same day.
TEST(DateFormaterTest, FormatsEachElement) {
  // Saturday 1 February 2003, 13:05:09.
  const plat::TDateTime when = EncodeDate(2003, 2, 1) + EncodeTime(13, 5, 9, 0);
  struct Case {
    const char* picture;
    std::string expected;
  };
  const Case cases[] = {
      {"dd/mm/yyyy", "01/02/2003"},
      {"YY Q M D", "03 1 2 1"},
      {"RM DY DW", "II 32 6"},
      {"HH24:NN:SS", "13:05:09"},
      {"HH12 H12 H24 H N S AMPM", "01 1 13 1 5 9 PM"},
      {"MONTH", std::string(plat::kLongMonthNames[1])},
      {"MON DDD",
       std::string(plat::kShortMonthNames[1]) + " " + std::string(plat::kShortDayNames[6])},
      {"DAY", std::string(plat::kLongDayNames[6])},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TDateFormater(c.picture).FormatDateTime(when), c.expected) << c.picture;
}

// 00:30 PM reads as 12:30 because a PM hour below 12 gains 12, while 12 PM stays as it is.
TEST(DateFormaterTest, TwelveHourClockShowsNoonAndMidnightAsTwelve) {
  TDateFormater f("HH:NN AMPM");
  EXPECT_EQ(f.FormatDateTime(EncodeTime(12, 30, 0, 0)), "12:30 PM");
  EXPECT_EQ(f.FormatDateTime(EncodeTime(0, 30, 0, 0)), "12:30 AM");
  EXPECT_EQ(f.ParseDateTime("12:30 PM"), EncodeTime(12, 30, 0, 0));
  EXPECT_EQ(f.ParseDateTime("12:30 am"), EncodeTime(0, 30, 0, 0));
  EXPECT_EQ(f.ParseDateTime("00:30 PM"), EncodeTime(12, 30, 0, 0));
  EXPECT_EQ(f.ParseDateTime("01:30 PM"), EncodeTime(13, 30, 0, 0));
}

// M takes one digit from "3-5" but two from "12-25", as it looks whether the next character is a
// digit. "Q YYYY" supplies no day, so the date stays 0. Noon on the day before the zero day is -1
// - 0.5 = -1.5.
TEST(DateFormaterTest, ParsesTextUnderThePicture) {
  struct Case {
    const char* picture;
    const char* text;
    plat::TDateTime expected;
  };
  const Case cases[] = {
      {"dd/mm/yyyy", "01/02/2003", EncodeDate(2003, 2, 1)},
      {"D/M/YYYY", "5/3/2003", EncodeDate(2003, 3, 5)},
      {"YYYY-M-D", "2003-3-5", EncodeDate(2003, 3, 5)},
      {"YYYY-M-D", "2003-12-25", EncodeDate(2003, 12, 25)},
      {"DD/MM/YY", "03/04/29", EncodeDate(2029, 4, 3)},
      {"DD/MM/YY", "03/04/30", EncodeDate(1930, 4, 3)},
      {"HH24:NN", "17:45", EncodeTime(17, 45, 0, 0)},
      {"DD Q YYYY", "15 2 2003", EncodeDate(2003, 4, 15)},
      {"Q YYYY", "2 2003", 0},
      // A month name is skipped, so the month stays 0 and so does the date.
      {"MONTH DD YYYY", "April 05 2003", 0},
      {"DD.MM.YYYY HH24:NN:SS", "31.12.1999 23:59:58",
       EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 0)},
      // Before the zero day the time still belongs to the day read.
      {"DD/MM/YYYY HH24:NN", "29/12/1899 12:00", -1.5},
      {"DD/MM/YYYY HH24:NN", "01/01/1850 06:00", EncodeDate(1850, 1, 1) - 0.25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TDateFormater(c.picture).ParseDateTime(c.text), c.expected)
        << c.picture << " " << c.text;
  }
}

// April has no 31st, "01/04" ends before the year so its digits come back empty, and hour 24 is
// out of range. A wrong or shortened AM/PM word raises the engine's own error instead.
TEST(DateFormaterTest, RefusesTextThatIsNoDate) {
  EXPECT_THROW(TDateFormater("DD/MM/YYYY").ParseDateTime("31/04/2003"), plat::EConvertError);
  EXPECT_THROW(TDateFormater("DD/MM/YYYY").ParseDateTime("ab/04/2003"), plat::EConvertError);
  EXPECT_THROW(TDateFormater("DD/MM/YYYY").ParseDateTime("01/04"), plat::EConvertError);
  EXPECT_THROW(TDateFormater("MM/DD/YYYY").ParseDateTime("13/01/2003"), plat::EConvertError);
  EXPECT_THROW(TDateFormater("HH24").ParseDateTime("24"), plat::EConvertError);
  ERZException e = CaughtERZ([] { TDateFormater("HH AMPM").ParseDateTime("10 XM"); });
  EXPECT_EQ(e.NativeError(), 30129);
  EXPECT_EQ(e.Message(), "AM/PM word expected, but 'XM' found - Native error: 30129");
  EXPECT_EQ(NativeErrorOf([] { TDateFormater("HH AMPM").ParseDateTime("10 P"); }), 30129);
}

// DD.MM.YYYY adds up to 2 + 1 + 2 + 1 + 4 = 10.
TEST(DateFormaterTest, MaxTextLengthBoundsEveryOutput) {
  EXPECT_EQ(TDateFormater("DD.MM.YYYY").GetMaxTextLength(), 10);
  for (const char* picture : {"MONTH DAY DY RM", "MON DDD Q", "YY-M-D H:N:S AMPM"}) {
    TDateFormater f(picture);
    // The leap year takes DY up to 366, and a full year passes through all month and weekday
    // names. Steps of 1.25 days also shift the time by six hours, so AM and PM both occur.
    for (plat::TDateTime d = EncodeDate(2024, 1, 1); d < EncodeDate(2025, 1, 1); d += 1.25) {
      EXPECT_LE(static_cast<int32_t>(f.FormatDateTime(d).size()), f.GetMaxTextLength()) << picture;
    }
  }
}

// The last picture has no element at all and still gives DATETIME, like one that mixes date and
// time.
TEST(DateFormaterTest, ResultKindFollowsTheElements) {
  EXPECT_EQ(TDateFormater("HH24:NN").GetResultKind(), AdvancedFieldType::kTime);
  EXPECT_EQ(TDateFormater("YYYY-MM-DD").GetResultKind(), AdvancedFieldType::kDate);
  EXPECT_EQ(TDateFormater("YYYY HH").GetResultKind(), AdvancedFieldType::kDateTime);
  EXPECT_EQ(TDateFormater("'text'").GetResultKind(), AdvancedFieldType::kDateTime);
}

}  // namespace
}  // namespace rz
