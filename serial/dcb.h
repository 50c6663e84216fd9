#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "serial/ser_types.h"

// The line settings a component edits, kept in the device-control-block
// shape its properties and its stored configuration are defined on: the
// flag arithmetic of the stream protocol and the 49-byte stored record only
// round-trip when the record is kept as it is. line_settings.h turns it into
// the terminal settings of the device.
namespace ser {

struct Dcb {
  uint32_t DCBlength = 28;
  uint32_t BaudRate = 9600;
  uint32_t Flags = 0;
  uint16_t wReserved = 0;
  uint16_t XonLim = 0;
  uint16_t XoffLim = 0;
  uint8_t ByteSize = 8;
  uint8_t Parity = 0;
  uint8_t StopBits = 0;
  uint8_t XonChar = 17;
  uint8_t XoffChar = 19;
  uint8_t ErrorChar = 0;
  uint8_t EofChar = 0;
  uint8_t EvtChar = 0;
  uint16_t wReserved1 = 0;

  bool operator==(const Dcb&) const = default;
};

// Time-outs in milliseconds: a read or write may take Multiplier per byte
// plus Constant; both zero means no limit.
struct CommTimeouts {
  uint32_t ReadIntervalTimeout = 0;
  uint32_t ReadTotalTimeoutMultiplier = 0;
  uint32_t ReadTotalTimeoutConstant = 0;
  uint32_t WriteTotalTimeoutMultiplier = 0;
  uint32_t WriteTotalTimeoutConstant = 0;

  bool operator==(const CommTimeouts&) const = default;
};

// Flag bits of Dcb::Flags.
inline constexpr uint32_t kfBinary = 0x1;
inline constexpr uint32_t kfParity = 0x2;
inline constexpr uint32_t kfOutxCtsFlow = 0x4;
inline constexpr uint32_t kfDtrControl = 0x30;  // 0 off, 1 on, 2 handshake
inline constexpr uint32_t kfOutX = 0x100;
inline constexpr uint32_t kfInX = 0x200;
inline constexpr uint32_t kfRtsControl = 0x3000;  // 0 off, 1 on, 2 handshake, 3 toggle
inline constexpr uint32_t kfAbortOnError = 0x4000;

// The block a new component starts from (there is no system default on this
// platform): 9600 baud, 8N1, binary, DTR and RTS on.
Dcb DefaultDcb();

// Writes the flags (and for XON/XOFF the limits 10 and characters 17 and 19)
// of a stream protocol.
void SetStreamProtocol(Dcb& dcb, TStreamProtocol protocol);
// XON/XOFF when all its bits are set, else hardware when all of its bits
// are, else none.
TStreamProtocol StreamProtocolOf(const Dcb& dcb);

// The stored configuration: port number (low byte), the block, the
// time-outs, little-endian field by field.
inline constexpr size_t kStoredConfigSize = 49;
using StoredConfig = std::array<uint8_t, kStoredConfigSize>;

struct StoredConfigValues {
  uint8_t port;
  Dcb dcb;
  CommTimeouts timeouts;
};

StoredConfig EncodeStoredConfig(const StoredConfigValues& values);
StoredConfigValues DecodeStoredConfig(const StoredConfig& bytes);

}  // namespace ser
