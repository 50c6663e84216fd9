/*
 * Keeps the drawer's serial port closed except for the moment a byte is sent. SetUpDrawerPort must
 * run first, because OpenCashDrawer relies on its line settings and changes at most the COM port.
 * Errors reach the result two ways, as exceptions and through the port's error callback, and both
 * clear the same flag.
 */
#include "app/counter/cash_drawer.h"

#include <exception>

namespace app {
namespace {

constexpr uint8_t kOpenDrawer = 0x30;

}  // namespace

void SetUpDrawerPort(ser::TSerComm& port) {
  port.SetActive(false);
  port.SetBaudRate(9600);
  port.SetByteSize(8);
  port.SetParity(ser::TParity::pNone);
  port.SetStopBits(ser::TStopBits::sbOne);
  port.SetStreamProtocol(ser::TStreamProtocol::spXonXoff);
  port.SetBufferInSize(4096);
  port.SetBufferOutSize(4096);
  port.SetTimeoutRead(0);
  port.SetTimeoutWrite(100);
  port.SetComPort(ser::TComPort::cpCOM1);
  port.SetTerminalUsage(ser::TTerminalUsage::tuNone);
  port.SetEventListOnLine(false);
}

bool OpenCashDrawer(ser::TSerComm& port, const std::string& cash_drawer, int32_t com_port) {
  if (cash_drawer != "1") return true;
  if (com_port == 1) port.SetComPort(ser::TComPort::cpCOM1);
  if (com_port == 2) port.SetComPort(ser::TComPort::cpCOM2);
  bool sent = true;
  port.OnCommError = [&sent](plat::TComponent*, uint32_t, uint32_t, ser::TComStateFlags, bool&) {
    sent = false;
  };
  try {
    port.SetActive(true);
    port.SendChar(kOpenDrawer);
  } catch (const std::exception&) {
    sent = false;
  }
  try {
    port.SetActive(false);
  } catch (const std::exception&) {
    sent = false;
  }
  // The handler holds a reference to the local flag, so it must be detached before returning.
  port.OnCommError = nullptr;
  return sent;
}

}  // namespace app
