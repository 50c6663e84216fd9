#include "engine/storage/disk/known_page_versions.h"

namespace rz {

std::optional<int32_t> TRZKnownPageVersions::Find(int32_t page_number) const {
  if (page_number < 0 || static_cast<size_t>(page_number) >= entries_.size()) return std::nullopt;
  const Entry& entry = entries_[static_cast<size_t>(page_number)];
  if (entry.generation != generation_) return std::nullopt;
  if (entry.doubts != doubts_ && doubted_.MayHold(page_number)) return std::nullopt;
  return entry.version;
}

void TRZKnownPageVersions::Set(int32_t page_number, int32_t version, int32_t limit) {
  if (page_number < 0 || page_number >= limit) return;
  if (static_cast<size_t>(page_number) >= entries_.size()) {
    entries_.resize(static_cast<size_t>(limit));
  }
  entries_[static_cast<size_t>(page_number)] = {generation_, version, doubts_};
}

void TRZKnownPageVersions::Erase(int32_t page_number) {
  if (page_number >= 0 && static_cast<size_t>(page_number) < entries_.size()) {
    entries_[static_cast<size_t>(page_number)].generation = 0;
  }
}

void TRZKnownPageVersions::Clear() {
  doubts_ = 0;
  doubted_ = TRZPageMarks();
  if (++generation_ != 0) return;
  // Once the count wraps, old entries could look present again.
  entries_.assign(entries_.size(), Entry{});
  generation_ = 1;
}

void TRZKnownPageVersions::Doubt(const TRZPageMarks& changed) {
  doubted_.Merge(changed);
  // Merged marks that name most pages doubt little less than forgetting
  // all, and forgetting starts the merge afresh.
  if (++doubts_ == 0 || doubted_.Crowded()) Clear();
}

}  // namespace rz
