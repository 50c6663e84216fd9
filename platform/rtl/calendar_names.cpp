#include "platform/rtl/calendar_names.h"

namespace plat {

const std::array<std::string_view, 12> kLongMonthNames = {
    "\xC1\xA1\xC3\xD2\xA4\xC1",                  // มกราคม
    "\xA1\xD8\xC1\xC0\xD2\xBE\xD1\xB9\xB8\xEC",  // กุมภาพันธ์
    "\xC1\xD5\xB9\xD2\xA4\xC1",                  // มีนาคม
    "\xE0\xC1\xC9\xD2\xC2\xB9",                  // เมษายน
    "\xBE\xC4\xC9\xC0\xD2\xA4\xC1",              // พฤษภาคม
    "\xC1\xD4\xB6\xD8\xB9\xD2\xC2\xB9",          // มิถุนายน
    "\xA1\xC3\xA1\xAE\xD2\xA4\xC1",              // กรกฎาคม
    "\xCA\xD4\xA7\xCB\xD2\xA4\xC1",              // สิงหาคม
    "\xA1\xD1\xB9\xC2\xD2\xC2\xB9",              // กันยายน
    "\xB5\xD8\xC5\xD2\xA4\xC1",                  // ตุลาคม
    "\xBE\xC4\xC8\xA8\xD4\xA1\xD2\xC2\xB9",      // พฤศจิกายน
    "\xB8\xD1\xB9\xC7\xD2\xA4\xC1",              // ธันวาคม
};

const std::array<std::string_view, 12> kShortMonthNames = {
    "\xC1.\xA4.",      // ม.ค.
    "\xA1.\xBE.",      // ก.พ.
    "\xC1\xD5.\xA4.",  // มี.ค.
    "\xE0\xC1.\xC2.",  // เม.ย.
    "\xBE.\xA4.",      // พ.ค.
    "\xC1\xD4.\xC2.",  // มิ.ย.
    "\xA1.\xA4.",      // ก.ค.
    "\xCA.\xA4.",      // ส.ค.
    "\xA1.\xC2.",      // ก.ย.
    "\xB5.\xA4.",      // ต.ค.
    "\xBE.\xC2.",      // พ.ย.
    "\xB8.\xA4.",      // ธ.ค.
};

const std::array<std::string_view, 7> kLongDayNames = {
    "\xCD\xD2\xB7\xD4\xB5\xC2\xEC",      // อาทิตย์
    "\xA8\xD1\xB9\xB7\xC3\xEC",          // จันทร์
    "\xCD\xD1\xA7\xA4\xD2\xC3",          // อังคาร
    "\xBE\xD8\xB8",                      // พุธ
    "\xBE\xC4\xCB\xD1\xCA\xBA\xB4\xD5",  // พฤหัสบดี
    "\xC8\xD8\xA1\xC3\xEC",              // ศุกร์
    "\xE0\xCA\xD2\xC3\xEC",              // เสาร์
};

const std::array<std::string_view, 7> kShortDayNames = {
    "\xCD\xD2.",  // อา.
    "\xA8.",      // จ.
    "\xCD.",      // อ.
    "\xBE.",      // พ.
    "\xBE\xC4.",  // พฤ.
    "\xC8.",      // ศ.
    "\xCA.",      // ส.
};

}  // namespace plat
