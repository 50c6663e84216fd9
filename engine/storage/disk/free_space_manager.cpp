/*
 * Hands out and takes back the pages of a database file, using bitmaps stored in the file itself.
 * PFS pages hold one bit per page, set when it is used; EAM pages hold two bits per extent, which
 * lead the search to an extent with room. AllocatePage, FreePage and IsPageMarkedUsed each take
 * the header lock and reload the header before they touch a map, and the other methods rely on
 * that. Allocation looks for a clear bit first and grows the file only when it finds none. Changed
 * map pages are written at once, the header's counts last.
 */
#include "engine/storage/disk/free_space_manager.h"

#include <algorithm>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/disk/page_crypto.h"
#include "engine/storage/page.h"

namespace rz {
// The group sizes follow from the data area: eight pages per PFS byte and four extents per EAM
// byte. With 4000 data bytes and 8 pages per extent, a PFS page covers 32000 pages and an EAM page
// 16000 extents, or 128000 pages. An extent size below 1 in the header is raised to 1, since it is
// divided by later.
TRZDatabaseFreeSpaceManager::TRZDatabaseFreeSpaceManager(TRZDiskPageManager& manager)
    : manager_(manager),
      pages_per_extent_(std::max<int32_t>(1, manager.GetDatabaseHeader().PagesPerExtent())),
      data_size_(manager.PageSize() - kDiskPageHeaderSize),
      pages_per_pfs_(data_size_ * 8),
      extents_per_eam_(data_size_ * 4),
      pages_per_eam_(extents_per_eam_ * pages_per_extent_),
      last_used_page_(manager.GetDatabaseHeader().LastUsedPage()),
      page_count_(manager.GetDatabaseHeader().PageCount()) {}

bool TRZDatabaseFreeSpaceManager::IsMapPage(int32_t page_number) const {
  int64_t n = page_number;
  // The last case is an EAM page moved up by one because a PFS page has its position, as EamPageOf
  // does. In an empty file this makes both 0 and 1 map pages.
  return n % pages_per_pfs_ == 0 || n % pages_per_eam_ == 0 ||
         ((n - 1) % pages_per_pfs_ == 0 && (n - 1) % pages_per_eam_ == 0);
}

void TRZDatabaseFreeSpaceManager::CheckNotMapPage(int32_t page_number) const {
  if (IsMapPage(page_number)) {
    throw ERZException::CreateFmt(30434, "Cannot delete PFS or EAM page. PageNo=%d", page_number);
  }
}

int32_t TRZDatabaseFreeSpaceManager::EamPageOf(int32_t group) const {
  int32_t page = group * pages_per_eam_;
  return page % pages_per_pfs_ == 0 ? page + 1 : page;
}

int32_t TRZDatabaseFreeSpaceManager::GrowthIncrement() const {
  // A tenth of the file, but at least one extent: with 8 pages per extent, 200 pages grow by 20
  // and 50 pages by 8.
  return page_count_ == 0 ? 6 : std::max(page_count_ / 10, pages_per_extent_);
}

void TRZDatabaseFreeSpaceManager::ReloadHeader() {
  manager_.RefreshHeader();
  last_used_page_ = saved_last_used_page_ = manager_.GetDatabaseHeader().LastUsedPage();
  page_count_ = saved_page_count_ = manager_.GetDatabaseHeader().PageCount();
  // A last used page of -1 means that no page is in use. The max lets a file of zero pages pass
  // with 0 as well as -1.
  if (page_count_ < 0 || last_used_page_ < -1 || last_used_page_ >= std::max(page_count_, 1)) {
    RaiseInvalidDatabaseFormat();
  }
}

void TRZDatabaseFreeSpaceManager::SaveHeader() {
  // The saved values are those last read or written, so a call that moved neither count costs no
  // header write.
  if (last_used_page_ == saved_last_used_page_ && page_count_ == saved_page_count_) return;
  TRZDatabaseHeader& header = manager_.Header();
  header.SetLastUsedPage(last_used_page_);
  header.SetPageCount(page_count_);
  manager_.WriteHeader();
  saved_last_used_page_ = last_used_page_;
  saved_page_count_ = page_count_;
}

void TRZDatabaseFreeSpaceManager::CheckAddressable(int32_t page_number, int32_t page_count,
                                                   int32_t code) {
  if (page_number < 0 || page_number >= page_count) {
    throw ERZException::CreateFmt(code, "Page: %d cannot be addressed. TotalPageCount=%d",
                                  page_number, page_count);
  }
}

void TRZDatabaseFreeSpaceManager::CheckAddressable(int32_t page_number, int32_t code) const {
  CheckAddressable(page_number, page_count_, code);
}

std::unordered_map<int32_t, std::vector<uint8_t>>& TRZDatabaseFreeSpaceManager::KeptMapPages() {
  // The kept copies are good only until the manager reads the header again; then all are dropped,
  // and references into them become invalid.
  if (kept_since_header_read_ != manager_.HeaderReads()) {
    kept_map_pages_.clear();
    kept_since_header_read_ = manager_.HeaderReads();
  }
  return kept_map_pages_;
}

std::vector<uint8_t>& TRZDatabaseFreeSpaceManager::ReadMapPage(int32_t page_number, uint16_t type,
                                                               int32_t type_code) {
  CheckAddressable(page_number, 30430);
  auto& kept = KeptMapPages();
  auto it = kept.find(page_number);
  if (it == kept.end()) {
    std::vector<uint8_t> page(manager_.PageSize());
    manager_.ReadPageDirect(page_number, page.data());
    it = kept.emplace(page_number, std::move(page)).first;
  }
  // The type is checked on kept copies too, so a page asked for as the wrong kind of map fails
  // with the caller's own code.
  CheckPageType(LoadValue<uint16_t>(it->second.data() + kPageTypeOffset), type, type_code);
  return it->second;
}

void TRZDatabaseFreeSpaceManager::WriteMapPage(int32_t page_number,
                                               const std::vector<uint8_t>& page) {
  auto& kept = KeptMapPages();
  try {
    manager_.WritePageDirect(page_number, page.data());
  } catch (...) {
    // A write that fails part-way leaves the file's copy unknown.
    kept.erase(page_number);
    throw;
  }
  auto it = kept.find(page_number);
  if (it == kept.end()) {
    // Callers often change the kept copy in place and pass it here; only a separate buffer has to
    // be copied in.
    kept.emplace(page_number, page);
  } else if (&it->second != &page) {
    it->second = page;
  }
}

std::vector<uint8_t> TRZDatabaseFreeSpaceManager::NewMapPage(uint16_t type) const {
  std::vector<uint8_t> page(manager_.PageSize(), 0);
  TRZDiskPageManager::InitPageHeader(page.data());
  StoreValue<uint16_t>(type, page.data() + kPageTypeOffset);
  // In a PFS page this bit marks the page itself as used, being the first of its group. In an EAM
  // page it puts the first extent in state 1, partly used.
  page[kDiskPageHeaderSize] = 1;
  return page;
}

int32_t TRZDatabaseFreeSpaceManager::AllocatePage() {
  TRZHeaderLock lock(manager_, 20231);
  // Counts left from an earlier call may be out of date, so they are read again once the lock is
  // held.
  ReloadHeader();
  int32_t page = FindFreePage();
  if (page < 0) page = AppendPage();
  last_used_page_ = std::max(last_used_page_, page);
  SaveHeader();
  return page;
}

int32_t TRZDatabaseFreeSpaceManager::FindFreePage() {
  if (last_used_page_ == -1) return -1;
  int32_t group = last_used_page_ / pages_per_eam_;
  int32_t page = FindFreeInGroup(group);
  // Only one earlier group is tried, picked at random, so the search reads a bounded number of map
  // pages however large the file is. Free pages in other groups wait for a later call.
  if (page < 0 && group > 0) {
    int32_t other = std::uniform_int_distribution<int32_t>(0, std::max(0, group - 2))(random_);
    page = FindFreeInGroup(other);
  }
  if (page >= 0) {
    SetPageUsed(page, true);
    UpdateExtentState(page);
  }
  return page;
}

int32_t TRZDatabaseFreeSpaceManager::FindFreeInGroup(int32_t group) {
  int32_t eam_page = EamPageOf(group);
  if (eam_page > last_used_page_) return -1;
  const std::vector<uint8_t>& eam = ReadMapPage(eam_page, kEamPageType, 30423);
  const uint8_t* data = eam.data() + kDiskPageHeaderSize;
  int64_t extent = -1;
  for (int32_t i = 0; i < data_size_ && extent < 0; ++i) {
    if (data[i] == 0xFF) continue;
    for (int32_t pair = 0; pair < 4; ++pair) {
      // The high bit of a pair is set only in state 3, a full extent. In the byte 0x07 pair 0 is 3
      // and pair 1 is 1, so the search stops at the second extent.
      if ((data[i] >> (2 * pair) & 2) == 0) {
        extent = int64_t{group} * extents_per_eam_ + i * 4 + pair;
        break;
      }
    }
  }
  if (extent < 0) return -1;
  // An extent can straddle two PFS groups when its size does not divide theirs: with 6 pages per
  // extent and 32000 per PFS page, extent 5333 covers pages 31998 to 32003. Groups whose PFS page
  // is not below the last used page are left out.
  int64_t first_group = extent * pages_per_extent_ / pages_per_pfs_;
  int64_t last_group = ((extent + 1) * pages_per_extent_ - 1) / pages_per_pfs_;
  if (first_group * pages_per_pfs_ >= last_used_page_) return -1;
  while (last_group * pages_per_pfs_ >= last_used_page_) --last_group;
  // The scan starts at the beginning of the PFS group, not at the extent, so the page found may
  // lie in another extent than the one that led here.
  for (int64_t g = first_group; g <= last_group; ++g) {
    const std::vector<uint8_t>& pfs =
        ReadMapPage(PfsPageOf(static_cast<int32_t>(g)), kPfsPageType, 30423);
    const uint8_t* bits = pfs.data() + kDiskPageHeaderSize;
    for (int32_t i = 0; i < data_size_; ++i) {
      if (bits[i] == 0xFF) continue;
      for (int32_t bit = 0; bit < 8; ++bit) {
        int64_t page = g * pages_per_pfs_ + i * 8 + bit;
        // A map position of a group not yet built has a clear bit too.
        if ((bits[i] >> bit & 1) != 0 || IsMapPage(static_cast<int32_t>(page))) continue;
        // Bits are met in rising page order, so once one lies past the end of the file the later
        // ones do too, and the caller appends instead.
        return page < page_count_ ? static_cast<int32_t>(page) : -1;
      }
    }
  }
  return -1;
}

int32_t TRZDatabaseFreeSpaceManager::AppendPage() {
  int32_t old_pfs_group = last_used_page_ < 0 ? -1 : last_used_page_ / pages_per_pfs_;
  int32_t old_eam_group = last_used_page_ < 0 ? -1 : last_used_page_ / pages_per_eam_;
  // In an empty file this passes the map pages 0 and 1 and arrives at page 2.
  int32_t page = last_used_page_ + 1;
  while (IsMapPage(page)) ++page;
  int32_t new_pfs_group = page / pages_per_pfs_;
  int32_t new_eam_group = page / pages_per_eam_;
  // The new groups' map pages lie in the growth: written first, they reach
  // the disk before a header that counts them.
  for (int32_t g = old_pfs_group + 1; g <= new_pfs_group; ++g) {
    WriteMapPage(PfsPageOf(g), NewMapPage(kPfsPageType));
  }
  for (int32_t g = old_eam_group + 1; g <= new_eam_group; ++g) {
    WriteMapPage(EamPageOf(g), NewMapPage(kEamPageType));
  }
  manager_.ExtendFile(GrowthIncrement());
  page_count_ = manager_.GetDatabaseHeader().PageCount();
  // Both counts must be raised before the marking below: ReadMapPage refuses pages beyond
  // page_count_, and IsPageUsed reports pages as free while their PFS page lies past
  // last_used_page_.
  last_used_page_ = page;
  // Pages past the header's last used page may already be marked: the map
  // reaches the file before the header does, so a process killed inside an
  // allocation leaves the mark of a page it never handed out. Such a page
  // belongs to nobody and is taken again.
  for (int32_t g = old_eam_group + 1; g <= new_eam_group; ++g) {
    SetPageUsed(EamPageOf(g), true, kMayBeMarked);
    UpdateExtentState(EamPageOf(g));
  }
  // The PFS pages need no SetPageUsed, as NewMapPage has already set their own bit.
  for (int32_t g = old_pfs_group + 1; g <= new_pfs_group; ++g) UpdateExtentState(PfsPageOf(g));
  SetPageUsed(page, true, kMayBeMarked);
  UpdateExtentState(page);
  return page;
}

void TRZDatabaseFreeSpaceManager::SetPageUsed(int32_t page_number, bool used, bool may_be_marked) {
  CheckAddressable(page_number, 30430);
  int32_t pfs_page = PfsPageOf(page_number / pages_per_pfs_);
  // This is the kept copy, changed in place; if the write fails, WriteMapPage drops it, so the
  // change does not linger in memory. With 32000 pages per PFS page, page 32010 is bit 10 of group
  // 1: byte 1, mask 4.
  std::vector<uint8_t>& pfs = ReadMapPage(pfs_page, kPfsPageType, 30424);
  int32_t bit = page_number % pages_per_pfs_;
  uint8_t& byte = pfs[kDiskPageHeaderSize + bit / 8];
  uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  if (used && (byte & mask) != 0 && !may_be_marked) {
    throw ERZException::CreateFmt(30425, "Page: %d already used", page_number);
  }
  if (!used && (byte & mask) == 0) {
    throw ERZException::CreateFmt(30427, "Page: %d already free", page_number);
  }
  byte = static_cast<uint8_t>(used ? byte | mask : byte & ~mask);
  WriteMapPage(pfs_page, pfs);
}

bool TRZDatabaseFreeSpaceManager::IsPageUsed(int32_t page_number) {
  int32_t pfs_page = PfsPageOf(page_number / pages_per_pfs_);
  // Pages whose map is not built yet or that lie past the end of the file count as free, so the
  // extent at the end of the file can be examined whole.
  if (pfs_page > last_used_page_ || page_number >= page_count_) return false;
  const std::vector<uint8_t>& pfs = ReadMapPage(pfs_page, kPfsPageType, 30430);
  int32_t bit = page_number % pages_per_pfs_;
  return (pfs[kDiskPageHeaderSize + bit / 8] >> (bit % 8) & 1) != 0;
}

void TRZDatabaseFreeSpaceManager::UpdateExtentState(int32_t page_number) {
  CheckAddressable(page_number, 30431);
  int32_t group = page_number / pages_per_eam_;
  // The reference stays valid while IsPageUsed loads PFS pages, because inserting into an
  // unordered_map does not move its elements.
  std::vector<uint8_t>& eam = ReadMapPage(EamPageOf(group), kEamPageType, 30428);
  int64_t extent = page_number / pages_per_extent_;
  int32_t used = 0, free = 0;
  for (int64_t p = extent * pages_per_extent_;
       p < (extent + 1) * pages_per_extent_ && (used == 0 || free == 0); ++p) {
    (IsPageUsed(static_cast<int32_t>(p)) ? used : free)++;
  }
  // Only an extent with every page used gets 3; one free page is enough for 1, even if none is
  // used. The loop stops as soon as it has seen both kinds.
  uint8_t state = used > 0 && free == 0 ? 3 : used + free > 0 ? 1 : 0;
  int64_t index = extent % extents_per_eam_;
  uint8_t& byte = eam[kDiskPageHeaderSize + index / 4];
  int shift = static_cast<int>(index % 4) * 2;
  uint8_t changed = static_cast<uint8_t>((byte & ~(3 << shift)) | state << shift);
  if (changed == byte) return;
  byte = changed;
  WriteMapPage(EamPageOf(group), eam);
}

bool TRZDatabaseFreeSpaceManager::IsPageMarkedUsed(int32_t page_number) {
  TRZHeaderLock lock(manager_, 20231);
  ReloadHeader();
  // A mark past the last used page may be left from an unfinished allocation and does not count.
  return page_number <= last_used_page_ && IsPageUsed(page_number);
}

void TRZDatabaseFreeSpaceManager::FreePage(int32_t page_number) {
  TRZHeaderLock lock(manager_, 20232);
  ReloadHeader();
  CheckNotMapPage(page_number);
  // Such a page may still carry a leftover mark, so it is refused here before the bitmap is asked.
  // Numbers outside the file go on to SetPageUsed, which rejects them as not addressable.
  if (page_number > last_used_page_ && page_number >= 0 && page_number < page_count_) {
    throw ERZException::CreateFmt(30427, "Page: %d already free", page_number);
  }
  try {
    SetPageUsed(page_number, false);
    UpdateExtentState(page_number);
    last_used_page_ = FindLastUsedPage();
    Shrink();
  } catch (...) {
    // The last used page may already have been lowered when a later step fails, so the header is
    // saved on this path too.
    SaveHeader();
    throw;
  }
  SaveHeader();
}

int32_t TRZDatabaseFreeSpaceManager::FindLastUsedPage() {
  for (int32_t g = last_used_page_ / pages_per_pfs_; g >= 0; --g) {
    const std::vector<uint8_t>& pfs = ReadMapPage(PfsPageOf(g), kPfsPageType, 30432);
    const uint8_t* bits = pfs.data() + kDiskPageHeaderSize;
    for (int32_t i = data_size_ - 1; i >= 0; --i) {
      if (bits[i] == 0) continue;
      for (int32_t bit = 7; bit >= 0; --bit) {
        int64_t page = int64_t{g} * pages_per_pfs_ + i * 8 + bit;
        // Map pages are passed over, so a file with nothing else in use yields -1. Those left
        // behind the last used page are written afresh by AppendPage when the file grows into
        // their group again.
        if ((bits[i] >> bit & 1) != 0 && page < page_count_ &&
            !IsMapPage(static_cast<int32_t>(page))) {
          return static_cast<int32_t>(page);
        }
      }
    }
  }
  return -1;
}

void TRZDatabaseFreeSpaceManager::Shrink() {
  int32_t spare = page_count_ - last_used_page_ - 1;
  int32_t increment = GrowthIncrement();
  if (spare < increment) return;
  // Only whole increments are cut: with 200 pages, the last used one 154 and an increment of 20,
  // 45 are spare, 40 go and 5 remain for the next allocations.
  manager_.CutPages(spare / increment * increment);
  page_count_ = manager_.GetDatabaseHeader().PageCount();
}

}  // namespace rz
