// Modem lines and the polling helpers, on the caller's thread.
#include <sys/ioctl.h>

#include <chrono>
#include <thread>

#include "serial/port_device.h"
#include "serial/ser_custom_comm.h"

namespace ser {
namespace {

// Polls `done` until it holds or `milliseconds` have passed; the result of
// the last poll.
template <typename Done>
bool PollFor(uint32_t milliseconds, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

TModemSignals TSerCustomComm::ModemSignals() const {
  int bits = 0;
  if (!IsOpen() || !ReadModemLines(handle_, bits)) return 0;
  TModemSignals signals = 0;
  if ((bits & TIOCM_CTS) != 0) signals |= msCTS;
  if ((bits & TIOCM_DSR) != 0) signals |= msDSR;
  if ((bits & TIOCM_RI) != 0) signals |= msRing;
  if ((bits & TIOCM_CD) != 0) signals |= msRLSD;
  return signals;
}

void TSerCustomComm::SetDTR(bool on) {
  if (!IsOpen()) return;
  SetModemLine(handle_, TIOCM_DTR, on);
  TraceReport(tsDSR);
}

void TSerCustomComm::SetRTS(bool on) {
  if (!IsOpen()) return;
  SetModemLine(handle_, TIOCM_RTS, on);
  TraceReport(tsCTS);
}

bool TSerCustomComm::WaitForInput(uint32_t count, uint32_t milliseconds) {
  if (!IsOpen()) return false;
  // Without tsRxChar the dispatcher leaves the bytes queued for us, unless
  // another consumer takes them.
  const TTraceStates saved = TraceStates();
  SetTraceStates(saved & ~tsRxChar);
  const bool arrived = PollFor(milliseconds, [&] { return port_->input.Size() >= count; });
  SetTraceStates(saved);
  return arrived;
}

bool TSerCustomComm::WaitForSignal(uint32_t index, uint32_t milliseconds) {
  if (!IsOpen() || index > 7) return false;
  return PollFor(milliseconds, [&] { return (ModemSignals() & (1u << index)) != 0; });
}

}  // namespace ser
