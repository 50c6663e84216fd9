#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/compression/ppm_coder.h"
#include "engine/compression/ppm_range_coder.h"
#include "engine/compression/ppm_sub_allocator.h"

namespace rz {

// The PPM context model (variant G): contexts up to the maximum order with
// information inheritance, binary-context summaries, secondary escape
// estimation and a restart from scratch when the memory runs out.
class PpmModel {
 public:
  // memory must have been started; the model restarts it.
  PpmModel(PpmSubAllocator& memory, int max_order);
  PpmModel(const PpmModel&) = delete;
  PpmModel& operator=(const PpmModel&) = delete;

  // Codes the input followed by the end mark (an escape out of every context).
  void Encode(PpmRangeEncoder& coder, const uint8_t* input, size_t size);
  // Decodes up to the end mark and returns the bytes produced. Raises
  // EPpmCoderStop when the data runs on past what the output can grow to.
  size_t Decode(PpmRangeDecoder& coder, PpmOutput& output);

 private:
  // A state: symbol, frequency, successor (a context or a text position).
  struct StateValue {
    uint8_t symbol = 0;
    uint8_t freq = 0;
    PpmRef successor = 0;
  };
  // Secondary escape estimation context.
  struct See2Context {
    uint16_t summ = 0;
    uint8_t shift = 0;
    uint8_t count = 0;
    uint32_t Mean();
    void Update();
  };

  static constexpr int kMaxOrderLimit = 64;

  // Field access by address in the model memory. A context is NumStats
  // (16), SummFreq (16), Stats (32), Suffix (32); a context with one
  // symbol keeps its state in place of SummFreq and Stats. A state is
  // Symbol (8), Freq (8), Successor (32).
  static uint16_t NumStats(const uint8_t* c) { return LoadValue<uint16_t>(c); }
  static void SetNumStats(uint8_t* c, int v) { StoreValue<uint16_t>(static_cast<uint16_t>(v), c); }
  static uint16_t SummFreq(const uint8_t* c) { return LoadValue<uint16_t>(c + 2); }
  static void SetSummFreq(uint8_t* c, uint32_t v) {
    StoreValue<uint16_t>(static_cast<uint16_t>(v), c + 2);
  }
  uint8_t* Stats(const uint8_t* c) { return memory_.At(LoadValue<uint32_t>(c + 4)); }
  void SetStats(uint8_t* c, const uint8_t* s) { StoreValue<uint32_t>(memory_.RefOf(s), c + 4); }
  uint8_t* Suffix(const uint8_t* c) { return Resolve(LoadValue<uint32_t>(c + 8)); }
  void SetSuffix(uint8_t* c, const uint8_t* s) {
    StoreValue<uint32_t>(s ? memory_.RefOf(s) : 0, c + 8);
  }
  static uint8_t* OneState(uint8_t* c) { return c + 2; }

  static constexpr int kStateSize = 6;
  static uint8_t& Symbol(uint8_t* s) { return s[0]; }
  static uint8_t& Freq(uint8_t* s) { return s[1]; }
  static PpmRef Successor(const uint8_t* s) { return LoadValue<uint32_t>(s + 2); }
  static void SetSuccessor(uint8_t* s, PpmRef v) { StoreValue<uint32_t>(v, s + 2); }
  static StateValue LoadState(const uint8_t* s);
  static void StoreState(uint8_t* s, const StateValue& v);
  static void SwapStates(uint8_t* a, uint8_t* b);

  uint8_t* Resolve(PpmRef ref) { return ref ? memory_.At(ref) : nullptr; }
  // The state of symbol in context c; raises when it is missing, which only
  // a damaged model could cause.
  uint8_t* FindState(uint8_t* c, int symbol);

  void StartModel();
  void RestartModel();
  void ClearMask();
  uint8_t* CreateSuccessors(bool skip, uint8_t* p1);
  uint8_t* CreateChild(uint8_t* parent, uint8_t* state, const StateValue& first_state);
  void UpdateModel();
  // After a symbol: follow the found state's context or grow the model.
  void NextContext();
  void Rescale();
  See2Context* MakeEscFreq2(int diff);
  uint16_t& BinSummary();

  void EncodeBinSymbol(int symbol);
  void EncodeSymbol1(int symbol);
  void EncodeSymbol2(int symbol);
  void DecodeBinSymbol(PpmRangeDecoder& coder);
  void DecodeSymbol1(PpmRangeDecoder& coder);
  void DecodeSymbol2(PpmRangeDecoder& coder);
  void BinSymbolFound(uint8_t* rs, uint16_t& summary);
  void BinSymbolEscaped(uint8_t* rs, uint16_t& summary);
  // The first state of the context was coded.
  void FoundFirst(uint8_t* p);
  // Every symbol of the context was passed over: escape.
  void MaskAll();
  void Update1(uint8_t* p);
  void Update2(uint8_t* p);
  // The next state from p on whose symbol is not masked; raises when the
  // statistics end first, which only a damaged model could cause.
  uint8_t* SkipMasked(uint8_t* p, const uint8_t* end);
  // Symbols of the current context not masked by longer contexts.
  int UnmaskedCount();
  void RestartAfterExhaustion();
  // Moves to the next shorter context that has unmasked symbols; false when
  // there is none (the end mark).
  bool EscapeToSuffix();

  PpmSubAllocator& memory_;
  int max_order_;
  uint8_t* min_context_ = nullptr;
  uint8_t* max_context_ = nullptr;
  uint8_t* found_state_ = nullptr;
  int order_fall_ = 0;
  int init_esc_ = 0;
  int num_masked_ = 0;
  int prev_success_ = 0;
  uint8_t esc_count_ = 0;
  uint8_t char_mask_[256] = {};
  uint8_t ns_to_index_[256] = {};
  uint8_t ns_to_bs_index_[256] = {};
  uint16_t bin_summ_[128][16] = {};
  See2Context see2_[43][8] = {};
  See2Context dummy_see2_;
  PpmSubRange sub_;
};

}  // namespace rz
