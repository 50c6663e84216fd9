/*
 * Translates between trace states and event bits through one table, read in both directions, so a
 * new row serves both functions.
 */
#include "serial/event_mask.h"

namespace ser {
namespace {

struct Pair {
  TTraceState state;
  uint32_t event;
};

constexpr Pair kPairs[] = {
    {tsRxFlag, kEvRxFlag}, {tsCTS, kEvCts},       {tsDSR, kEvDsr}, {tsRLSD, kEvRlsd},
    {tsRing, kEvRing},     {tsBreak, kEvBreak},   {tsErr, kEvErr}, {tsRx80Full, kEvRx80Full},
    {tsEvent1, kEvEvent1}, {tsEvent2, kEvEvent2},
};

}  // namespace

uint32_t EventMaskOf(TTraceStates states) {
  // These two are watched whatever the states: tsCTS alone gives 0x1 | 0x4 | 0x8 = 0xD, and
  // TraceStatesOf(0xD) gives back just tsCTS.
  uint32_t mask = kEvRxChar | kEvTxEmpty;
  for (const Pair& pair : kPairs) {
    if ((states & pair.state) != 0) mask |= pair.event;
  }
  return mask;
}

TTraceStates TraceStatesOf(uint32_t mask) {
  TTraceStates states = 0;
  for (const Pair& pair : kPairs) {
    if ((mask & pair.event) != 0) states |= pair.state;
  }
  return states;
}

}  // namespace ser
