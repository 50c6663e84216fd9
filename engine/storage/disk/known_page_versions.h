#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace rz {

// Page versions taken as known for a while (see
// TRZDiskPageManager::BeginStableReads), by page number. Forgetting them all
// takes constant time, since a multi-user read may do it for every record.
class TRZKnownPageVersions {
 public:
  std::optional<int32_t> Find(int32_t page_number) const;
  // Pages outside 0..limit-1 are not kept, so a damaged number can never
  // make a huge table; they are simply read again.
  void Set(int32_t page_number, int32_t version, int32_t limit);
  void Erase(int32_t page_number);
  void Clear();

 private:
  struct Entry {
    uint32_t generation = 0;
    int32_t version = 0;
  };

  // An entry is known when its generation is the present one.
  std::vector<Entry> entries_;
  uint32_t generation_ = 1;
};

}  // namespace rz
