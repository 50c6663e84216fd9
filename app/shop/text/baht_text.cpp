#include "app/shop/text/baht_text.h"

#include <cstdint>

#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format_float.h"

namespace app {
namespace {

// Nine integer digits in three groups (millions, thousands, units), then
// the satang.
constexpr char kAmountPicture[] = "000000000.00";
constexpr size_t kAmountTextLength = 12;

constexpr const char* kDigitWords[10] = {
    "",
    "\xcb\xb9\xd6\xe8\xa7",  // "หนึ่ง"
    "\xca\xcd\xa7",          // "สอง"
    "\xca\xd2\xc1",          // "สาม"
    "\xca\xd5\xe8",          // "สี่"
    "\xcb\xe9\xd2",          // "ห้า"
    "\xcb\xa1",              // "หก"
    "\xe0\xa8\xe7\xb4",      // "เจ็ด"
    "\xe1\xbb\xb4",          // "แปด"
    "\xe0\xa1\xe9\xd2",      // "เก้า"
};
// The words after the digits of a thousands group.
constexpr const char* kThousandsPlaces[3] = {
    "\xe1\xca\xb9",          // "แสน"
    "\xcb\xc1\xd7\xe8\xb9",  // "หมื่น"
    "\xbe\xd1\xb9",          // "พัน"
};
constexpr char kTen[] = "\xca\xd4\xba";                  // "สิบ"
constexpr char kTwenty[] = "\xc2\xd5\xe8\xca\xd4\xba";   // "ยี่สิบ"
constexpr char kUnitOne[] = "\xe0\xcd\xe7\xb4";          // "เอ็ด"
constexpr char kHundred[] = "\xc3\xe9\xcd\xc2";          // "ร้อย"
constexpr char kMillion[] = "\xc5\xe9\xd2\xb9";          // "ล้าน"
constexpr char kBaht[] = "\xba\xd2\xb7";                 // "บาท"
constexpr char kExact[] = "\xb6\xe9\xc7\xb9";            // "ถ้วน"
constexpr char kSatang[] = "\xca\xb5\xd2\xa7\xa4\xec ";  // "สตางค์ "
// "ศูนย์บาทถ้วน"
constexpr char kZeroBaht[] = "\xc8\xd9\xb9\xc2\xec\xba\xd2\xb7\xb6\xe9\xc7\xb9";

int32_t Digit(std::string_view group, size_t index) { return group[index] - '0'; }

// 0 to 99; below ten the digit word, so seven is "เจ็ด" here as everywhere.
std::string TwoDigitText(int32_t n) {
  if (n < 10) return kDigitWords[n];
  int32_t tens = n / 10;
  int32_t unit = n % 10;
  std::string text = tens == 1 ? kTen : tens == 2 ? kTwenty : std::string(kDigitWords[tens]) + kTen;
  return text + (unit == 1 ? kUnitOne : kDigitWords[unit]);
}

// A group of three digits read as hundreds; it also reads the millions group.
std::string HundredsText(std::string_view group) {
  std::string text;
  if (Digit(group, 0) != 0) text = std::string(kDigitWords[Digit(group, 0)]) + kHundred;
  return text + TwoDigitText(Digit(group, 1) * 10 + Digit(group, 2));
}

std::string ThousandsText(std::string_view group) {
  std::string text;
  for (size_t i = 0; i < 3; ++i) {
    if (Digit(group, i) != 0) text.append(kDigitWords[Digit(group, i)]).append(kThousandsPlaces[i]);
  }
  return text;
}

}  // namespace

std::string ThaiBahtText(std::string_view amount) {
  std::string formatted = plat::FormatFloat(kAmountPicture, plat::StrToFloat(amount));
  double rounded = plat::StrToFloat(formatted);
  if (rounded <= 0) return kZeroBaht;
  if (formatted.size() != kAmountTextLength) {
    throw plat::EConvertError("'" + std::string(amount) + "' is too large to write in words");
  }
  std::string_view digits = formatted;
  std::string_view millions = digits.substr(0, 3);
  std::string_view thousands = digits.substr(3, 3);
  std::string_view units = digits.substr(6, 3);
  int32_t satang = plat::StrToInt(digits.substr(10, 2));

  std::string text;
  if (millions != "000") text = HundredsText(millions) + kMillion;
  if (thousands != "000") text += " " + ThousandsText(thousands);
  text += " ";
  if (units != "000") text += HundredsText(units);
  text += kBaht;
  text += satang != 0 ? " " + TwoDigitText(satang) + kSatang : kExact;
  return text;
}

}  // namespace app
