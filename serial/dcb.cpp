/*
 * Does the flag arithmetic of the stream protocols and converts the settings to and from their
 * stored record. Setting a protocol clears the flow control bits of the previous one and then adds
 * its own; reading it back tests for those same bits. Encoding and decoding walk one shared field
 * list with a byte writer or reader.
 */
#include "serial/dcb.h"

#include <type_traits>

namespace ser {
namespace {

// The kept masks leave out the bits for binary mode, CTS flow, XON/XOFF, RTS control and the low
// DTR bit. The hardware mask differs from the other by 0x4000, so that protocol also clears
// kfAbortOnError.
constexpr uint32_t kKeptByNone = 0x4CEA;
constexpr uint32_t kKeptByHardware = 0x0CEA;
constexpr uint32_t kXonXoffBits = 0x311;
constexpr uint32_t kHardwareBits = 0x2015;
constexpr uint32_t kNoneBits = 0x11;

// Puts the low byte first: 0x1C200 in four bytes becomes 00 C2 01 00. The position is not checked
// against the array, so the sizes passed must add up to at most 49.
class Writer {
 public:
  explicit Writer(StoredConfig& out) : out_(out) {}
  void Put(uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out_[at_++] = static_cast<uint8_t>(value >> (8 * i));
  }

 private:
  StoredConfig& out_;
  size_t at_ = 0;
};

class Reader {
 public:
  explicit Reader(const StoredConfig& in) : in_(in) {}
  uint32_t Get(int bytes) {
    uint32_t value = 0;
    // The cast comes before the shift because a byte of 0x80 or more, promoted to int, would not
    // fit after a shift by 24.
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(in_[at_++]) << (8 * i);
    return value;
  }

 private:
  const StoredConfig& in_;
  size_t at_ = 0;
};

// One field list serves both directions, so the layout is written once.
template <typename Io, typename Dcb, typename Timeouts>
void VisitFields(Io&& io, Dcb& d, Timeouts& t) {
  // The sizes add up to 28 for the block and 20 for the time-outs, 49 with the port byte. Changing
  // a size or the order makes existing records unreadable.
  io(d.DCBlength, 4);
  io(d.BaudRate, 4);
  io(d.Flags, 4);
  io(d.wReserved, 2);
  io(d.XonLim, 2);
  io(d.XoffLim, 2);
  io(d.ByteSize, 1);
  io(d.Parity, 1);
  io(d.StopBits, 1);
  io(d.XonChar, 1);
  io(d.XoffChar, 1);
  io(d.ErrorChar, 1);
  io(d.EofChar, 1);
  io(d.EvtChar, 1);
  io(d.wReserved1, 2);
  io(t.ReadIntervalTimeout, 4);
  io(t.ReadTotalTimeoutMultiplier, 4);
  io(t.ReadTotalTimeoutConstant, 4);
  io(t.WriteTotalTimeoutMultiplier, 4);
  io(t.WriteTotalTimeoutConstant, 4);
}

}  // namespace

Dcb DefaultDcb() {
  Dcb dcb;
  // 0x10 and 0x1000 are the value 1 (on) in the DTR and RTS fields. The sum, 0x1011, reads back as
  // spNone.
  dcb.Flags = kfBinary | 0x10 | 0x1000;
  return dcb;
}

void SetStreamProtocol(Dcb& dcb, TStreamProtocol protocol) {
  switch (protocol) {
    case TStreamProtocol::spNone:
      dcb.Flags = (dcb.Flags & kKeptByNone) | kNoneBits;
      break;
    case TStreamProtocol::spXonXoff:
      dcb.Flags = (dcb.Flags & kKeptByNone) | kXonXoffBits;
      dcb.XonLim = 10;
      dcb.XoffLim = 10;
      dcb.XonChar = 17;
      dcb.XoffChar = 19;
      break;
    case TStreamProtocol::spHardware:
      dcb.Flags = (dcb.Flags & kKeptByHardware) | kHardwareBits;
      break;
  }
}

TStreamProtocol StreamProtocolOf(const Dcb& dcb) {
  if ((dcb.Flags & kXonXoffBits) == kXonXoffBits) return TStreamProtocol::spXonXoff;
  if ((dcb.Flags & kHardwareBits) == kHardwareBits) return TStreamProtocol::spHardware;
  return TStreamProtocol::spNone;
}

StoredConfig EncodeStoredConfig(const StoredConfigValues& values) {
  StoredConfig out{};
  Writer writer(out);
  writer.Put(values.port, 1);
  // Here `values` is const, which the template parameters of VisitFields accept; decoding passes
  // the fields by reference to fill them.
  VisitFields([&](auto field, int bytes) { writer.Put(field, bytes); }, values.dcb,
              values.timeouts);
  return out;
}

StoredConfigValues DecodeStoredConfig(const StoredConfig& bytes) {
  StoredConfigValues values{};
  Reader reader(bytes);
  values.port = static_cast<uint8_t>(reader.Get(1));
  VisitFields(
      [&](auto& field, int size) {
        field = static_cast<std::remove_reference_t<decltype(field)>>(reader.Get(size));
      },
      values.dcb, values.timeouts);
  return values;
}

}  // namespace ser
