#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/storage/disk/changed_pages.h"

namespace rz {

// Page versions taken as known for a while (see
// TRZDiskPageManager::BeginStableReads), by page number. Forgetting them all
// takes constant time, since a multi-user read may do it for every record;
// so does doubting the pages some commits may have changed.
class TRZKnownPageVersions {
 public:
  std::optional<int32_t> Find(int32_t page_number) const;
  // Pages outside 0..limit-1 are not kept, so a damaged number can never
  // make a huge table; they are simply read again.
  void Set(int32_t page_number, int32_t version, int32_t limit);
  void Erase(int32_t page_number);
  void Clear();
  // Every version known now of a page the set may hold is unknown from
  // now on; a version Set later is known again.
  void Doubt(const TRZPageMarks& changed);

 private:
  struct Entry {
    uint32_t generation = 0;
    int32_t version = 0;
    // The doubts there were when the version was set.
    uint32_t doubts = 0;
  };

  // An entry is known when its generation is the present one, and no doubt
  // came after it that may hold its page.
  std::vector<Entry> entries_;
  uint32_t generation_ = 1;
  // The doubts since the last Clear, counted and their sets merged: an
  // entry older than the last doubt is tested against all of them, which
  // may doubt more than its own later doubts would, never less.
  uint32_t doubts_ = 0;
  TRZPageMarks doubted_;
};

}  // namespace rz
