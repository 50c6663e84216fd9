#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ser {

// One byte pattern watched in received data.
struct TEventListEntry {
  int32_t matched = 0;   // pattern bytes matched so far
  std::string pattern;   // the bytes
  int32_t position = 0;  // set when the pattern completes
};

// Byte patterns matched against received data, one byte at a time.
class TEventList {
 public:
  // Adds a pattern and returns its index.
  int32_t Add(std::string pattern);
  void Delete(int32_t index);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  TEventListEntry& Items(int32_t index) { return *entries_.at(static_cast<size_t>(index)); }

  // Advances every entry by byte `b` in list order. The first entry whose
  // match completes stops the scan (later entries are not advanced): its
  // position is set to its length, its count back to 0, and its index is
  // returned. -1 when none completes. An empty pattern never matches.
  int32_t Match(uint8_t b);

  // Matches the bytes of a received chunk in order up to the first
  // completed entry, whose position is then the index of its last byte in
  // the chunk. Returns that entry's index, or -1.
  int32_t MatchChunk(const uint8_t* data, size_t count);

 private:
  std::vector<std::unique_ptr<TEventListEntry>> entries_;
};

}  // namespace ser
