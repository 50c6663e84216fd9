#pragma once

// The cash drawer on a serial port: one byte 0x30 at 9600 baud, 8 data
// bits, no parity, one stop bit. The port's device comes from the serial
// component's device map, so a USB serial adapter can stand for COM1/COM2.

#include <cstdint>
#include <string>

#include "serial/ser_comm.h"

namespace app {

// Gives the counter's port component its settings (COM1, closed).
void SetUpDrawerPort(ser::TSerComm& port);

// Nothing unless `cash_drawer` is "1". Otherwise the port becomes COM1 for
// `com_port` 1 and COM2 for 2 (another value keeps it), opens, sends the
// byte and closes again. False when opening or sending failed; the port is
// closed either way.
bool OpenCashDrawer(ser::TSerComm& port, const std::string& cash_drawer, int32_t com_port);

}  // namespace app
