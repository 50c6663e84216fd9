/*
 * Turns a Dcb into termios settings without touching a device. DcbToTermios first checks speed and
 * byte size, then starts from raw mode and adds the flags that the helpers and the control bits
 * call for.
 */
#include "serial/line_settings.h"

#include <cerrno>
#include <cstring>

namespace ser {
namespace {

struct Speed {
  uint32_t baud;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Takes exact table speeds only and does no rounding: 14400 has no row, so it is refused.
bool SpeedCode(uint32_t baud, speed_t& code) {
  for (const Speed& speed : kSpeeds) {
    if (speed.baud == baud) {
      code = speed.code;
      return true;
    }
  }
  return false;
}

tcflag_t SizeBits(uint8_t byte_size) {
  switch (byte_size) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    // Stands for 8, as DcbToTermios has already refused sizes outside 5 to 8.
    default:
      return CS8;
  }
}

tcflag_t ParityBits(uint8_t parity) {
  switch (static_cast<TParity>(parity)) {
    case TParity::pOdd:
      return PARENB | PARODD;
    case TParity::pEven:
      return PARENB;
    // With CMSPAR the parity bit is constant, and PARODD then selects mark (1) over space (0).
    case TParity::pMark:
      return PARENB | CMSPAR | PARODD;
    case TParity::pSpace:
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

}  // namespace

bool DcbToTermios(const Dcb& dcb, termios& tio) {
  speed_t speed;
  if (!SpeedCode(dcb.BaudRate, speed) || dcb.ByteSize < 5 || dcb.ByteSize > 8) {
    errno = EINVAL;
    return false;
  }
  // cfmakeraw only changes certain flags, so the structure must hold known values first.
  std::memset(&tio, 0, sizeof tio);
  cfmakeraw(&tio);
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  // cfmakeraw has set CS8, so the size bits must be cleared before another size is added. The
  // speed set above is not in this mask and survives.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD | SizeBits(dcb.ByteSize) | ParityBits(dcb.Parity);
  if (dcb.StopBits != static_cast<uint8_t>(TStopBits::sbOne)) tio.c_cflag |= CSTOPB;
  if ((dcb.Flags & kfParity) != 0 && dcb.Parity != 0) tio.c_iflag |= INPCK;
  if ((dcb.Flags & kfOutX) != 0) tio.c_iflag |= IXON;
  if ((dcb.Flags & kfInX) != 0) tio.c_iflag |= IXOFF;
  tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  // The RTS control field starts at bit 12; its value 2 means handshake. termios has one switch
  // for both directions, so either request turns on CRTSCTS.
  const bool rts_handshake = ((dcb.Flags & kfRtsControl) >> 12) == 2;
  if ((dcb.Flags & kfOutxCtsFlow) != 0 || rts_handshake) tio.c_cflag |= CRTSCTS;
  // With both at 0 a read returns at once with whatever has arrived, even nothing.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return true;
}

}  // namespace ser
