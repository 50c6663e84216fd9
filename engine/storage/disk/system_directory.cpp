/*
 * Maps file kinds to start pages in memory and moves that map to and from a page file as packed
 * 5-byte records. AddEntry and FindStartPage work on memory alone, so lookups need Load first and
 * additions need Save after.
 */
#include "engine/storage/disk/system_directory.h"

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"

namespace rz {

namespace {
constexpr int32_t kEntrySize = 5;
}  // namespace

void TRZSystemDirectory::CreateDirectory() {
  file_.CreateFile(kSystemSessionId);
  // Load opens this fixed page number, so a directory that started elsewhere could not be found
  // again.
  if (file_.StartPage() != kSystemDirectoryPage) {
    throw ERZException::CreateFmt(
        30392, "Error Creating SystemDirectory. SystemDirectoryPageNo=%d. Real PageNo=%d.",
        file_.StartPage(), kSystemDirectoryPage);
  }
}

void TRZSystemDirectory::Load() {
  file_.Open(kSystemDirectoryPage);
  std::vector<uint8_t> bytes = file_.ReadEntries(kSystemSessionId, kEntrySize);
  entries_.clear();
  for (size_t i = 0; i < bytes.size(); i += kEntrySize) {
    const uint8_t* entry = bytes.data() + i;
    // The page number follows the kind byte directly: entry 2 starts at byte 10 and its page
    // number at byte 11.
    entries_.push_back({entry[0], LoadValue<int32_t>(entry + 1)});
  }
}

void TRZSystemDirectory::Save() {
  std::vector<uint8_t> bytes(entries_.size() * kEntrySize);
  for (size_t i = 0; i < entries_.size(); ++i) {
    uint8_t* entry = bytes.data() + i * kEntrySize;
    entry[0] = entries_[i].kind;
    StoreValue(entries_[i].start_page, entry + 1);
  }
  file_.WriteFile(kSystemSessionId, bytes.data(), 0, 0, static_cast<int32_t>(bytes.size()));
}

void TRZSystemDirectory::AddEntry(uint8_t kind, int32_t start_page) {
  entries_.push_back({kind, start_page});
}

int32_t TRZSystemDirectory::FindStartPage(uint8_t kind) const {
  for (const Entry& entry : entries_) {
    if (entry.kind == kind) return entry.start_page;
  }
  return -1;
}

}  // namespace rz
