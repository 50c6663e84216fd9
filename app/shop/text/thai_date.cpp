#include "app/shop/text/thai_date.h"

#include "app/shop/text/number_text.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/date_text.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/rtl/trim.h"

namespace app {
namespace {

constexpr size_t kThaiDateLength = 10;

// "ข้อมูล วัน เดือน ปี  ไม่ครบ"
constexpr char kIncompleteDate[] =
    "\xa2\xe9\xcd\xc1\xd9\xc5 \xc7\xd1\xb9 \xe0\xb4\xd7\xcd\xb9 \xbb\xd5  \xe4\xc1\xe8\xa4\xc3\xba";
// "ข้ อ ม ู ล วัน เดือน ปี ผิด ต้องตรวจสอบทันที"
constexpr char kWrongDate[] =
    "\xa2\xe9 \xcd \xc1 \xd9 \xc5 \xc7\xd1\xb9 \xe0\xb4\xd7\xcd\xb9 \xbb\xd5 \xbc\xd4\xb4 "
    "\xb5\xe9\xcd\xa7\xb5\xc3\xc7\xa8\xca\xcd\xba\xb7\xd1\xb9\xb7\xd5";

// Characters `first` (1-based) to `first + count - 1`, as far as the text reaches.
std::string_view Characters(std::string_view text, size_t first, size_t count) {
  return first > text.size() ? std::string_view() : text.substr(first - 1, count);
}

// The run-time calendar's years 1 to 9999, in the Buddhist era.
bool IsCalendarYear(int32_t be_year) {
  return be_year >= 1 + kBuddhistEraOffset && be_year <= 9999 + kBuddhistEraOffset;
}

bool HasDateLength(std::string_view text) { return plat::Trim(text).size() == kThaiDateLength; }

// Reads characters 1-6 ("dd/mm/") followed by a Gregorian year as a date,
// as the run-time conversion reads it (blanks around the numbers allowed);
// raises plat::EConvertError for anything that is no real date.
plat::TDateTime ReadDate(std::string_view text, int32_t year) {
  return plat::StrToDate(std::string(Characters(text, 1, 6)) + plat::IntToStr(year));
}

}  // namespace

ThaiDateParts ReadThaiDateParts(std::string_view text) {
  return {plat::StrToInt(Characters(text, 1, 2)), plat::StrToInt(Characters(text, 4, 2)),
          plat::StrToInt(Characters(text, 7, 4))};
}

void RequireMonth(int32_t month) {
  if (month < 1 || month > 12) {
    throw plat::EConvertError(plat::Format("%d is not a valid month", {month}));
  }
}

int32_t DaysInMonth(int32_t month, int32_t be_year) {
  RequireMonth(month);
  if (!IsCalendarYear(be_year)) {
    throw plat::EConvertError(plat::Format("%d is not a valid year", {be_year}));
  }
  return plat::DaysInAMonth(be_year - kBuddhistEraOffset, month);
}

std::string ThaiDateText(int32_t day, int32_t month, int32_t year) {
  return ZeroPad(plat::IntToStr(day), 2) + "/" + ZeroPad(plat::IntToStr(month), 2) + "/" +
         plat::IntToStr(year);
}

std::string ThaiDateStr(plat::TDateTime date) {
  if (date == 0) return kEmptyThaiDate;
  int32_t year, month, day;
  plat::DecodeDate(date, year, month, day);
  return ThaiDateText(day, month, year + kBuddhistEraOffset);
}

plat::TDateTime ThaiStrToDate(std::string_view text) {
  if (!HasDateLength(text)) {
    plat::ShowInformation(kIncompleteDate);
    return 0;
  }
  try {
    int32_t year = plat::StrToInt(plat::Trim(Characters(text, 7, 4))) - kBuddhistEraOffset;
    return ReadDate(text, year);
  } catch (const plat::EConvertError&) {
    plat::ShowInformation(kWrongDate);
    return 0;
  }
}

bool IsValidThaiDate(std::string_view text) {
  if (!HasDateLength(text)) return false;
  ThaiDateParts parts = ReadThaiDateParts(text);
  return parts.month >= 1 && parts.month <= 12 && IsCalendarYear(parts.year) &&
         parts.day <= DaysInMonth(parts.month, parts.year);
}

std::string MonthEndStr(int32_t month, int32_t be_year) {
  return ThaiDateText(DaysInMonth(month, be_year), month, be_year);
}

std::string MonthStartStr(int32_t month, int32_t year) { return ThaiDateText(1, month, year); }

}  // namespace app
