#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace rz {

// The one error the engine raises for what it detects itself. The native
// code names the raising site; the message always ends with it.
class ERZException : public plat::Exception {
 public:
  // Message: text + " - Native error: " + the code as "%.5d".
  ERZException(int32_t code, std::string_view text);

  // Message: Format(format, args) + " - Native error: " + the code as "%5d".
  // A format that does not fit its arguments is kept unformatted and followed
  // by " Arguments are invalid!"; this never raises.
  static ERZException CreateFmt(int32_t code, std::string_view format,
                                std::initializer_list<plat::FormatArg> args);
  // The same with a format text checked against the arguments' types when
  // compiling: every message the engine raises itself is made so.
  template <typename... Args>
  static ERZException CreateFmt(int32_t code,
                                plat::CheckedFormat<std::type_identity_t<Args>...> format,
                                const Args&... args) {
    return CreateFmt(code, format.Text(), {plat::FormatArg(args)...});
  }

  int32_t NativeError() const { return native_error_; }

 private:
  ERZException(int32_t code, std::string message, int /*assembled*/)
      : plat::Exception(std::move(message)), native_error_(code) {}

  int32_t native_error_;
};

}  // namespace rz
