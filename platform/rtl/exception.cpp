/*
 * Builds the message of EOSError from the error number and strerror's text for it.
 */
#include "platform/rtl/exception.h"

#include <cstring>

namespace plat {

EOSError::EOSError(int error_code)
    : Exception("System Error. Code: " + std::to_string(error_code) + ".\n" +
                std::strerror(error_code)),
      error_code_(error_code) {}

}  // namespace plat
