#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/database_error.h"

namespace rz {

// A cursor's record write that did not succeed, by its result code (-1 to
// -13). The message is "Rurazuro Engine Error # <code> <ErrorText>".
class ERZEngineError : public plat::EDatabaseError {
 public:
  // ErrorText is the fixed text of the code; code -8 (a violated constraint)
  // carries `message` instead, and codes without a text carry none.
  ERZEngineError(int32_t code, std::string_view message);

  int32_t ErrorCode() const { return error_code_; }
  const std::string& ErrorText() const { return error_text_; }

 private:
  ERZEngineError(int32_t code, std::string error_text);

  int32_t error_code_;
  std::string error_text_;
};

// Raises ERZEngineError with the code and the message.
[[noreturn]] void RaiseEngineError(int32_t code, std::string_view message);
// RaiseEngineError unless the code is 0 (success).
void RaiseEngineResult(int32_t code, std::string_view message);

}  // namespace rz
