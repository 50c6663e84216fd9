#include "engine/expressions/sql_reserved_words.h"

#include <string>
#include <unordered_map>

namespace rz {

int16_t FindReservedWord(std::string_view upper_word) {
  // Every statement of every execution is lexed again, so the lookup is a
  // hash probe rather than a walk over the table.
  static const std::unordered_map<std::string_view, int16_t> kIndex = [] {
    std::unordered_map<std::string_view, int16_t> index;
    for (int16_t i = 0; i < kReservedWordCount; ++i) index.emplace(SQLReservedWords[i], i);
    return index;
  }();
  auto found = kIndex.find(upper_word);
  return found == kIndex.end() ? kReservedWordCount : found->second;
}

}  // namespace rz
