/*
 * Compares two names byte by byte without consulting the locale, so names of different byte
 * lengths never match.
 */
#include "engine/storage/table_name.h"

#include <algorithm>

namespace rz {

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool SameTableName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

}  // namespace rz
