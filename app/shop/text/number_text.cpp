/*
 * Pads a trimmed text with zeros by its length alone, and tests a text by trying the conversion,
 * with a box when that fails.
 */
#include "app/shop/text/number_text.h"

#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/trim.h"

namespace app {
namespace {

// "ตัวเลข...ไม่ถูกต้อง "
constexpr char kNotANumber[] =
    "\xb5\xd1\xc7\xe0\xc5\xa2...\xe4\xc1\xe8\xb6\xd9\xa1\xb5\xe9\xcd\xa7 ";

}  // namespace

std::string ZeroPad(std::string_view text, int32_t width) {
  std::string_view trimmed = plat::Trim(text);
  if (trimmed.empty()) return "";
  std::string padded;
  // The signed comparison keeps a negative width from becoming a huge unsigned pad count.
  if (static_cast<int64_t>(trimmed.size()) < width) padded.assign(width - trimmed.size(), '0');
  return padded.append(trimmed);
}

bool IsValidNumber(std::string_view text) {
  double value;
  if (plat::TryStrToFloat(text, value)) return true;
  plat::ShowInformation(kNotANumber);
  return false;
}

}  // namespace app
