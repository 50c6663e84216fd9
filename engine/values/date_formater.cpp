/*
 * Compiles a date picture into a token list, then walks that list to write a date-time, to read
 * one back, to bound the output length and to tell date pictures from time pictures. All picture
 * analysis happens in the constructor; the other methods only switch on token kinds, so one
 * instance serves many values. Reading collects the fields first and combines them after the last
 * token, so elements may stand in any order.
 */
#include "engine/values/date_formater.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/base/rz_exception.h"
#include "platform/rtl/calendar_names.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/format.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

// Must keep the order of kElementNames, because the index FindElement returns becomes the kind.
// GetResultKind also relies on the date elements ending at kD and the time elements running from
// kHH12 to kAMPM.
enum Kind : uint8_t {
  kYYYY,
  kYY,
  kYEAR,
  kQ,
  kMONTH,
  kMON,
  kMM,
  kM,
  kRM,
  kDDD,
  kDD,
  kDAY,
  kDY,
  kDW,
  kD,
  kHH12,
  kHH24,
  kHH,
  kH12,
  kH24,
  kH,
  kNN,
  kN,
  kSS,
  kS,
  kAMPM,
};

constexpr std::array<std::string_view, 26> kElementNames = {
    "YYYY", "YY", "YEAR", "Q",    "MONTH", "MON", "MM",  "M", "RM", "DDD", "DD", "DAY", "DY",
    "DW",   "D",  "HH12", "HH24", "HH",    "H12", "H24", "H", "NN", "N",   "SS", "S",   "AMPM",
};
// Length of MONTH. The constructor starts its longest match here, so a longer element name would
// not be found unless this grows too.
constexpr size_t kLongestElementName = 5;

constexpr std::array<std::string_view, 12> kRomanMonths = {"I",   "II",   "III", "IV", "V",  "VI",
                                                           "VII", "VIII", "IX",  "X",  "XI", "XII"};

// Matches the whole candidate, ignoring case, and returns its kind or -1; the caller does the
// shortening.
int FindElement(std::string_view candidate) {
  const std::string upper = plat::UpperCase(candidate);
  for (size_t kind = 0; kind < kElementNames.size(); ++kind) {
    if (kElementNames[kind] == upper) return static_cast<int>(kind);
  }
  return -1;
}

template <size_t N>
int32_t LongestName(const std::array<std::string_view, N>& names) {
  size_t longest = 0;
  for (std::string_view name : names) longest = std::max(longest, name.size());
  return static_cast<int32_t>(longest);
}

// A name by 1-based number; empty for a value outside the calendar.
template <size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, int32_t number) {
  return number >= 1 && number <= static_cast<int32_t>(N) ? names[number - 1] : std::string_view();
}

// The cast keeps characters above 127 from reaching std::isdigit as negative values, which it does
// not accept.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Hours on a 12-hour clock run 12, 1, ..., 11.
int32_t TwelveHour(int32_t hour) { return hour % 12 == 0 ? 12 : hour % 12; }

// Zero in year, month or day means no value was read for it. The half is kept apart from the hour
// because the AM/PM word may come first in the picture.
struct Parts {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  enum { kNone, kAm, kPm } half = kNone;
};

// Reads the text token by token; never past its end.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  int32_t Digits(size_t count) { return plat::StrToInt(Take(count)); }
  // Two characters when the one after the first is a digit, else one.
  int32_t OneOrTwoDigits() {
    return Digits(pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]) ? 2 : 1);
  }
  void Skip(size_t count) { Take(count); }
  // pos_ advances by the full count even past the end; the clamp keeps substr from throwing
  // std::out_of_range. Later calls then get empty views, which Digits turns into a conversion
  // error.
  std::string_view Take(size_t count) {
    std::string_view part = text_.substr(std::min(pos_, text_.size()), count);
    pos_ += count;
    return part;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

// Scans left to right. A quoted run becomes a literal; elsewhere the longest element name at the
// current character wins, so MONTH is taken before MON or M. Characters that start no element
// gather in literal until an element, a quote or the end. An unquoted letter that names an element
// counts as one: MonThs gives MonTh, then s for seconds.
TDateFormater::TDateFormater(std::string_view picture) {
  std::string literal;
  // Empty literals add no token. The clear() matters after the move, which leaves the string in an
  // unspecified state.
  auto flush_literal = [&] {
    if (!literal.empty()) tokens_.push_back({kLiteral, std::move(literal)});
    literal.clear();
  };
  size_t i = 0;
  while (i < picture.size()) {
    char c = picture[i];
    if (c == '\'' || c == '"') {
      flush_literal();
      size_t end = picture.find(c, i + 1);
      // An unclosed quote runs to the end of the picture.
      if (end == std::string_view::npos) end = picture.size();
      literal = std::string(picture.substr(i + 1, end - i - 1));
      flush_literal();
      i = end + 1;
      continue;
    }
    size_t length = std::min(kLongestElementName, picture.size() - i);
    for (; length > 0; --length) {
      int kind = FindElement(picture.substr(i, length));
      if (kind >= 0) {
        flush_literal();
        tokens_.push_back({static_cast<uint8_t>(kind), std::string(picture.substr(i, length))});
        break;
      }
    }
    // Reached with 0 only when no element matched; length becomes 1 so that the scan moves on.
    if (length == 0) {
      literal += c;
      length = 1;
    }
    i += length;
  }
  flush_literal();
}

std::string TDateFormater::FormatDateTime(plat::TDateTime value) const {
  int32_t year, month, day, hour, minute, second, msec;
  plat::DecodeDate(value, year, month, day);
  plat::DecodeTime(value, hour, minute, second, msec);
  const int32_t week_day = plat::DayOfWeek(value);  // 1 = Sunday
  auto two = [](int32_t v) { return plat::Format("%.2d", v); };
  std::string out;
  for (const TDateFormatToken& token : tokens_) {
    switch (token.kind) {
      case kYYYY:
      case kYEAR:
        out += plat::Format("%.4d", year);
        break;
      case kYY:
        out += two(year % 100);
        break;
      case kQ:
        // May gives (5 - 1) / 3 + 1 = 2.
        out += std::to_string((month - 1) / 3 + 1);
        break;
      case kMONTH:
        out += NameOf(plat::kLongMonthNames, month);
        break;
      case kMON:
        out += NameOf(plat::kShortMonthNames, month);
        break;
      case kMM:
        out += two(month);
        break;
      case kM:
        out += std::to_string(month);
        break;
      case kRM:
        out += NameOf(kRomanMonths, month);
        break;
      case kDDD:
        out += NameOf(plat::kShortDayNames, week_day);
        break;
      case kDD:
        out += two(day);
        break;
      case kDAY:
        out += NameOf(plat::kLongDayNames, week_day);
        break;
      case kDY: {
        // Day of the year: 1 February gives 1 + 31 = 32, and a leap year ends at 366.
        int32_t day_of_year = day;
        for (int32_t m = 1; m < month; ++m) day_of_year += plat::DaysInAMonth(year, m);
        out += std::to_string(day_of_year);
        break;
      }
      case kDW:
        // Turns the Sunday-first number into a Monday-first one: Sunday 1 gives 6 % 7 + 1 = 7,
        // Monday 2 gives 7 % 7 + 1 = 1.
        out += std::to_string((week_day + 5) % 7 + 1);
        break;
      case kD:
        out += std::to_string(day);
        break;
      case kHH12:
      case kHH:
        out += two(TwelveHour(hour));
        break;
      case kHH24:
        out += two(hour);
        break;
      case kH12:
      case kH:
        out += std::to_string(TwelveHour(hour));
        break;
      case kH24:
        out += std::to_string(hour);
        break;
      case kNN:
        out += two(minute);
        break;
      case kN:
        out += std::to_string(minute);
        break;
      case kSS:
        out += two(second);
        break;
      case kS:
        out += std::to_string(second);
        break;
      case kAMPM:
        out += hour > 11 ? "PM" : "AM";
        break;
      default:
        out += token.text;
        break;
    }
  }
  return out;
}

// Each element is read where the tokens before it left off. Calendar and clock ranges are checked
// by EncodeDate and EncodeTime at the end, not while reading.
plat::TDateTime TDateFormater::ParseDateTime(std::string_view text) const {
  Parts p;
  Reader reader(text);
  for (const TDateFormatToken& token : tokens_) {
    switch (token.kind) {
      case kYYYY:
      case kYEAR:
        p.year = reader.Digits(4);
        break;
      case kYY: {
        int32_t y = reader.Digits(2);
        // Two-digit years split at 30: 29 gives 2029, 30 gives 1930.
        p.year = y < 30 ? y + 2000 : y + 1900;
        break;
      }
      case kQ:
        // The first month of the quarter: 2 gives (2 - 1) * 3 + 1 = 4, April.
        p.month = (reader.Digits(1) - 1) * 3 + 1;
        break;
      case kMM:
        p.month = reader.Digits(2);
        break;
      case kM:
        p.month = reader.OneOrTwoDigits();
        break;
      case kDD:
        p.day = reader.Digits(2);
        break;
      case kD:
        p.day = reader.OneOrTwoDigits();
        break;
      case kHH12:
      case kHH:
      case kH24:
        p.hour = reader.OneOrTwoDigits();
        break;
      case kHH24:
        p.hour = reader.Digits(2);
        break;
      case kNN:
        p.minute = reader.Digits(2);
        break;
      case kN:
        p.minute = reader.OneOrTwoDigits();
        break;
      case kSS:
        p.second = reader.Digits(2);
        break;
      case kS:
        p.second = reader.OneOrTwoDigits();
        break;
      case kAMPM: {
        std::string word(reader.Take(2));
        const std::string upper = plat::UpperCase(word);
        if (upper == "PM") {
          p.half = Parts::kPm;
        } else if (upper == "AM") {
          p.half = Parts::kAm;
        } else {
          throw ERZException::CreateFmt(30129, "AM/PM word expected, but '%s' found", word);
        }
        break;
      }
      default:
        // Moves on by the length written in the picture, for literals and for names such as MONTH
        // alike. Nothing is compared or stored: MONTH passes over five characters and leaves the
        // month at 0.
        reader.Skip(token.text.size());
        break;
    }
  }
  // On a 12-hour clock 12 AM is midnight and 12 PM noon.
  if (p.half == Parts::kPm && p.hour < 12) p.hour += 12;
  if (p.half == Parts::kAm && p.hour == 12) p.hour = 0;
  // A date needs all three parts; with one missing, only the time of day is returned, on day zero.
  plat::TDateTime date = 0;
  if (p.year != 0 && p.month != 0 && p.day != 0) date = plat::EncodeDate(p.year, p.month, p.day);
  const plat::TDateTime time = plat::EncodeTime(p.hour, p.minute, p.second, 0);
  // Before the zero day the time of day is the fraction counted away from
  // zero: adding it would move the value into the next day.
  return date < 0 ? date - time : date + time;
}

// Sums the widest output of each token. Names are measured in the same tables FormatDateTime
// writes from, so the two stay in step.
int32_t TDateFormater::GetMaxTextLength() const {
  int32_t total = 0;
  for (const TDateFormatToken& token : tokens_) {
    switch (token.kind) {
      case kYYYY:
      case kYEAR:
        total += 4;
        break;
      case kQ:
        total += 1;
        break;
      case kMONTH:
        total += LongestName(plat::kLongMonthNames);
        break;
      case kMON:
        total += LongestName(plat::kShortMonthNames);
        break;
      case kDDD:
        total += LongestName(plat::kShortDayNames);
        break;
      case kDAY:
        total += LongestName(plat::kLongDayNames);
        break;
      case kRM:
        total += 4;
        break;  // VIII
      case kDY:
        total += 3;
        break;
      case kLiteral:
        total += static_cast<int32_t>(token.text.size());
        break;
      default:
        // What remains is a number of at most two digits, or AM or PM.
        total += 2;
        break;
    }
  }
  return total;
}

// Literals lie outside both kind ranges and do not count. A picture with both sorts of element, or
// with neither, yields DATETIME.
AdvancedFieldType TDateFormater::GetResultKind() const {
  bool has_date = false, has_time = false;
  for (const TDateFormatToken& token : tokens_) {
    if (token.kind <= kD) has_date = true;
    if (token.kind >= kHH12 && token.kind <= kAMPM) has_time = true;
  }
  if (has_date && !has_time) return AdvancedFieldType::kDate;
  if (has_time && !has_date) return AdvancedFieldType::kTime;
  return AdvancedFieldType::kDateTime;
}

}  // namespace rz
