#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {
class TComponent;
}

namespace ser {

class TEventList;

enum class TComPort : uint8_t {
  cpCOM1,
  cpCOM2,
  cpCOM3,
  cpCOM4,
  cpCOM5,
  cpCOM6,
  cpCOM7,
  cpCOM8,
  cpCOMxx
};
enum class TParity : uint8_t { pNone, pOdd, pEven, pMark, pSpace };
enum class TStopBits : uint8_t { sbOne, sbOneAndHalf, sbTwo };
enum class TStreamProtocol : uint8_t { spNone, spXonXoff, spHardware };
enum class TTerminalUsage : uint8_t { tuNone, tuSend, tuReceive, tuBoth };

// Communication events a component watches and reports, combined as a set.
enum TTraceState : uint16_t {
  tsRxChar = 1 << 0,
  tsRxFlag = 1 << 1,
  tsTxEmpty = 1 << 2,
  tsCTS = 1 << 3,
  tsDSR = 1 << 4,
  tsRLSD = 1 << 5,
  tsBreak = 1 << 6,
  tsErr = 1 << 7,
  tsRing = 1 << 8,
  tsRx80Full = 1 << 9,
  tsEvent1 = 1 << 10,
  tsEvent2 = 1 << 11,
};
using TTraceStates = uint16_t;

// Modem status lines, combined as a set.
enum TModemSignal : uint8_t { msCTS = 1 << 0, msDSR = 1 << 1, msRing = 1 << 2, msRLSD = 1 << 3 };
using TModemSignals = uint8_t;

// Why output is held back, as a communication error reports it, combined as a set.
enum TComStateFlag : uint8_t {
  fCtsHold = 1 << 0,
  fDsrHold = 1 << 1,
  fRlsdHold = 1 << 2,
  fXoffHold = 1 << 3,
  fXoffSent = 1 << 4,
  fEof = 1 << 5,
  fTxim = 1 << 6,
};
using TComStateFlags = uint8_t;

// Line error bits of a communication error's CommCode.
inline constexpr uint32_t kCeRxOver = 0x1;
inline constexpr uint32_t kCeOverrun = 0x2;
inline constexpr uint32_t kCeRxParity = 0x4;
inline constexpr uint32_t kCeFrame = 0x8;
inline constexpr uint32_t kCeBreak = 0x10;

using TOnFatalErrorEvent =
    std::function<void(plat::TComponent* sender, uint32_t error_code, uint32_t detail,
                       const std::string& error_msg, bool& raise_exception)>;
using TOnReceived =
    std::function<void(plat::TComponent* com, const uint8_t* buffer, uint32_t received)>;
using TOnSent = std::function<void(plat::TComponent* com)>;
using TOnTraceEvent = std::function<void(plat::TComponent* com, TTraceStates event)>;
using TOnListEvent = std::function<void(plat::TComponent* com, int32_t i, TEventList& list)>;
using TOnCommErrorEvent =
    std::function<void(plat::TComponent* com, uint32_t comm_code, uint32_t sys_error,
                       TComStateFlags state, bool& fl_flash_buffers)>;

}  // namespace ser
