/*
 * Checks the protocol flags, the byte layout of the stored record and the translation of the block
 * into termios. The expected values are written out as numbers or termios bits, so a change to a
 * mask, to the field order or to the mapping shows up here even if both directions still agree
 * with each other.
 */
#include "serial/dcb.h"

#include <gtest/gtest.h>

#include "serial/line_settings.h"

namespace ser {
namespace {

TEST(StreamProtocolTest, FlagArithmeticAndReadBack) {
  struct Case {
    TStreamProtocol protocol;
    uint32_t flags_before;
    uint32_t flags_after;
  };
  // The full masks show which bits survive: 0xFFFFFFFF & 0x4CEA | 0x11 is 0x4CFB, and for hardware
  // 0xFFFFFFFF & 0x0CEA | 0x2015 is 0x2CFF. The 0x4000 case shows that XON/XOFF keeps
  // kfAbortOnError.
  const Case cases[] = {
      {TStreamProtocol::spNone, 0xFFFFFFFF, 0x4CFB},
      {TStreamProtocol::spXonXoff, 0x0, 0x311},
      {TStreamProtocol::spXonXoff, 0x4000, 0x4311},
      {TStreamProtocol::spHardware, 0xFFFFFFFF, 0x2CFF},
  };
  for (const Case& c : cases) {
    Dcb dcb;
    dcb.Flags = c.flags_before;
    SetStreamProtocol(dcb, c.protocol);
    EXPECT_EQ(dcb.Flags, c.flags_after) << static_cast<int>(c.protocol);
    EXPECT_EQ(StreamProtocolOf(dcb), c.protocol);
  }
  Dcb xon;
  SetStreamProtocol(xon, TStreamProtocol::spXonXoff);
  // Both limits are 0 in a fresh block, so the 10 must come from SetStreamProtocol; the two
  // characters already have these values by default.
  EXPECT_EQ(xon.XonLim, 10);
  EXPECT_EQ(xon.XoffLim, 10);
  EXPECT_EQ(xon.XonChar, 17);
  EXPECT_EQ(xon.XoffChar, 19);
}

TEST(StoredConfigTest, LittleEndianLayoutRoundTrips) {
  StoredConfigValues values{7, DefaultDcb(), {}};
  values.dcb.BaudRate = 0x0001C200;  // 115200
  values.dcb.EvtChar = '!';
  values.timeouts.WriteTotalTimeoutMultiplier = 100;
  const StoredConfig bytes = EncodeStoredConfig(values);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(bytes[1], 28);    // DCBlength
  EXPECT_EQ(bytes[5], 0x00);  // BaudRate, low byte first
  EXPECT_EQ(bytes[6], 0xC2);
  EXPECT_EQ(bytes[7], 0x01);
  // Within the block, EvtChar follows 12 bytes of 32-bit fields, 6 of 16-bit fields and 7 single
  // bytes, which makes 25; the port byte adds 1. The time-outs start at 1 + 28 = 29, and three
  // 4-byte fields come before this one.
  EXPECT_EQ(bytes[1 + 25], '!');   // EvtChar
  EXPECT_EQ(bytes[29 + 12], 100);  // WriteTotalTimeoutMultiplier
  const StoredConfigValues back = DecodeStoredConfig(bytes);
  EXPECT_EQ(back.port, 7);
  EXPECT_EQ(back.dcb, values.dcb);
  EXPECT_EQ(back.timeouts, values.timeouts);
}

TEST(LineSettingsTest, BlockBecomesTerminalSettings) {
  struct Case {
    TParity parity;
    TStopBits stop_bits;
    uint8_t byte_size;
    tcflag_t expected;  // the cflag bits of parity, stop bits and size
  };
  // Mark and space parity are CMSPAR with and without PARODD. One and a half stop bits share
  // CSTOPB with two, as termios has a single bit for both.
  const Case cases[] = {
      {TParity::pNone, TStopBits::sbOne, 8, CS8},
      {TParity::pOdd, TStopBits::sbTwo, 7, CS7 | PARENB | PARODD | CSTOPB},
      {TParity::pEven, TStopBits::sbOneAndHalf, 5, CS5 | PARENB | CSTOPB},
      {TParity::pMark, TStopBits::sbOne, 6, CS6 | PARENB | PARODD | CMSPAR},
      {TParity::pSpace, TStopBits::sbOne, 8, CS8 | PARENB | CMSPAR},
  };
  // Limits the comparison to the bits under test, since c_cflag also carries others, such as
  // CLOCAL and CREAD, checked separately below.
  const tcflag_t watched = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  for (const Case& c : cases) {
    Dcb dcb = DefaultDcb();
    dcb.Parity = static_cast<uint8_t>(c.parity);
    dcb.StopBits = static_cast<uint8_t>(c.stop_bits);
    dcb.ByteSize = c.byte_size;
    termios tio;
    ASSERT_TRUE(DcbToTermios(dcb, tio));
    EXPECT_EQ(tio.c_cflag & watched, c.expected) << static_cast<int>(c.parity);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
  }

  Dcb hardware = DefaultDcb();
  SetStreamProtocol(hardware, TStreamProtocol::spHardware);
  termios tio;
  ASSERT_TRUE(DcbToTermios(hardware, tio));
  EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);

  Dcb odd_speed = DefaultDcb();
  // A speed or byte size without a termios counterpart must be refused, not rounded to a near one.
  odd_speed.BaudRate = 12345;
  EXPECT_FALSE(DcbToTermios(odd_speed, tio));
  Dcb four_bits = DefaultDcb();
  four_bits.ByteSize = 4;
  EXPECT_FALSE(DcbToTermios(four_bits, tio));
}

}  // namespace
}  // namespace ser
