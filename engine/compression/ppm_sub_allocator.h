#pragma once

#include <cstdint>

#include "engine/compression/buffer_compression.h"
#include "engine/base/byte_order.h"

namespace rz {

// A position in the PPM model memory; 0 means none.
using PpmRef = uint32_t;

// The PPM model memory: a text area of the symbols seen, then units of 12
// bytes handed out in 38 size classes of 1 to 128 units. Contexts are taken
// from the top of the units area, statistics from its bottom; freed blocks
// go to per-class lists and are glued together when a class runs dry.
class PpmSubAllocator {
 public:
  static constexpr uint32_t kUnitSize = 12;
  static constexpr int kIndexCount = 38;
  static constexpr uint32_t kTextAreaSize = 0x30000;

  // Takes memory_mb MB, zero-filled; false when the memory cannot be had.
  bool Start(int32_t memory_mb);
  // Forgets every allocation: an empty text area and all units free.
  void Init();

  uint8_t* Base() { return base_.get(); }
  uint8_t* At(PpmRef ref) { return base_.get() + ref; }
  PpmRef RefOf(const uint8_t* p) const { return static_cast<PpmRef>(p - base_.get()); }

  // The end of the text written so far; the text is full when it reaches
  // the units.
  PpmRef Text() const { return text_; }
  void AppendText(uint8_t symbol) { base_[text_++] = symbol; }
  void UnputText() { --text_; }
  bool TextFull() const { return text_ >= units_start_; }

  // Each returns 0 when the memory is exhausted.
  PpmRef AllocContext();
  PpmRef AllocUnits(int units);
  // Room for one more unit than old_units, moving the contents if needed.
  PpmRef ExpandUnits(PpmRef old_block, int old_units);
  PpmRef ShrinkUnits(PpmRef old_block, int old_units, int new_units);
  void FreeUnits(PpmRef block, int units);

 private:
  static uint32_t UnitsToBytes(int units) { return kUnitSize * static_cast<uint32_t>(units); }

  void InsertNode(PpmRef block, int index);
  PpmRef RemoveNode(int index);
  void SplitBlock(PpmRef block, int old_index, int new_index);
  void GlueFreeBlocks();
  PpmRef AllocUnitsRare(int index);

  HeapBlock base_;
  uint32_t size_ = 0;
  uint8_t index_to_units_[kIndexCount];
  uint8_t units_to_index_[128];
  PpmRef free_list_[kIndexCount];
  PpmRef text_ = 0;
  PpmRef units_start_ = 0;
  PpmRef units_end_ = 0;
  PpmRef lo_unit_ = 0;
  PpmRef hi_unit_ = 0;
  uint8_t glue_count_ = 0;
};

}  // namespace rz
