#pragma once

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/storage/page_manager.h"

namespace rz {

class TRZDiskPageManager;

// Which page numbers of a database file are in use: one bit per page in PFS
// pages (page k x P starts group k of P pages), two bits per extent of E
// pages in EAM pages (page k x G, or k x G + 1 when that is a PFS page,
// starts group k of G pages). Extent states: 0 not counted, 1 has pages and
// room, 3 full. Map pages are read and written directly, never cached or
// encrypted, and every change reaches the file (or the running commit's
// journal) before the operation returns. Every operation runs under the
// header lock and re-reads page count and last used page from the header.
// A copy of each map page read is kept while the store has not read the
// header again (TRZDiskPageManager::HeaderReads): until then the maps
// change only through this object, whose writes go through the copies too
// (a store shared with other writers reads the header at each operation,
// under the header lock; the sole writer only after a failed commit).
//
// A damaged map never sends a walk past the page count: numbers outside it
// raise 30430/30431, and map pages that are not of their type raise the
// type-check codes.
class TRZDatabaseFreeSpaceManager {
 public:
  explicit TRZDatabaseFreeSpaceManager(TRZDiskPageManager& manager);

  // A free page, now marked used; grows the file when none is free.
  // Raises 20231 when the header lock cannot be had.
  int32_t AllocatePage();
  // Marks the page free and shrinks the file by whole growth increments
  // once enough pages at its end are free. Raises 20232 (lock), 30434 (map
  // page), 30430 (out of range), 30427 (already free).
  void FreePage(int32_t page_number);
  // Raises 30434 for a map page.
  void CheckNotMapPage(int32_t page_number) const;
  bool IsMapPage(int32_t page_number) const;
  // Whether the map marks the page used, read under the header lock (20231
  // when it cannot be had); pages past the last used page are free. For
  // checkers that account for every page of the file.
  bool IsPageMarkedUsed(int32_t page_number);

  // Raises code ("cannot be addressed") for a page number outside
  // [0, page_count).
  static void CheckAddressable(int32_t page_number, int32_t page_count, int32_t code);

 private:
  void ReloadHeader();
  void SaveHeader();
  int32_t GrowthIncrement() const;
  int32_t PfsPageOf(int32_t group) const { return group * pages_per_pfs_; }
  int32_t EamPageOf(int32_t group) const;
  // A map page (whole, header included) after checking its number and
  // type: the kept copy, which a change may edit before writing it.
  std::vector<uint8_t>& ReadMapPage(int32_t page_number, uint16_t type, int32_t type_code);
  void WriteMapPage(int32_t page_number, const std::vector<uint8_t>& page);
  // The kept copies, emptied when the header was read again since.
  std::unordered_map<int32_t, std::vector<uint8_t>>& KeptMapPages();
  std::vector<uint8_t> NewMapPage(uint16_t type) const;

  int32_t FindFreePage();
  int32_t FindFreeInGroup(int32_t group);
  int32_t AppendPage();
  // Raises 30425 when marking a marked page used, unless may_be_marked, and
  // 30427 when marking a free page free.
  static constexpr bool kMayBeMarked = true;
  void SetPageUsed(int32_t page_number, bool used, bool may_be_marked = false);
  void UpdateExtentState(int32_t page_number);
  bool IsPageUsed(int32_t page_number);
  int32_t FindLastUsedPage();
  void Shrink();
  void CheckAddressable(int32_t page_number, int32_t code) const;

  TRZDiskPageManager& manager_;
  int32_t pages_per_extent_;
  int32_t data_size_;
  int32_t pages_per_pfs_;
  int32_t extents_per_eam_;
  int32_t pages_per_eam_;
  int32_t last_used_page_;
  int32_t page_count_;
  int32_t saved_last_used_page_ = -1;
  int32_t saved_page_count_ = 0;
  // A seed that differs per object and process, without a call to the
  // system's random source at every open of the file.
  std::minstd_rand random_{NextVersionSeed()};
  std::unordered_map<int32_t, std::vector<uint8_t>> kept_map_pages_;
  uint64_t kept_since_header_read_ = 0;
};

}  // namespace rz
