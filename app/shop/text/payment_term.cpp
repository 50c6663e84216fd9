/*
 * Turns a date text and a term keyword into a due date or a period end. Both date functions split
 * the date into numbers, then try the keyword against day counts, month counts and, for periods,
 * year counts; with no match the date comes back as given. Day terms go through a real date value,
 * while month and year terms work on the split numbers. The two functions accept different counts.
 */
#include "app/shop/text/payment_term.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/shop/text/thai_date.h"
#include "platform/rtl/convert.h"

namespace app {
namespace {

constexpr char kDaySuffix[] = " \xc7.";    // " ว."
constexpr char kMonthSuffix[] = " \xb4.";  // " ด."
constexpr char kYearSuffix[] = " \xbb.";   // " ป."
constexpr char kCash[] = "\xca\xb4";       // "สด"

// The counts of the day and month terms that documents and parties carry.
const std::vector<int32_t> kDueDays = {3, 7, 15, 30, 45, 60, 90, 120};
// A count of 0 means the end of the document's own month.
const std::vector<int32_t> kDueMonths = {0, 1, 2, 3, 4, 5, 6};

// The count of a keyword "<count><suffix>" when the term is one of them.
std::optional<int32_t> TermCount(std::string_view term, std::string_view suffix,
                                 const std::vector<int32_t>& counts) {
  for (int32_t count : counts) {
    // The whole text must match, so a count written with a leading zero is not found.
    if (term == plat::IntToStr(count).append(suffix)) return count;
  }
  return std::nullopt;
}

// An empty date box holds blanks and the date separators alone.
bool IsBlankDate(std::string_view date) { return date.find_first_not_of(" /") == date.npos; }

// A date that ThaiStrToDate refuses comes back as 0 after its box, and the days are then counted
// from there.
std::string DaysAfter(std::string_view date, int32_t days) {
  return ThaiDateStr(ThaiStrToDate(date) + days);
}

struct MonthOfYear {
  int32_t month;
  int32_t year;
};

MonthOfYear MonthsAfter(const ThaiDateParts& date, int32_t months) {
  // Without this check month 14 plus 1 would wrap to March of the next year and pass as real.
  RequireMonth(date.month);
  MonthOfYear result{date.month + months, date.year};
  // One wrap is enough, as callers add at most 6 months: month 11 of 2550 plus 2 is 13, so month 1
  // of 2551.
  if (result.month > 12) {
    result.month -= 12;
    ++result.year;
  }
  return result;
}

std::string MonthEndAfterMonths(const ThaiDateParts& date, int32_t months) {
  MonthOfYear end = MonthsAfter(date, months);
  return MonthEndStr(end.month, end.year);
}

std::string PeriodEndAfterMonths(const ThaiDateParts& start, int32_t months) {
  MonthOfYear end = MonthsAfter(start, months);
  // A day below 1 never starts a real period; it is read as the first.
  if (start.day <= 1) {
    // A period from the first ends with the month before: 01/12/2550 plus one month reaches month
    // 1 of 2551 and gives 31/12/2550.
    return end.month == 1 ? ThaiDateText(31, 12, end.year - 1)
                          : MonthEndStr(end.month - 1, end.year);
  }
  if (start.day <= 27) return ThaiDateText(start.day - 1, end.month, end.year);
  int32_t last_day = DaysInMonth(end.month, end.year);
  // Day 28 runs to the month's end: 28/03/2550 plus one month gives 30/04/2550.
  if (start.day == 28) return ThaiDateText(last_day, end.month, end.year);
  return ThaiDateText(std::min(start.day, last_day), end.month, end.year);
}

std::string PeriodEndAfterYears(const ThaiDateParts& start, int32_t years) {
  if (start.day == 1 && start.month == 1) return ThaiDateText(31, 12, start.year + years - 1);
  int32_t year = start.year + years;
  // The cap turns 29/02/2551 plus one year into 28/02/2552.
  return ThaiDateText(std::min(start.day, DaysInMonth(start.month, year)), start.month, year);
}

}  // namespace

const std::vector<std::string>& PaymentTerms() {
  static const std::vector<std::string> terms = [] {
    std::vector<std::string> list = {kCash};
    for (int32_t days : kDueDays) list.push_back(plat::IntToStr(days).append(kDaySuffix));
    for (int32_t months : kDueMonths) list.push_back(plat::IntToStr(months).append(kMonthSuffix));
    return list;
  }();
  return terms;
}

std::string DueDateByTerm(std::string_view date, std::string_view term) {
  if (IsBlankDate(date)) return std::string(date);
  // Read before the term is looked at, so a malformed date raises even for cash.
  ThaiDateParts parts = ReadThaiDateParts(date);
  if (auto days = TermCount(term, kDaySuffix, kDueDays)) {
    return DaysAfter(date, *days);
  }
  if (auto months = TermCount(term, kMonthSuffix, kDueMonths)) {
    return MonthEndAfterMonths(parts, *months);
  }
  return std::string(date);  // "สด" and any term not offered
}

std::string PeriodEndByTerm(std::string_view start, std::string_view term) {
  ThaiDateParts parts = ReadThaiDateParts(start);
  if (auto days = TermCount(term, kDaySuffix, {3, 7, 15, 30, 45, 60, 90, 120, 180})) {
    // The start day counts as the first, so 7 days from 01/01/2550 end on 07/01/2550.
    return DaysAfter(start, *days - 1);
  }
  if (auto months = TermCount(term, kMonthSuffix, {1, 2, 3, 4, 5, 6})) {
    return PeriodEndAfterMonths(parts, *months);
  }
  if (auto years = TermCount(term, kYearSuffix, {1, 2, 3})) {
    return PeriodEndAfterYears(parts, *years);
  }
  return std::string(start);
}

}  // namespace app
