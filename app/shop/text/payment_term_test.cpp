/*
 * Runs the term calculations over tables of date, term and expected text, then checks the inputs
 * that must raise. The tables cover month ends, leap years, year changes and terms that leave the
 * date alone. Headless dialogs are set up just for the one case that shows a box.
 */
#include "app/shop/text/payment_term.h"

#include <gtest/gtest.h>

#include "platform/dialogs/headless_dialogs.h"
#include "platform/rtl/exception.h"

namespace app {
namespace {

// The 10-day, 7-month and 4-year terms are in no list of the code. The 180-day and year terms
// count for periods alone, and the 0-month term for due dates alone.
constexpr char kCash[] = "\xca\xb4";      // "สด"
constexpr char k3Days[] = "3 \xc7.";      // "3 ว."
constexpr char k7Days[] = "7 \xc7.";      // "7 ว."
constexpr char k10Days[] = "10 \xc7.";    // "10 ว."
constexpr char k30Days[] = "30 \xc7.";    // "30 ว."
constexpr char k120Days[] = "120 \xc7.";  // "120 ว."
constexpr char k180Days[] = "180 \xc7.";  // "180 ว."
constexpr char k0Months[] = "0 \xb4.";    // "0 ด."
constexpr char k1Month[] = "1 \xb4.";     // "1 ด."
constexpr char k2Months[] = "2 \xb4.";    // "2 ด."
constexpr char k6Months[] = "6 \xb4.";    // "6 ด."
constexpr char k7Months[] = "7 \xb4.";    // "7 ด."
constexpr char k1Year[] = "1 \xbb.";      // "1 ป."
constexpr char k3Years[] = "3 \xbb.";     // "3 ป."
constexpr char k4Years[] = "4 \xbb.";     // "4 ป."

struct Case {
  const char* date;
  const char* term;
  const char* expected;
};

TEST(PaymentTermTest, DueDates) {
  // Month terms ignore the day of the date: 15/11/2550 plus two months gives 31/01/2551. February
  // 2551 has 29 days, since it is 2008, so 30 days from 31 January end on 1 March. The years 2443,
  // 2643 and 2943 are 1900, 2100 and 2400, of which the last alone is a leap year.
  const Case kCases[] = {
      {"31/01/2551", k1Month, "29/02/2551"},
      {"31/01/2551", k0Months, "31/01/2551"},
      {"31/01/2551", k30Days, "01/03/2551"},
      {"31/01/2551", kCash, "31/01/2551"},
      {"31/01/2551", k3Days, "03/02/2551"},
      {"31/01/2551", k120Days, "30/05/2551"},
      {"31/01/2551", k6Months, "31/07/2551"},
      {"15/11/2550", k2Months, "31/01/2551"},
      {"15/11/2550", k1Month, "31/12/2550"},
      {"15/12/2550", k2Months, "29/02/2551"},
      // Terms not offered leave the date as it is.
      {"31/01/2551", k10Days, "31/01/2551"},
      {"31/01/2551", k7Months, "31/01/2551"},
      {"31/01/2551", k1Year, "31/01/2551"},
      {"31/01/2551", "", "31/01/2551"},
      {"", k30Days, ""},
      // The blank date a cleared date box holds is empty too, as is any
      // date of blanks alone.
      {"  /  /    ", k1Month, "  /  /    "},
      {"  /  /    ", k30Days, "  /  /    "},
      {"   ", k1Month, "   "},
      {"          ", k30Days, "          "},
      {" ", kCash, " "},
      // No 29 February in a century year unless it divides by 400.
      {"31/01/2643", k1Month, "28/02/2643"},
      {"31/01/2443", k1Month, "28/02/2443"},
      {"31/01/2943", k1Month, "29/02/2943"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DueDateByTerm(c.date, c.term), c.expected) << c.date << " " << c.term;
  }
  EXPECT_THROW(DueDateByTerm("aa/01/2551", kCash), plat::EConvertError);
  // The text stops before the year, so that part is empty and cannot be read as a number.
  EXPECT_THROW(DueDateByTerm("01/01/", kCash), plat::EConvertError);
  // Year 0543 is Gregorian year 0, one below the calendar's first, so looking up the month's
  // length raises.
  EXPECT_THROW(DueDateByTerm("15/12/0543", k0Months), plat::EConvertError);
}

TEST(PaymentTermTest, OfferedTermsAreCashThenDaysThenMonths) {
  const std::vector<std::string>& terms = PaymentTerms();
  // An ASSERT, because the lines below index into the list. The 16 are cash, 8 day terms and 7
  // month terms.
  ASSERT_EQ(terms.size(), 16u);
  EXPECT_EQ(terms[0], kCash);
  EXPECT_EQ(terms[1], k3Days);
  EXPECT_EQ(terms[8], k120Days);
  EXPECT_EQ(terms[9], k0Months);
  EXPECT_EQ(terms[15], k6Months);
}

TEST(PaymentTermTest, DayTermOnADateThatDoesNotExistCountsFromTheEmptyDate) {
  plat::HeadlessDialogs box;
  // The parts are whole numbers, so the split succeeds and the conversion to a real date refuses
  // the text. It returns 0, which is 30/12/2442, and 30 days on is 29/01/2443.
  EXPECT_EQ(DueDateByTerm("31/02/2551", k30Days), "29/01/2443");
  EXPECT_EQ(box.Texts().size(), 1u);
}

TEST(PaymentTermTest, PeriodEnds) {
  // The start day is counted, so 180 days add 179. Starts on 28/03 and 31/03 both end on 30/04,
  // the first by running to the month's end and the second by the cap.
  const Case kCases[] = {
      {"01/01/2550", k7Days, "07/01/2550"},
      {"01/01/2550", k180Days, "29/06/2550"},
      {"15/06/2550", k1Month, "14/07/2550"},
      {"01/12/2550", k1Month, "31/12/2550"},
      {"01/03/2550", k1Month, "31/03/2550"},
      {"28/03/2550", k1Month, "30/04/2550"},
      {"31/03/2550", k1Month, "30/04/2550"},
      {"29/01/2550", k1Month, "28/02/2550"},
      {"30/12/2550", k2Months, "29/02/2551"},
      {"15/08/2550", k6Months, "14/02/2551"},
      {"01/01/2550", k1Year, "31/12/2550"},
      {"01/01/2550", k3Years, "31/12/2552"},
      {"05/06/2550", k1Year, "05/06/2551"},
      {"29/02/2551", k1Year, "28/02/2552"},
      {"29/02/2551", k3Years, "28/02/2554"},
      {"29/02/2639", k1Year, "28/02/2640"},
      {"31/01/2643", k1Month, "28/02/2643"},
      // Empty and unknown terms leave the start as it is.
      {"15/06/2550", "", "15/06/2550"},
      {"15/06/2550", k0Months, "15/06/2550"},
      {"15/06/2550", k4Years, "15/06/2550"},
      {"15/06/2550", kCash, "15/06/2550"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PeriodEndByTerm(c.date, c.term), c.expected) << c.date << " " << c.term;
  }
  EXPECT_THROW(PeriodEndByTerm("xx/06/2550", k1Month), plat::EConvertError);
  // The start is split before the term is matched, so an empty term does not hide a bad day.
  EXPECT_THROW(PeriodEndByTerm("xx/06/2550", ""), plat::EConvertError);
  // Month 14 is a whole number and passes the split; the month check raises.
  EXPECT_THROW(PeriodEndByTerm("15/14/2550", k1Month), plat::EConvertError);
}

}  // namespace
}  // namespace app
