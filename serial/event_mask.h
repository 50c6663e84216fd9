#pragma once

#include <cstdint>

#include "serial/ser_types.h"

// Communication events as the event thread reports them to the dispatcher.
namespace ser {

inline constexpr uint32_t kEvRxChar = 0x1;
inline constexpr uint32_t kEvRxFlag = 0x2;
inline constexpr uint32_t kEvTxEmpty = 0x4;
inline constexpr uint32_t kEvCts = 0x8;
inline constexpr uint32_t kEvDsr = 0x10;
inline constexpr uint32_t kEvRlsd = 0x20;
inline constexpr uint32_t kEvBreak = 0x40;
inline constexpr uint32_t kEvErr = 0x80;
inline constexpr uint32_t kEvRing = 0x100;
inline constexpr uint32_t kEvRx80Full = 0x400;
inline constexpr uint32_t kEvEvent1 = 0x800;
inline constexpr uint32_t kEvEvent2 = 0x1000;

// The events watched for a set of trace states: always received bytes and
// an empty output queue, plus one event per further state.
uint32_t EventMaskOf(TTraceStates states);

// The trace states of the events in `mask` other than received bytes and an
// empty output queue, which the dispatcher handles itself.
TTraceStates TraceStatesOf(uint32_t mask);

}  // namespace ser
