/*
 * Trims by narrowing the view, so the result points into the caller's characters.
 */
#include "platform/rtl/trim.h"

namespace plat {
namespace {

// Without the cast, bytes from 0x80 up would be negative where char is signed, and be trimmed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace plat
