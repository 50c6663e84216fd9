/*
 * Runs the two threads of an open port. The event thread polls the device, moves its bytes into
 * the input queue, folds what else it noticed into one event mask per round and posts that to the
 * message thread, which hands the messages to the dispatcher one at a time. Changes in modem lines
 * and error counters are found by comparing with the values of the previous round. Stopping the
 * event thread makes it post the quit message last, which in turn ends the message thread.
 */
#include "serial/comm_threads.h"

#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "serial/event_mask.h"
#include "serial/port_device.h"

namespace ser {
namespace {

// How often lines, counters and the output queue are looked at while any
// of them matters; modem lines and line errors raise no poll event.
constexpr int kTickMs = 20;
constexpr size_t kReadChunk = 4096;

// XOR with the previous bits finds the lines that changed either way; the ring line counts just
// when it goes on, hence the extra `& bits`. When the lines can't be read, `last_bits` stays as it
// was, so a change is still found by a later look.
uint32_t ModemChanges(int fd, int& last_bits) {
  int bits = 0;
  if (!ReadModemLines(fd, bits)) return 0;
  const int changed = bits ^ last_bits;
  last_bits = bits;
  uint32_t mask = 0;
  if ((changed & TIOCM_CTS) != 0) mask |= kEvCts;
  if ((changed & TIOCM_DSR) != 0) mask |= kEvDsr;
  if ((changed & TIOCM_CD) != 0) mask |= kEvRlsd;
  if ((changed & bits & TIOCM_RI) != 0) mask |= kEvRing;
  return mask;
}

// Line errors and breaks counted by the driver since the last look; the
// error bits are latched in `error_bits` for the dispatcher.
uint32_t CountChanges(int fd, serial_icounter_struct& last, std::atomic<uint32_t>& error_bits) {
  serial_icounter_struct now{};
  if (::ioctl(fd, TIOCGICOUNT, &now) != 0) return 0;
  uint32_t errors = 0;
  // The counters are compared for inequality, not for growth, so one that wraps around still shows
  // as changed.
  if (now.frame != last.frame) errors |= kCeFrame;
  if (now.overrun != last.overrun) errors |= kCeOverrun;
  if (now.parity != last.parity) errors |= kCeRxParity;
  if (now.buf_overrun != last.buf_overrun) errors |= kCeRxOver;
  if (now.brk != last.brk) errors |= kCeBreak;
  last = now;
  if (errors == 0) return 0;
  error_bits |= errors;
  uint32_t mask = (errors & kCeBreak) != 0 ? kEvBreak : 0;
  if ((errors & ~kCeBreak) != 0) mask |= kEvErr;
  return mask;
}

}  // namespace

// `thread_` is declared last in the class, so the mutex, the condition and the queue are already
// built when Execute starts using them.
TMsgThread::TMsgThread(std::function<void(const TCommMessage&)> dispatch)
    : dispatch_(std::move(dispatch)), thread_([this] { Execute(); }) {}

TMsgThread::~TMsgThread() {
  Quit();
  Join();
}

void TMsgThread::Post(const TCommMessage& message) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }
  posted_.notify_one();
}

void TMsgThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TMsgThread::Execute() {
  for (;;) {
    TCommMessage message;
    {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [this] { return !messages_.empty(); });
      // The message is taken out under the lock but dispatched after its release, so other threads
      // can post while a handler runs, and a handler may itself post without deadlock.
      message = messages_.front();
      messages_.pop_front();
    }
    if (message.kind == TCommMessage::Kind::kQuit) return;
    try {
      dispatch_(message);
    } catch (...) {
      // A handler's exception has no caller on this thread to go to, and the
      // thread must stay up until the port is closed.
    }
  }
}

// If eventfd fails, `wake_fd_` is -1; Execute then polls with the tick, so it still notices
// `stop_` without a wake-up.
TCommThread::TCommThread(PortState& port, TMsgThread& messages)
    : port_(port), messages_(messages), wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::thread([this] { Execute(); });
}

TCommThread::~TCommThread() {
  Stop();
  // Closed after Stop has joined the thread, which polls and reads this descriptor until it ends.
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void TCommThread::Wake() {
  uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
}

void TCommThread::Stop() {
  stop_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
}

uint32_t TCommThread::Receive(short revents, bool& rx80_reported, int& lost_error) {
  uint8_t chunk[kReadChunk];
  // Reading no more than the queue has free leaves the rest in the driver until the component has
  // taken bytes out.
  const size_t room = std::min(port_.input.Free(), sizeof chunk);
  const ssize_t got = room == 0 ? 0 : ::read(port_.fd, chunk, room);
  const bool hung_up = (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (got < 0 && errno != EAGAIN && errno != EINTR) {
    lost_error = errno;
    return 0;
  }
  if (got <= 0) {
    // A hung-up terminal reads as nothing; only the poll flags tell.
    if (hung_up && room != 0) lost_error = EIO;
    return 0;
  }
  const size_t count = static_cast<size_t>(got);
  port_.input.Append(chunk, count);
  uint32_t mask = kEvRxChar;
  if (std::memchr(chunk, port_.event_char, count) != nullptr) mask |= kEvRxFlag;
  // Integer form of "at least 80 % full": with a capacity of 4096, 3277 bytes (32770 >= 32768)
  // reach the mark and 3276 do not. The event is given once, and again only after a read that
  // ended below the mark.
  const bool nearly_full = port_.input.Size() * 10 >= port_.input.Capacity() * 8;
  if (nearly_full && !rx80_reported) mask |= kEvRx80Full;
  rx80_reported = nearly_full;
  return mask;
}

void TCommThread::Execute() {
  const int fd = port_.fd;
  int modem_bits = 0;
  const bool has_modem = ReadModemLines(fd, modem_bits);
  serial_icounter_struct counts{};
  const bool has_counts = ::ioctl(fd, TIOCGICOUNT, &counts) == 0;
  bool lost = false;
  bool rx80_reported = false;
  while (!stop_) {
    // A full queue stops the watch on the device; otherwise poll would return at once, round after
    // round, for bytes that can't be taken.
    const bool watch_input = !lost && port_.input.Free() > 0;
    const bool tick =
        wake_fd_ < 0 || (!lost && (has_modem || has_counts || !watch_input || port_.tx_pending));
    // poll ignores an entry whose descriptor is -1 and reports no events for it.
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {watch_input ? fd : -1, POLLIN, 0}};
    if (::poll(fds, 2, tick ? kTickMs : -1) < 0 && errno != EINTR) {
      fds[1].revents = POLLERR;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      // Reading sets the eventfd counter back to zero; without it the next poll would return
      // immediately.
      uint64_t count;
      (void)!::read(wake_fd_, &count, sizeof count);
    }
    if (stop_) break;
    // After a loss the thread stays in the loop, waiting for Stop, so the quit message is still
    // posted at the end.
    if (lost) continue;
    uint32_t mask = 0;
    int lost_error = 0;
    if (fds[1].revents != 0) mask |= Receive(fds[1].revents, rx80_reported, lost_error);
    if (port_.tx_pending && OutputQueued(fd) == 0) {
      port_.tx_pending = false;
      mask |= kEvTxEmpty;
    }
    if (has_modem) mask |= ModemChanges(fd, modem_bits);
    if (has_counts) mask |= CountChanges(fd, counts, port_.error_bits);
    // Unwatched events are dropped here, but the line errors behind them stay latched in
    // `error_bits`.
    mask &= port_.event_mask;
    if (mask != 0) messages_.Post({TCommMessage::Kind::kComEvent, mask});
    if (lost_error != 0) {
      lost = true;
      messages_.Post({TCommMessage::Kind::kDeviceLost, static_cast<uint32_t>(lost_error)});
    }
  }
  messages_.Quit();
}

}  // namespace ser
