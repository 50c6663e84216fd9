/*
 * Puts the native code behind each message, filled up to five places with zeros or, in CreateFmt,
 * with blanks.
 */
#include "engine/base/rz_exception.h"

#include <string>

namespace rz {

ERZException::ERZException(int32_t code, std::string_view text)
    : ERZException(code, std::string(text) + " - Native error: " + plat::Format("%.5d", {code}),
                   0) {}

ERZException ERZException::CreateFmt(int32_t code, std::string_view format,
                                     std::initializer_list<plat::FormatArg> args) {
  std::string text;
  try {
    text = plat::Format(format, args);
  } catch (const plat::Exception&) {
    text = std::string(format) + " Arguments are invalid!";
  }
  // The third argument selects the private constructor, which takes the message as it is; the
  // public one would append the code again.
  return ERZException(code, text + " - Native error: " + plat::Format("%5d", {code}), 0);
}

}  // namespace rz
