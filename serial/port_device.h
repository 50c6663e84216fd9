#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/dcb.h"

// The port primitives on a terminal device descriptor. Every function
// reports failure through its result and errno and never raises.
namespace ser {

// Opens `path` for reading and writing, non-blocking, never as the
// controlling terminal, and makes it exclusive (TIOCEXCL and an flock that
// another opener cannot take). Returns the descriptor, or -1 with errno
// (EBUSY when somebody else holds it).
int OpenPortDevice(const std::string& path);

// Applies `dcb` to the open port: the terminal settings, then DTR and RTS
// switched on or off as its control bits say (tolerated on devices without
// modem lines). False with errno when the settings are refused.
bool ApplyDcb(int fd, const Dcb& dcb);

// Writes `count` bytes, waiting for room for at most `limit_ms` in all
// (0: no limit); with `drain` it then waits, within the same limit, until
// the output queue is empty. Reaching the limit counts as done. False with
// errno on a write error or a device that went away.
bool WriteBytes(int fd, const uint8_t* data, size_t count, uint32_t limit_ms, bool drain);

// Bytes still waiting in the output queue; 0 when the device cannot tell.
uint32_t OutputQueued(int fd);

// The modem lines as TIOCM_ bits; false when the device has none.
bool ReadModemLines(int fd, int& bits);

// Switches one TIOCM_ line; false when the device has no modem lines.
bool SetModemLine(int fd, int line, bool on);

}  // namespace ser
