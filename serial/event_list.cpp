/*
 * Searches a byte stream for several patterns at once. Each entry keeps its own progress between
 * calls, so a pattern may begin in one chunk and end in the next.
 */
#include "serial/event_list.h"

namespace ser {

int32_t TEventList::Add(std::string pattern) {
  auto entry = std::make_unique<TEventListEntry>();
  entry->pattern = std::move(pattern);
  entries_.push_back(std::move(entry));
  return Count() - 1;
}

// The index must name an existing entry; the entries behind it move down by one.
void TEventList::Delete(int32_t index) { entries_.erase(entries_.begin() + index); }

void TEventList::Clear() { entries_.clear(); }

int32_t TEventList::Match(uint8_t b) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    TEventListEntry& entry = *entries_[i];
    const std::string& pattern = entry.pattern;
    if (pattern.empty()) continue;
    // Between calls `matched` stays below the pattern's length, which keeps this index in range.
    // The cast matters for bytes from 0x80 up, which a signed char would hold as negative.
    if (b == static_cast<uint8_t>(pattern[static_cast<size_t>(entry.matched)])) {
      ++entry.matched;
    } else {
      entry.matched = b == static_cast<uint8_t>(pattern[0]) ? 1 : 0;
    }
    if (entry.matched == static_cast<int32_t>(pattern.size())) {
      entry.position = entry.matched;
      entry.matched = 0;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t TEventList::MatchChunk(const uint8_t* data, size_t count) {
  for (size_t at = 0; at < count; ++at) {
    int32_t index = Match(data[at]);
    if (index >= 0) {
      // Replaces the length that Match stored: for "AB" in the chunk "xAB" the position becomes 2.
      Items(index).position = static_cast<int32_t>(at);
      return index;
    }
  }
  return -1;
}

}  // namespace ser
