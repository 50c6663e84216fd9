#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace plat {

class TComponent;

// The dataset framework's error: misuse of a dataset, field, parameter or
// data source. Engine errors about records derive from it.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EDatabaseError with the message; with a named component the message
// is prefixed by "<name>: ".
[[noreturn]] void DatabaseError(std::string_view message, const TComponent* component = nullptr);
// The same with the message made by Format.
[[noreturn]] void DatabaseErrorFmt(std::string_view format, std::initializer_list<FormatArg> args,
                                   const TComponent* component = nullptr);

}  // namespace plat
