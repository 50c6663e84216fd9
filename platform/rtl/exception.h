#pragma once

#include <exception>
#include <string>

namespace plat {

// The base of every error the system raises itself: a message text.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A text that cannot be turned into the value asked for, or a format string
// that does not fit its arguments.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Checked integer arithmetic went past the range of its type.
class EIntOverflow : public Exception {
 public:
  EIntOverflow() : Exception("Integer overflow") {}
};

// A call to the operating system failed; carries the system's error number.
class EOSError : public Exception {
 public:
  explicit EOSError(int error_code);

  int ErrorCode() const { return error_code_; }

 private:
  int error_code_;
};

}  // namespace plat
