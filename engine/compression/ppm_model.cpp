/*
 * Predicts each byte from those before it and turns the prediction into intervals for the range
 * coder. Encode and Decode take the same path: the current context sets sub_ to the interval of
 * the symbol or of an escape, escapes lead down the suffix contexts until found_state_ is set, and
 * NextContext then updates the contexts and picks the next one. Both sides must change the model
 * in exactly the same way after each symbol, or the decoder loses the thread. When the memory runs
 * out the model starts afresh, at the same symbol on both sides.
 */
#include "engine/compression/ppm_model.h"

#include <cstring>

namespace rz {
namespace {

constexpr int kMaxFreq = 124;
constexpr int kPeriodBits = 7;
constexpr int kTotBits = 14;
constexpr uint32_t kInterval = 1u << 7;
constexpr uint32_t kBinScale = 1u << kTotBits;

constexpr uint16_t kInitBinEsc[16] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x5FFB, 0x5545,
                                      0x63D1, 0x5D9D, 0x64A1, 0x5ABC, 0x6632, 0x6051,
                                      0x68F6, 0x549B, 0x6BCA, 0x3AB0};
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// The adaptive share of a binary summary that one step moves.
uint32_t BinMean(uint32_t summary) { return (summary + 32) >> kPeriodBits; }

}  // namespace

// Takes the mean out of summ while reading it; an escape later adds the new scale, so summ follows
// recent escapes. A summ of 80 with shift 3 returns 10 and leaves 70. The result is at least 1, as
// an escape must keep an interval.
uint32_t PpmModel::See2Context::Mean() {
  const uint32_t mean = summ >> shift;
  summ = static_cast<uint16_t>(summ - mean);
  return mean + (mean == 0);
}

// Doubling summ with each step of shift keeps the mean but makes it react more slowly. From shift
// 3 and count 3 the steps come after 3, 24, 48 and 96 updates and end at shift 7.
void PpmModel::See2Context::Update() {
  if (shift < kPeriodBits && --count == 0) {
    summ = static_cast<uint16_t>(summ + summ);
    count = static_cast<uint8_t>(3 << shift++);
  }
}

PpmModel::PpmModel(PpmSubAllocator& memory, int max_order)
    : memory_(memory), max_order_(max_order) {
  StartModel();
}

PpmModel::StateValue PpmModel::LoadState(const uint8_t* s) {
  return StateValue{s[0], s[1], Successor(s)};
}

void PpmModel::StoreState(uint8_t* s, const StateValue& v) {
  s[0] = v.symbol;
  s[1] = v.freq;
  SetSuccessor(s, v.successor);
}

void PpmModel::SwapStates(uint8_t* a, uint8_t* b) {
  uint8_t t[kStateSize];
  std::memcpy(t, a, kStateSize);
  std::memcpy(a, b, kStateSize);
  std::memcpy(b, t, kStateSize);
}

// A single state is returned without comparing its symbol, so the caller must know that the symbol
// is there.
uint8_t* PpmModel::FindState(uint8_t* c, int symbol) {
  if (NumStats(c) == 1) return OneState(c);
  uint8_t* p = Stats(c);
  for (int i = NumStats(c); i > 0; --i, p += kStateSize) {
    if (Symbol(p) == symbol) return p;
  }
  throw EPpmCoderStop();
}

void PpmModel::StartModel() {
  esc_count_ = 1;
  for (int n = 0; n < 256; ++n) {
    // The values are even, which leaves bit 0 of the column in BinSummary to prev_success_; 14 + 1
    // is the last of the 16 columns.
    ns_to_bs_index_[n] = static_cast<uint8_t>(n < 6 ? 2 * n : n < 50 ? 12 : 14);
    // Small counts get a row each and larger ones share: 3 gives 3, 11 gives 7 and 255 gives 42,
    // the last row of see2_.
    ns_to_index_[n] = static_cast<uint8_t>(n < 4    ? n
                                           : n < 12 ? n / 2 + 2
                                           : n < 44 ? n / 4 + 5
                                                    : (n - 44) / 8 + 16);
  }
  dummy_see2_.shift = kPeriodBits;
  RestartModel();
}

void PpmModel::RestartModel() {
  std::memset(char_mask_, 0, sizeof char_mask_);
  memory_.Init();
  min_context_ = max_context_ = memory_.At(memory_.AllocContext());
  SetSuffix(min_context_, nullptr);
  order_fall_ = max_order_;
  SetNumStats(min_context_, 256);
  // 256 symbols of frequency 1, and 1 for the escape that the end mark needs.
  SetSummFreq(min_context_, 257);
  uint8_t* stats = memory_.At(memory_.AllocUnits(256 / 2));
  found_state_ = stats;
  SetStats(min_context_, stats);
  for (int i = 0; i < 256; ++i) {
    StoreState(stats + i * kStateSize, StateValue{static_cast<uint8_t>(i), 1, 0});
  }
  prev_success_ = 0;
  for (int i = 0; i < 128; ++i) {
    for (int k = 0; k < 16; ++k) {
      bin_summ_[i][k] = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
    }
  }
  for (int i = 0; i < 43; ++i) {
    for (auto& see : see2_[i]) see = See2Context{static_cast<uint16_t>((4 * i + 10) << 3), 3, 3};
  }
}

void PpmModel::ClearMask() {
  esc_count_ = 1;
  std::memset(char_mask_, 0, sizeof char_mask_);
}

uint8_t* PpmModel::CreateChild(uint8_t* parent, uint8_t* state, const StateValue& first_state) {
  const PpmRef ref = memory_.AllocContext();
  if (ref == 0) return nullptr;
  uint8_t* c = memory_.At(ref);
  SetNumStats(c, 1);
  StoreState(OneState(c), first_state);
  SetSuffix(c, parent);
  SetSuccessor(state, ref);
  return c;
}

// Turns a text position into contexts, one for each state for the symbol that still points at it,
// and returns the longest, or null when memory is out. p1, when given, is the state in the first
// suffix that the caller has already found. With skip, the state in min_context_ is left for the
// caller to link.
uint8_t* PpmModel::CreateSuccessors(bool skip, uint8_t* p1) {
  uint8_t* pc = min_context_;
  const PpmRef up_branch = Successor(found_state_);
  const int symbol = Symbol(found_state_);
  uint8_t* ps[kMaxOrderLimit];
  int count = 0;
  if (!skip) ps[count++] = found_state_;
  // Walk down the suffixes while their state for the symbol still leads to
  // the same text position; the first one leading elsewhere is the context
  // under which the missing ones are created.
  for (uint8_t* p = p1; Suffix(pc) != nullptr; p = nullptr) {
    pc = Suffix(pc);
    if (p == nullptr) p = FindState(pc, symbol);
    if (Successor(p) != up_branch) {
      pc = memory_.At(Successor(p));
      break;
    }
    if (count == kMaxOrderLimit) throw EPpmCoderStop();
    ps[count++] = p;
  }
  if (count == 0) return pc;

  // The only symbol of the new contexts is the byte found at that text position, and its successor
  // is the position after it.
  StateValue up_state{memory_.Base()[up_branch], 0, up_branch + 1};
  if (NumStats(pc) != 1) {
    uint8_t* p = FindState(pc, up_state.symbol);
    const uint32_t cf = Freq(p) - 1u;
    const uint32_t s0 = SummFreq(pc) - NumStats(pc) - cf;
    // The start frequency follows the symbol's share in pc: cf is its weight, s0 that of the
    // others and the escape. Frequency 11 with SummFreq 20 and 5 symbols gives cf 10, s0 5 and 1 +
    // 34 / 10 = 4.
    up_state.freq = static_cast<uint8_t>(
        1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0))));
  } else {
    up_state.freq = Freq(OneState(pc));
  }
  // Goes from the shortest to the longest, since each new context is the suffix of the next.
  do {
    pc = CreateChild(pc, ps[--count], up_state);
    if (pc == nullptr) return nullptr;
  } while (count != 0);
  return pc;
}

// Learns the symbol just coded: may raise it in the suffix context, adds it to the contexts from
// max_context_ down to min_context_ that lacked it, and moves both to the next context. A failed
// allocation restarts the whole model, so an update may be left half done.
void PpmModel::UpdateModel() {
  StateValue fs = LoadState(found_state_);
  uint8_t* p = nullptr;
  uint8_t* pc = Suffix(min_context_);
  if (fs.freq < kMaxFreq / 4 && pc != nullptr) {
    if (NumStats(pc) != 1) {
      p = FindState(pc, fs.symbol);
      if (p != Stats(pc) && Freq(p) >= Freq(p - kStateSize)) {
        SwapStates(p, p - kStateSize);
        p -= kStateSize;
      }
      if (Freq(p) < kMaxFreq - 9) {
        Freq(p) += 2;
        SetSummFreq(pc, SummFreq(pc) + 2u);
      }
    } else {
      p = OneState(pc);
      Freq(p) += Freq(p) < 32;
    }
  }

  // At full order no longer context can be added; the text position in the found state is only
  // replaced by a context.
  if (order_fall_ == 0) {
    min_context_ = max_context_ = CreateSuccessors(true, p);
    if (min_context_ == nullptr) return RestartAfterExhaustion();
    SetSuccessor(found_state_, memory_.RefOf(min_context_));
    return;
  }

  memory_.AppendText(fs.symbol);
  PpmRef successor = memory_.Text();
  if (memory_.TextFull()) return RestartAfterExhaustion();
  if (fs.successor != 0) {
    // Context references lie above the text, so a value up to Text() is a text position and must
    // become a context before coding can move there.
    if (fs.successor <= memory_.Text()) {
      uint8_t* created = CreateSuccessors(false, p);
      if (created == nullptr) return RestartAfterExhaustion();
      fs.successor = memory_.RefOf(created);
    }
    // When the next context is at full order, the states added below point straight at it instead
    // of into the text, and the byte just stored is taken back if there are contexts to extend.
    if (--order_fall_ == 0) {
      successor = fs.successor;
      if (max_context_ != min_context_) memory_.UnputText();
    }
  } else {
    SetSuccessor(found_state_, successor);
    fs.successor = memory_.RefOf(min_context_);
  }

  const uint32_t ns = NumStats(min_context_);
  const uint32_t s0 = SummFreq(min_context_) - ns - (fs.freq - 1u);
  for (pc = max_context_; pc != min_context_; pc = Suffix(pc)) {
    uint32_t ns1 = NumStats(pc);
    if (ns1 != 1) {
      // Two states share a unit, so an even count means a full block: 4 states fill 2 units and a
      // fifth needs a third.
      if ((ns1 & 1) == 0) {
        const PpmRef stats =
            memory_.ExpandUnits(LoadValue<uint32_t>(pc + 4), static_cast<int>(ns1 >> 1));
        if (stats == 0) return RestartAfterExhaustion();
        StoreValue<uint32_t>(stats, pc + 4);
      }
      const uint32_t summ = SummFreq(pc);
      SetSummFreq(pc, summ + (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (summ <= 8 * ns1)));
    } else {
      const PpmRef stats = memory_.AllocUnits(1);
      if (stats == 0) return RestartAfterExhaustion();
      p = memory_.At(stats);
      StoreState(p, LoadState(OneState(pc)));
      StoreValue<uint32_t>(stats, pc + 4);
      Freq(p) = Freq(p) < kMaxFreq / 4 - 1 ? static_cast<uint8_t>(Freq(p) * 2) : kMaxFreq - 4;
      // init_esc_ was set by BinSymbolEscaped for this same symbol, as coding it began in a
      // context of one state.
      SetSummFreq(pc, Freq(p) + init_esc_ + (ns > 3));
    }
    // The new state's frequency, 1 to 7, follows the symbol's share in min_context_. Frequency 5,
    // SummFreq 10 and s0 20 give cf 160 and sf 30; 160 is under 180 but at least 120, so the state
    // gets 3 and SummFreq becomes 13.
    uint32_t cf = 2 * fs.freq * (SummFreq(pc) + 6u);
    const uint32_t sf = s0 + SummFreq(pc);
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      SetSummFreq(pc, SummFreq(pc) + 3u);
    } else {
      cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      SetSummFreq(pc, SummFreq(pc) + cf);
    }
    p = Stats(pc) + ns1 * kStateSize;
    StoreState(p, StateValue{fs.symbol, static_cast<uint8_t>(cf), successor});
    SetNumStats(pc, static_cast<int>(++ns1));
  }
  max_context_ = min_context_ = memory_.At(fs.successor);
}

void PpmModel::RestartAfterExhaustion() {
  RestartModel();
  esc_count_ = 0;
}

// At full order with a context as successor, the model only steps on. An escape raises
// order_fall_, so after one UpdateModel runs and an esc_count_ that has come round to 0 is
// noticed.
void PpmModel::NextContext() {
  const PpmRef successor = Successor(found_state_);
  if (order_fall_ == 0 && successor > memory_.Text()) {
    min_context_ = max_context_ = memory_.At(successor);
    return;
  }
  UpdateModel();
  if (esc_count_ == 0) ClearMask();
}

// Halving keeps the frequencies within a byte and favours recent symbols. The states block may
// move or be freed here, so callers must not use their state pointers afterwards, only
// found_state_.
void PpmModel::Rescale() {
  uint8_t* const mc = min_context_;
  const int old_ns = NumStats(mc);
  uint8_t* const stats = Stats(mc);
  // The found state moves to the front, then every frequency is halved
  // and the order by frequency restored.
  for (uint8_t* p = found_state_; p != stats; p -= kStateSize) SwapStates(p, p - kStateSize);
  Freq(stats) += 4;
  int esc_freq = SummFreq(mc) + 4 - Freq(stats);
  // Below full order halving rounds up, so 1 stays 1; at full order 1 falls to 0 and its symbol is
  // dropped.
  const int adder = order_fall_ != 0;
  Freq(stats) = static_cast<uint8_t>((Freq(stats) + adder) >> 1);
  uint32_t summ = Freq(stats);
  uint8_t* p = stats;
  int i = old_ns - 1;
  do {
    p += kStateSize;
    esc_freq -= Freq(p);
    Freq(p) = static_cast<uint8_t>((Freq(p) + adder) >> 1);
    summ += Freq(p);
    if (Freq(p) > Freq(p - kStateSize)) {
      const StateValue moved = LoadState(p);
      uint8_t* p1 = p;
      do {
        std::memcpy(p1, p1 - kStateSize, kStateSize);
        p1 -= kStateSize;
      } while (p1 != stats && moved.freq > Freq(p1 - kStateSize));
      StoreState(p1, moved);
    }
  } while (--i != 0);

  if (Freq(p) == 0) {
    // Symbols whose frequency fell to 0 leave the context.
    do {
      ++i;
      p -= kStateSize;
    } while (Freq(p) == 0);
    // Only a 1 can fall to 0, so i is the weight the dropped symbols had, and it goes to the
    // escape.
    esc_freq += i;
    SetNumStats(mc, old_ns - i);
    if (old_ns - i == 1) {
      StateValue only = LoadState(stats);
      // Halves the frequency, rounding up, until the escape weight is down to 1: 66 with an escape
      // weight of 5 becomes 33, then 17.
      do {
        only.freq = static_cast<uint8_t>(only.freq - (only.freq >> 1));
        esc_freq >>= 1;
      } while (esc_freq > 1);
      memory_.FreeUnits(memory_.RefOf(stats), (old_ns + 1) >> 1);
      found_state_ = OneState(mc);
      StoreState(found_state_, only);
      return;
    }
  }
  esc_freq -= esc_freq >> 1;
  SetSummFreq(mc, summ + esc_freq);
  const int n0 = (old_ns + 1) >> 1;
  const int n1 = (NumStats(mc) + 1) >> 1;
  if (n0 != n1) StoreValue<uint32_t>(memory_.ShrinkUnits(memory_.RefOf(stats), n0, n1), mc + 4);
  found_state_ = Stats(mc);
}

// Picks the escape estimate for diff unmasked symbols and leaves it in sub_.scale, to which the
// callers add the symbols' weights. Five unmasked symbols give row 4, and three yes-or-no
// conditions choose among 8 columns.
PpmModel::See2Context* PpmModel::MakeEscFreq2(int diff) {
  const int ns = NumStats(min_context_);
  if (ns == 256) {
    sub_.scale = 1;
    return &dummy_see2_;
  }
  See2Context* see = &see2_[ns_to_index_[diff - 1]][(diff < NumStats(Suffix(min_context_)) - ns) +
                                                    2 * (SummFreq(min_context_) < 11 * ns) +
                                                    4 * (num_masked_ > diff)];
  sub_.scale = see->Mean();
  return see;
}

// Must be called before the update, which changes the frequency and prev_success_ that select the
// entry. Frequency 1 after a success, with 3 symbols in the suffix, gives row 0 and column 1 + 4 =
// 5.
uint16_t& PpmModel::BinSummary() {
  uint8_t* rs = OneState(min_context_);
  return bin_summ_[Freq(rs) - 1]
                  [prev_success_ + ns_to_bs_index_[NumStats(Suffix(min_context_)) - 1]];
}

void PpmModel::BinSymbolFound(uint8_t* rs, uint16_t& summary) {
  found_state_ = rs;
  Freq(rs) += Freq(rs) < 128;
  sub_.low = 0;
  sub_.high = summary;
  // 8594 becomes 8594 + 128 - 67 = 8655. The rise ends at 16352, so the escape keeps at least 32
  // of 16384.
  summary = static_cast<uint16_t>(summary + kInterval - BinMean(summary));
  prev_success_ = 1;
}

void PpmModel::BinSymbolEscaped(uint8_t* rs, uint16_t& summary) {
  sub_.low = summary;
  summary = static_cast<uint16_t>(summary - BinMean(summary));
  sub_.high = kBinScale;
  init_esc_ = kExpEscape[summary >> 10];
  num_masked_ = 1;
  char_mask_[Symbol(rs)] = esc_count_;
  prev_success_ = 0;
  found_state_ = nullptr;
}

void PpmModel::MaskAll() {
  uint8_t* p = Stats(min_context_);
  num_masked_ = NumStats(min_context_);
  for (int i = 0; i < num_masked_; ++i, p += kStateSize) char_mask_[Symbol(p)] = esc_count_;
  found_state_ = nullptr;
}

void PpmModel::Update1(uint8_t* p) {
  found_state_ = p;
  Freq(p) += 4;
  SetSummFreq(min_context_, SummFreq(min_context_) + 4u);
  if (Freq(p) > Freq(p - kStateSize)) {
    SwapStates(p, p - kStateSize);
    found_state_ = p -= kStateSize;
    // A state still behind its neighbour is no larger than it and so within kMaxFreq; only one
    // that moved up needs the check.
    if (Freq(p) > kMaxFreq) Rescale();
  }
}

void PpmModel::Update2(uint8_t* p) {
  found_state_ = p;
  Freq(p) += 4;
  SetSummFreq(min_context_, SummFreq(min_context_) + 4u);
  if (Freq(p) > kMaxFreq) Rescale();
  // Changing the count voids all marks in char_mask_ at once, without clearing the table.
  ++esc_count_;
}

void PpmModel::FoundFirst(uint8_t* p) {
  // Judged by the frequency before the 4 are added: 11 of 20 counts as a success, 10 of 20 does
  // not.
  prev_success_ = 2 * (sub_.high = Freq(p)) > sub_.scale;
  found_state_ = p;
  Freq(p) += 4;
  SetSummFreq(min_context_, SummFreq(min_context_) + 4u);
  if (Freq(p) > kMaxFreq) Rescale();
  sub_.low = 0;
}

uint8_t* PpmModel::SkipMasked(uint8_t* p, const uint8_t* end) {
  while (p < end && char_mask_[Symbol(p)] == esc_count_) p += kStateSize;
  if (p >= end) throw EPpmCoderStop();
  return p;
}

int PpmModel::UnmaskedCount() {
  const int diff = NumStats(min_context_) - num_masked_;
  if (diff <= 0) throw EPpmCoderStop();
  return diff;
}

// Skips contexts with as many states as are masked, since they offer no further symbol. False
// means that even the last context was escaped, which is the end mark.
bool PpmModel::EscapeToSuffix() {
  do {
    ++order_fall_;
    min_context_ = Suffix(min_context_);
    if (min_context_ == nullptr) return false;
  } while (NumStats(min_context_) == num_masked_);
  return true;
}

void PpmModel::EncodeBinSymbol(int symbol) {
  uint8_t* rs = OneState(min_context_);
  uint16_t& summary = BinSummary();
  if (Symbol(rs) == symbol) {
    BinSymbolFound(rs, summary);
  } else {
    BinSymbolEscaped(rs, summary);
  }
}

// Frequencies 5, 3 and 2 in a scale of 12 give the second symbol 5 to 8 and the escape 10 to 12.
// sub_ is set before Update1 changes the frequencies.
void PpmModel::EncodeSymbol1(int symbol) {
  sub_.scale = SummFreq(min_context_);
  uint8_t* p = Stats(min_context_);
  if (Symbol(p) == symbol) return FoundFirst(p);
  prev_success_ = 0;
  uint32_t low = Freq(p);
  for (int i = NumStats(min_context_) - 1; i > 0; --i) {
    p += kStateSize;
    if (Symbol(p) == symbol) {
      sub_.low = low;
      sub_.high = low + Freq(p);
      return Update1(p);
    }
    low += Freq(p);
  }
  sub_.low = low;
  sub_.high = sub_.scale;
  MaskAll();
}

void PpmModel::EncodeSymbol2(int symbol) {
  int i = UnmaskedCount();
  See2Context* see = MakeEscFreq2(i);
  uint8_t* p = Stats(min_context_);
  const uint8_t* end = p + NumStats(min_context_) * kStateSize;
  uint32_t low = 0;
  for (;; p += kStateSize) {
    p = SkipMasked(p, end);
    // Marked on the way, so that an escape leaves every symbol of this context masked; when the
    // symbol is found, Update2 voids the marks.
    char_mask_[Symbol(p)] = esc_count_;
    if (Symbol(p) == symbol) break;
    low += Freq(p);
    if (--i == 0) {
      sub_.low = low;
      sub_.high = sub_.scale += low;
      see->summ = static_cast<uint16_t>(see->summ + sub_.scale);
      num_masked_ = NumStats(min_context_);
      return;
    }
  }
  sub_.low = low;
  sub_.high = low += Freq(p);
  for (uint8_t* q = p; --i != 0;) {
    q = SkipMasked(q + kStateSize, end);
    low += Freq(q);
  }
  sub_.scale += low;
  see->Update();
  Update2(p);
}

void PpmModel::DecodeBinSymbol(PpmRangeDecoder& coder) {
  uint8_t* rs = OneState(min_context_);
  uint16_t& summary = BinSummary();
  if (coder.GetShiftCount(kTotBits) < summary) {
    BinSymbolFound(rs, summary);
  } else {
    BinSymbolEscaped(rs, summary);
  }
}

void PpmModel::DecodeSymbol1(PpmRangeDecoder& coder) {
  sub_.scale = SummFreq(min_context_);
  uint8_t* p = Stats(min_context_);
  const uint32_t count = coder.GetCount(sub_.scale);
  uint32_t high = Freq(p);
  if (count < high) return FoundFirst(p);
  prev_success_ = 0;
  for (int i = NumStats(min_context_) - 1; i > 0; --i) {
    p += kStateSize;
    high += Freq(p);
    if (high > count) {
      sub_.high = high;
      sub_.low = high - Freq(p);
      return Update1(p);
    }
  }
  sub_.low = high;
  sub_.high = sub_.scale;
  MaskAll();
}

void PpmModel::DecodeSymbol2(PpmRangeDecoder& coder) {
  const int diff = UnmaskedCount();
  See2Context* see = MakeEscFreq2(diff);
  // The coder needs the full scale before it can give a count, so the unmasked states are gathered
  // first and marked only on an escape.
  uint8_t* candidates[256];
  uint8_t* p = Stats(min_context_);
  const uint8_t* end = p + NumStats(min_context_) * kStateSize;
  uint32_t total = 0;
  for (int i = 0; i < diff; ++i, p += kStateSize) {
    p = SkipMasked(p, end);
    total += Freq(p);
    candidates[i] = p;
  }
  sub_.scale += total;
  const uint32_t count = coder.GetCount(sub_.scale);
  if (count < total) {
    uint32_t high = 0;
    int k = 0;
    while ((high += Freq(candidates[k])) <= count) ++k;
    p = candidates[k];
    sub_.low = high - Freq(p);
    sub_.high = high;
    see->Update();
    return Update2(p);
  }
  sub_.low = total;
  sub_.high = sub_.scale;
  for (int i = 0; i < diff; ++i) char_mask_[Symbol(candidates[i])] = esc_count_;
  see->summ = static_cast<uint16_t>(see->summ + sub_.scale);
  num_masked_ = NumStats(min_context_);
}

void PpmModel::Encode(PpmRangeEncoder& coder, const uint8_t* input, size_t size) {
  for (size_t i = 0;; ++i) {
    const int symbol = i < size ? input[i] : -1;  // -1 matches no state: the end mark
    if (NumStats(min_context_) != 1) {
      EncodeSymbol1(symbol);
      coder.Encode(sub_);
    } else {
      EncodeBinSymbol(symbol);
      coder.EncodeShift(sub_, kTotBits);
    }
    while (found_state_ == nullptr) {
      coder.Normalize();
      if (!EscapeToSuffix()) {
        coder.Flush();
        return;
      }
      EncodeSymbol2(symbol);
      coder.Encode(sub_);
    }
    NextContext();
    coder.Normalize();
  }
}

size_t PpmModel::Decode(PpmRangeDecoder& coder, PpmOutput& output) {
  uint8_t* data = output.Data();
  size_t capacity = output.Capacity();
  size_t produced = 0;
  for (;;) {
    if (NumStats(min_context_) != 1) {
      DecodeSymbol1(coder);
    } else {
      DecodeBinSymbol(coder);
    }
    coder.Remove(sub_);
    while (found_state_ == nullptr) {
      coder.Normalize();
      if (!EscapeToSuffix()) return produced;
      DecodeSymbol2(coder);
      coder.Remove(sub_);
    }
    // Checked only with a symbol in hand, so a block filled exactly to its end still lets the end
    // mark be read.
    if (produced == capacity) {
      if (!output.Grow() || output.Capacity() <= capacity) throw EPpmCoderStop();
      data = output.Data();
      capacity = output.Capacity();
    }
    data[produced++] = Symbol(found_state_);
    NextContext();
    coder.Normalize();
  }
}

}  // namespace rz
