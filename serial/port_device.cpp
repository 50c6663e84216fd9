/*
 * Opens, configures and writes to a terminal device through plain system calls. The descriptor is
 * non-blocking, so WriteBytes does its own waiting with poll and a deadline on the steady clock,
 * which changes to the system time don't affect.
 */
#include "serial/port_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "serial/line_settings.h"

namespace ser {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before `deadline`, -1 for no deadline.
int RemainingMs(bool limited, Clock::time_point deadline) {
  if (!limited) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Less than a whole millisecond left counts as 0, that is, as expired.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for room to write; false with errno when the device went away.
bool WaitWritable(int fd, int timeout_ms) {
  pollfd entry{fd, POLLOUT, 0};
  int ready = ::poll(&entry, 1, timeout_ms);
  // An interrupted wait passes as success, as a timeout does; WriteBytes then tries again and
  // works out the remaining time anew.
  if (ready < 0) return errno == EINTR;
  if ((entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    errno = EIO;
    return false;
  }
  return true;
}

// 0 switches the line off and 1 on; a higher value, such as 2 for RTS handshake, leaves it alone.
void SwitchLine(int fd, int line, uint32_t control) {
  if (control <= 1) SetModemLine(fd, line, control == 1);
}

}  // namespace

int OpenPortDevice(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // flock reports a lock held elsewhere as EWOULDBLOCK, which callers get as EBUSY. The error is
    // saved because close may change errno.
    int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool ApplyDcb(int fd, const Dcb& dcb) {
  termios tio;
  if (!DcbToTermios(dcb, tio) || ::tcsetattr(fd, TCSANOW, &tio) != 0) return false;
  SwitchLine(fd, TIOCM_DTR, (dcb.Flags & kfDtrControl) >> 4);
  SwitchLine(fd, TIOCM_RTS, (dcb.Flags & kfRtsControl) >> 12);
  return true;
}

bool WriteBytes(int fd, const uint8_t* data, size_t count, uint32_t limit_ms, bool drain) {
  const bool limited = limit_ms != 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  size_t done = 0;
  while (done < count) {
    // A write may take only part: if 60 of 100 bytes go out, the next round offers the 40 from
    // offset 60.
    ssize_t written = ::write(fd, data + done, count - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
    int wait = RemainingMs(limited, deadline);
    // Time is up and bytes may remain unsent, yet the result is true. Without a limit `wait` is
    // -1, so this is not reached.
    if (wait == 0) return true;
    if (!WaitWritable(fd, wait)) return false;
  }
  // OutputQueued gives 0 on a device that cannot tell, which ends this wait instead of hanging it.
  while (drain && OutputQueued(fd) > 0 && RemainingMs(limited, deadline) != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

uint32_t OutputQueued(int fd) {
  int queued = 0;
  if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<uint32_t>(queued);
}

bool ReadModemLines(int fd, int& bits) { return ::ioctl(fd, TIOCMGET, &bits) == 0; }

bool SetModemLine(int fd, int line, bool on) {
  // TIOCMBIS and TIOCMBIC change just the bits passed, so the other modem lines keep their state.
  return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

}  // namespace ser
