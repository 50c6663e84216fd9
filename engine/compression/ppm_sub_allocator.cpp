/*
 * Carves the model memory into blocks of whole units and recycles them by size class. Start has to
 * succeed before Init, and Init has to run before the first allocation, because it sets the lists
 * and bounds. A request is met from its class list or from the gap between lo_unit_ and hi_unit_;
 * failing both, AllocUnitsRare may glue free blocks, split a larger one or take room from the text
 * area. Blocks in use record no size, so callers pass the unit count back to resize or free them.
 */
#include "engine/compression/ppm_sub_allocator.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace rz {
namespace {

// A free block carries this stamp, its size in units and its list links.
constexpr uint16_t kFreeStamp = 0xFFFF;
// With the stamp, these fields fill exactly one 12-byte unit, so even the smallest block can hold
// them. Class lists use only the next link; the previous link serves GlueFreeBlocks.
constexpr uint32_t kUnitsOffset = 2;
constexpr uint32_t kNextOffset = 4;
constexpr uint32_t kPrevOffset = 8;
constexpr int kMaxBlockUnits = 128;

}  // namespace

bool PpmSubAllocator::Start(int32_t memory_mb) {
  size_ = static_cast<uint32_t>(memory_mb) << 20;
  // One unit past the memory serves as the head of the list GlueFreeBlocks builds.
  base_.reset(static_cast<uint8_t*>(std::calloc(size_ + kUnitSize, 1)));
  if (!base_) return false;

  // Classes of 1-4 units in steps of 1, 6-12 in steps of 2, 15-24 in steps
  // of 3, then 28-128 in steps of 4.
  constexpr int kClassesPerStep[] = {4, 4, 4, kIndexCount - 12};
  int index = 0;
  int units = 1;
  for (int step = 1; step <= 4; ++step) {
    for (int n = 0; n < kClassesPerStep[step - 1]; ++n, units += step) {
      index_to_units_[index++] = static_cast<uint8_t>(units);
    }
    ++units;
  }
  index = 0;
  // Maps k + 1 units to the smallest class that holds them: for 5 units, k = 4 and the index moves
  // from the class of 4 to that of 6.
  for (int k = 0; k < kMaxBlockUnits; ++k) {
    index += index_to_units_[index] < k + 1;
    units_to_index_[k] = static_cast<uint8_t>(index);
  }
  return true;
}

void PpmSubAllocator::Init() {
  std::fill(std::begin(free_list_), std::end(free_list_), 0);
  text_ = 0;
  units_start_ = lo_unit_ = kTextAreaSize;
  // Rounded down to whole units: 1 MB leaves 851968 bytes after the text area, so 70997 units,
  // ending at 1048572.
  units_end_ = hi_unit_ = kTextAreaSize + (size_ - kTextAreaSize) / kUnitSize * kUnitSize;
  glue_count_ = 0;
}

void PpmSubAllocator::InsertNode(PpmRef block, int index) {
  uint8_t* p = At(block);
  StoreValue<uint16_t>(kFreeStamp, p);
  StoreValue<uint16_t>(index_to_units_[index], p + kUnitsOffset);
  StoreValue<uint32_t>(free_list_[index], p + kNextOffset);
  free_list_[index] = block;
}

// The list must not be empty. The stamp stays in the block, so the new owner must overwrite its
// first two bytes or a later glue would merge it as free.
PpmRef PpmSubAllocator::RemoveNode(int index) {
  const PpmRef block = free_list_[index];
  free_list_[index] = LoadValue<uint32_t>(At(block) + kNextOffset);
  return block;
}

void PpmSubAllocator::SplitBlock(PpmRef block, int old_index, int new_index) {
  int rest = index_to_units_[old_index] - index_to_units_[new_index];
  PpmRef p = block + UnitsToBytes(index_to_units_[new_index]);
  int index = units_to_index_[rest - 1];
  // A remainder between classes becomes two blocks: 12 units split for 1 leave 11, stored as 10
  // and 1. Class gaps are at most 4, so the second piece of 1 to 3 units always fits a class
  // exactly.
  if (index_to_units_[index] != rest) {
    --index;
    InsertNode(p, index);
    p += UnitsToBytes(index_to_units_[index]);
    rest -= index_to_units_[index];
  }
  InsertNode(p, units_to_index_[rest - 1]);
}

void PpmSubAllocator::GlueFreeBlocks() {
  // A doubly linked ring of every free block, headed by the spare unit past
  // the memory; adjacent free blocks are merged, then handed back to the
  // class lists in pieces of at most 128 units.
  uint8_t* const memory = Base();
  const PpmRef head = size_;
  auto next = [&](PpmRef r) { return LoadValue<uint32_t>(memory + r + kNextOffset); };
  auto prev = [&](PpmRef r) { return LoadValue<uint32_t>(memory + r + kPrevOffset); };
  auto set_next = [&](PpmRef r, PpmRef v) { StoreValue<uint32_t>(v, memory + r + kNextOffset); };
  auto set_prev = [&](PpmRef r, PpmRef v) { StoreValue<uint32_t>(v, memory + r + kPrevOffset); };
  auto units_of = [&](PpmRef r) { return LoadValue<uint16_t>(memory + r + kUnitsOffset); };
  auto unlink = [&](PpmRef r) {
    set_next(prev(r), next(r));
    set_prev(next(r), prev(r));
  };

  set_next(head, head);
  set_prev(head, head);
  if (lo_unit_ != hi_unit_)
    StoreValue<uint16_t>(0, memory + lo_unit_);  // the gap is not free to merge
  for (int i = 0; i < kIndexCount; ++i) {
    while (free_list_[i] != 0) {
      // RemoveNode must read the class link first, as the ring reuses the same field.
      const PpmRef p = RemoveNode(i);
      set_next(p, next(head));
      set_prev(p, head);
      set_prev(next(head), p);
      set_next(head, p);
      StoreValue<uint16_t>(kFreeStamp, memory + p);
      StoreValue<uint16_t>(index_to_units_[i], memory + p + kUnitsOffset);
    }
  }
  for (PpmRef p = next(head); p != head; p = next(p)) {
    for (;;) {
      const PpmRef p1 = p + UnitsToBytes(units_of(p));
      if (p1 >= units_end_ || LoadValue<uint16_t>(memory + p1) != kFreeStamp ||
          units_of(p) + units_of(p1) >= 0x10000) {
        break;
      }
      unlink(p1);
      StoreValue<uint16_t>(static_cast<uint16_t>(units_of(p) + units_of(p1)),
                           memory + p + kUnitsOffset);
    }
  }
  // Each block leaves the ring and its size is read before InsertNode overwrites its header.
  for (PpmRef p = next(head); p != head; p = next(head)) {
    unlink(p);
    int units = units_of(p);
    for (; units > kMaxBlockUnits; units -= kMaxBlockUnits, p += UnitsToBytes(kMaxBlockUnits)) {
      InsertNode(p, kIndexCount - 1);
    }
    int index = units_to_index_[units - 1];
    if (index_to_units_[index] != units) {
      const int tail = units - index_to_units_[--index];
      InsertNode(p + UnitsToBytes(units - tail), tail - 1);
    }
    InsertNode(p, index);
  }
}

PpmRef PpmSubAllocator::AllocUnitsRare(int index) {
  // Gluing walks every free block, so it is repeated only after 255 searches that found no larger
  // block.
  if (glue_count_ == 0) {
    glue_count_ = 255;
    GlueFreeBlocks();
    if (free_list_[index] != 0) return RemoveNode(index);
  }
  int i = index;
  do {
    if (++i == kIndexCount) {
      // No larger free block: take the room from the top of the text area.
      --glue_count_;
      const uint32_t bytes = UnitsToBytes(index_to_units_[index]);
      // The strict comparison keeps units_start_ above text_, so a valid block is never at
      // position 0.
      if (units_start_ - text_ > bytes) return units_start_ -= bytes;
      return 0;
    }
  } while (free_list_[i] == 0);
  const PpmRef block = RemoveNode(i);
  SplitBlock(block, i, index);
  return block;
}

PpmRef PpmSubAllocator::AllocContext() {
  if (hi_unit_ != lo_unit_) return hi_unit_ -= kUnitSize;
  if (free_list_[0] != 0) return RemoveNode(0);
  return AllocUnitsRare(0);
}

PpmRef PpmSubAllocator::AllocUnits(int units) {
  const int index = units_to_index_[units - 1];
  if (free_list_[index] != 0) return RemoveNode(index);
  const uint32_t bytes = UnitsToBytes(index_to_units_[index]);
  if (hi_unit_ - lo_unit_ >= bytes) {
    const PpmRef block = lo_unit_;
    lo_unit_ += bytes;
    return block;
  }
  return AllocUnitsRare(index);
}

// old_units must be below 128, as the table is read one entry further on. On failure the old block
// stays intact and allocated.
PpmRef PpmSubAllocator::ExpandUnits(PpmRef old_block, int old_units) {
  const int old_index = units_to_index_[old_units - 1];
  if (old_index == units_to_index_[old_units]) return old_block;
  const PpmRef block = AllocUnits(old_units + 1);
  if (block != 0) {
    std::memcpy(At(block), At(old_block), UnitsToBytes(old_units));
    InsertNode(old_block, old_index);
  }
  return block;
}

PpmRef PpmSubAllocator::ShrinkUnits(PpmRef old_block, int old_units, int new_units) {
  const int old_index = units_to_index_[old_units - 1];
  const int new_index = units_to_index_[new_units - 1];
  if (old_index == new_index) return old_block;
  // Reusing a block of the right size keeps the larger one whole. The copy comes first because
  // InsertNode overwrites the start of the old block.
  if (free_list_[new_index] != 0) {
    const PpmRef block = RemoveNode(new_index);
    std::memcpy(At(block), At(old_block), UnitsToBytes(new_units));
    InsertNode(old_block, old_index);
    return block;
  }
  SplitBlock(old_block, old_index, new_index);
  return old_block;
}

void PpmSubAllocator::FreeUnits(PpmRef block, int units) {
  InsertNode(block, units_to_index_[units - 1]);
}

}  // namespace rz
