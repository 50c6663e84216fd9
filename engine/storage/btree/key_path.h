#pragma once

#include <array>
#include <cstdint>

namespace rz {

// A B-tree is never deeper than this; a walk that goes further is walking
// a damaged file in circles.
inline constexpr int32_t kMaxKeyPathDepth = 32;

// The position of one entry in a B-tree: the (page, entry) steps from the
// root (step 0) to the leaf (the last filled step). The entry count is the
// page's count when the step was recorded.
class TRZKeyPath {
 public:
  struct Step {
    int32_t page_no = 0;
    int32_t entry_index = 0;
    int32_t entry_count = 0;
  };

  void Clear() {
    count_ = 0;
    current_level_ = 0;
  }
  void Assign(const TRZKeyPath& other);
  // Writes the step at the current level and moves both the current level
  // and the count one deeper. Past kMaxKeyPathDepth it raises 20032 (a
  // circular page chain) instead.
  void Push(int32_t page_no, int32_t entry_index, int32_t entry_count);
  void Pop() {
    --current_level_;
    --count_;
  }
  void LevelUp() { --current_level_; }
  void LevelDown() { ++current_level_; }
  int32_t PageAtLevel() const { return steps_[current_level_].page_no; }
  Step& StepAtLevel() { return steps_[current_level_]; }
  bool ContainsPage(int32_t page_no) const;

  // -1, 0, 1 by the first differing entry index from the root. Raises 20051
  // for paths of different depth, 20052 when a level names different pages.
  static int32_t Compare(const TRZKeyPath& a, const TRZKeyPath& b);
  // The fraction of the tree's entries before the path, taking every page as
  // equally full: in [0, 1).
  double GetRelativePosition() const;
  // The path read as a number in base m + 1, the root the most significant
  // digit and each digit the entry index + 1: an approximate record number
  // for index-position bitmaps, never a page lookup.
  int64_t GetApproxRecNo(int32_t max_entries) const;
  // The inverse of GetApproxRecNo: pages -1, entry counts 0.
  void SetApproxRecNo(int64_t rec_no, int32_t max_entries);

  int32_t Count() const { return count_; }
  int32_t CurrentLevel() const { return current_level_; }
  Step& At(int32_t level) { return steps_[level]; }
  const Step& At(int32_t level) const { return steps_[level]; }
  Step& Last() { return steps_[count_ - 1]; }
  const Step& Last() const { return steps_[count_ - 1]; }

 private:
  std::array<Step, kMaxKeyPathDepth> steps_{};
  int32_t count_ = 0;
  int32_t current_level_ = 0;
};

}  // namespace rz
