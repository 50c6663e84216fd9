#pragma once

#include <termios.h>

#include "serial/dcb.h"

namespace ser {

// Fills `tio` with raw mode and the line settings of `dcb`: speed, CS5-CS8,
// parity (mark and space through CMSPAR), stop bits (one and a half is two
// on this platform), XON/XOFF with their characters, RTS/CTS, CLOCAL|CREAD.
// Returns false, leaving errno EINVAL, for a speed the system has no
// setting for or a byte size below 5.
bool DcbToTermios(const Dcb& dcb, termios& tio);

}  // namespace ser
