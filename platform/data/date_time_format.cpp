/*
 * Renders a date and time by walking the picture from left to right, taking one quoted literal or
 * one run of the same letter at a time. The letter, in either case, picks the part and the run
 * length its padding; anything else is copied as it stands.
 */
#include "platform/data/date_time_format.h"

#include <cctype>
#include <cstdint>

namespace plat {
namespace {

// Pads with zeros but never cuts: 7 at width 2 gives 07, while 123 stays 123.
std::string Padded(int32_t value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string FormatDateTime(std::string_view picture, TDateTime value) {
  int32_t year, month, day, hour, minute, second, msec;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  std::string out;
  // Makes m mean minutes after an hour. In "hh:mm dd/mm" the colon keeps the flag, d clears it,
  // and the second mm is the month.
  bool after_hour = false;
  size_t i = 0;
  while (i < picture.size()) {
    char c = picture[i];
    if (c == '\'' || c == '"') {
      size_t end = picture.find(c, i + 1);
      // Without a closing quote the rest of the picture is literal, and i then passes the end and
      // stops the loop.
      if (end == std::string_view::npos) end = picture.size();
      out.append(picture.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    while (i + run < picture.size() &&
           std::tolower(static_cast<unsigned char>(picture[i + run])) == lower) {
      ++run;
    }
    switch (lower) {
      case 'd':
        out += Padded(day, run >= 2 ? 2 : 1);
        break;
      case 'm':
        out += after_hour ? Padded(minute, run >= 2 ? 2 : 1) : Padded(month, run >= 2 ? 2 : 1);
        break;
      case 'y':
        out += run >= 3 ? Padded(year, 4) : Padded(year % 100, 2);
        break;
      case 'h':
        out += Padded(hour, run >= 2 ? 2 : 1);
        break;
      case 'n':
        out += Padded(minute, run >= 2 ? 2 : 1);
        break;
      case 's':
        out += Padded(second, run >= 2 ? 2 : 1);
        break;
      case 'z':
        out += Padded(msec, run >= 3 ? 3 : 1);
        break;
      default:
        out.append(picture.substr(i, run));
        break;
    }
    if (lower == 'h') {
      after_hour = true;
    } else if (std::isalpha(static_cast<unsigned char>(lower))) {
      after_hour = false;
    }
    i += run;
  }
  return out;
}

}  // namespace plat
