#pragma once

// For tests that stand a pseudo-terminal in for a serial device: the program
// opens the far end by its name, the test reads what was sent from the near
// end. Not part of the library.

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace ser::testing {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    name_ = name;
  }
  ~PseudoTerminal() {
    ::close(master_);
    ::close(slave_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The device the program opens.
  const std::string& Name() const { return name_; }

  // The bytes sent to the device, read until a second passes without more.
  std::string SentBytes() {
    std::string bytes;
    pollfd wait{master_, POLLIN, 0};
    while (::poll(&wait, 1, 1000) > 0) {
      char buffer[16];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

}  // namespace ser::testing
