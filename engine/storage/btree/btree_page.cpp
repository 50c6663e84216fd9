/*
 * Implements a loaded B-tree page and the search, split and merge steps that leaf and node
 * controllers share. Header fields and entries are read straight from the page's data area, and
 * the position of an entry follows from the key size, the leaf flag and the extra header bytes, so
 * the header must be right before an entry is touched. Inserting may grow a page's buffer past the
 * page size; Split then divides it and passes a separator to the parent found through the key
 * path. TryMerge does the reverse and has the parent drop one. StepKeyPath moves a finished path
 * sideways along the page links.
 */
#include "engine/storage/btree/btree_page.h"

#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/memory_manager.h"
#include "engine/base/rz_exception.h"

namespace rz {
namespace {

// Works byte by byte, so neither alignment nor the host's byte order matters.
uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// --- The page ---

TRZBTreePage::TRZBTreePage(TRZPageManager& store, TRZBTreeKeyRef& key_ref)
    : store_(store), key_ref_(key_ref), leaf_(*this), node_(*this) {}

TRZBTreePage::~TRZBTreePage() { Release(); }

void TRZBTreePage::Load(int32_t session_id, int32_t page_no) {
  // Giving back the old page first lets one wrapper load several pages in turn, as StepKeyPath
  // does.
  Release();
  SetPage(store_.GetPage(session_id, page_no, kIndexPageType));
  // A stored page keeps its entries, in the tree's key size, inside its
  // data area; a header that says otherwise is damage, refused before any
  // entry is read.
  if (KeySize() != key_ref_.KeySize() || Overfull()) {
    // EntryNo carries the page's entry count here. The page stays attached, and the destructor
    // gives it back.
    throw ERZException::CreateFmt(20028, "Index integrity violated. PageNo=%d EntryNo=%d", page_no,
                                  Count());
  }
}

void TRZBTreePage::AddNew(int32_t session_id) {
  Release();
  SetPage(store_.AddPage(session_id, kIndexPageType));
  // Leaves the key size at 0 and the leaf flag off, so entry positions mean nothing until
  // CopyEntriesFrom or InitEmptyRoot fills the header.
  ClearHeader();
}

void TRZBTreePage::Release() {
  if (Page() == nullptr) return;
  store_.PutPage(Page());
  SetPage(nullptr);
}

// A link of -1 is stored as four 0xFF bytes and comes back as -1 through the cast.
int32_t TRZBTreePage::PrevPage() const { return static_cast<int32_t>(LoadLE32(GetData() + 2)); }
void TRZBTreePage::SetPrevPage(int32_t page_no) {
  StoreLE32(GetData() + 2, static_cast<uint32_t>(page_no));
}
int32_t TRZBTreePage::NextPage() const { return static_cast<int32_t>(LoadLE32(GetData() + 6)); }
void TRZBTreePage::SetNextPage(int32_t page_no) {
  StoreLE32(GetData() + 6, static_cast<uint32_t>(page_no));
}
uint16_t TRZBTreePage::KeySize() const { return LoadLE16(GetData() + 12); }
void TRZBTreePage::SetKeySize(uint16_t size) { StoreLE16(GetData() + 12, size); }
int32_t TRZBTreePage::Count() const { return LoadLE16(GetData() + 14); }
void TRZBTreePage::SetCount(int32_t count) {
  StoreLE16(GetData() + 14, static_cast<uint16_t>(count));
}
uint16_t TRZBTreePage::Extra() const { return LoadLE16(GetData() + 16); }

// Depends on the leaf flag: changing that flag moves the entries' computed positions, so copy
// entries out before changing it. A node with 8-byte keys has entries of 12 bytes, or 18 when
// extended.
int32_t TRZBTreePage::EntrySize() const {
  return KeySize() + (IsLeaf() ? key_ref_.ReferenceSize() : kNodeReferenceSize) +
         (Extended() ? 6 : 0);
}

int32_t TRZBTreePage::ChildAt(int32_t index) const {
  return static_cast<int32_t>(LoadLE32(RefAt(index)));
}

bool TRZBTreePage::HasRoomForOne() const {
  return (Count() + 1) * EntrySize() + HeaderBytes() <= GetDataSize();
}

// A page filled to its last byte is not overfull.
bool TRZBTreePage::Overfull() const {
  return Count() * EntrySize() + HeaderBytes() > GetDataSize();
}

bool TRZBTreePage::Underfull() const {
  return Count() * EntrySize() < (GetDataSize() - Extra() - kBTreePageHeaderSize) / 2;
}

// The comparison is strict, so a merge never fills a page exactly. With 12-byte entries, an
// 18-byte header and 498 data bytes, 39 entries may merge, while 40 would take all 498 and are
// refused.
bool TRZBTreePage::CanMergeInto(const TRZBTreePage& neighbour) const {
  return Count() == 0 ||
         (Count() + neighbour.Count()) * EntrySize() + HeaderBytes() < GetDataSize();
}

void TRZBTreePage::ClearHeader() {
  uint8_t* data = GetData();
  std::memset(data, 0, kBTreePageHeaderSize);
  // Zero would read as a page number, so both links need an explicit -1.
  SetPrevPage(-1);
  SetNextPage(-1);
}

void TRZBTreePage::InitEmptyRoot() {
  ClearHeader();
  SetRoot(true);
  SetLeaf(true);
  GetData()[10] = 1;
  // Load refuses a page whose key size differs from the key reference's.
  SetKeySize(static_cast<uint16_t>(key_ref_.KeySize()));
}

// Leaves the buffer alone when the entries fit the normal page size or an owned buffer is already
// large enough. Take entry pointers after this call, not before, as growing may replace the
// buffer.
void TRZBTreePage::EnsureCapacity(int32_t count) {
  const int32_t needed = store_.HeaderSize() + HeaderBytes() + count * EntrySize();
  if (needed <= PageSize()) return;
  TRZPage* page = Page();
  if (page->OwnsBuffer() && EngineMemoryManager().GetMemSize(page->GetBuffer()) >= needed) return;
  SetBufferSize(needed);
}

void TRZBTreePage::CopyEntriesFrom(const TRZBTreePage& other, int32_t first, int32_t n) {
  // The header comes first because EnsureCapacity and EntryAt compute from it. It also brings the
  // root flag and both links of the other page, which the caller must then correct.
  std::memcpy(GetData(), other.GetData(), other.HeaderBytes());
  EnsureCapacity(n);
  std::memcpy(EntryAt(0), other.EntryAt(first), static_cast<size_t>(n) * EntrySize());
  SetCount(n);
}

// Both pages must have the same entry size, and the caller sets the links and the dirty flag.
void TRZBTreePage::AppendEntriesFrom(const TRZBTreePage& other, int32_t first, int32_t n) {
  const int32_t count = Count();
  EnsureCapacity(count + n);
  std::memcpy(EntryAt(count), other.EntryAt(first), static_cast<size_t>(n) * EntrySize());
  SetCount(count + n);
}

void TRZBTreePage::PrependEntriesFrom(const TRZBTreePage& other, int32_t first, int32_t n) {
  const int32_t count = Count();
  EnsureCapacity(count + n);
  // The ranges can overlap, hence memmove: putting 2 entries before 3 shifts entries 0..2 to 2..4.
  std::memmove(EntryAt(n), EntryAt(0), static_cast<size_t>(count) * EntrySize());
  std::memcpy(EntryAt(0), other.EntryAt(first), static_cast<size_t>(n) * EntrySize());
  SetCount(count + n);
}

// --- What both controllers share ---

TRZSearchResult TRZBTreePageController::Search(bool resolve, int32_t session_id, TRZSearchMode mode,
                                               int32_t lowest, const uint8_t* address,
                                               const uint8_t* key) {
  const int32_t count = page_.Count();
  if (count == 0) return {0, TRZSearchStatus::kEmptyPage};
  TRZBTreeKeyRef& key_ref = page_.KeyRef();
  const bool leaf = page_.IsLeaf();
  // In a node the bytes after the key are a child page number, not a reference, so none is passed.
  auto compare_key = [&](int32_t i) {
    return key_ref.CompareKeys(key, page_.KeyAt(i), leaf ? page_.RefAt(i) : nullptr, nullptr,
                               session_id, resolve);
  };
  int32_t lo = lowest, hi = count - 1;
  // Entries from lowest up to lo - 1 sort before the key and those after hi sort behind it, so lo
  // ends as the insertion point, which is count when the key is beyond the last entry.
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    int32_t r = compare_key(mid);
    if (r == 0 && address != nullptr) {
      r = CompareEntryAddress(resolve, session_id, mid, address, key);
    }
    if (r < 0) {
      hi = mid - 1;
    } else if (r > 0) {
      lo = mid + 1;
    } else {
      // The walk to the first or last tie compares keys alone, even when an address was given, so
      // the result may be an entry with another reference. For keys 10, 20, 20, 20, 30 and key 20
      // the search hits 2; kFirst gives 1 and kLast gives 3.
      int32_t index = mid;
      if (mode == TRZSearchMode::kFirst) {
        while (index - 1 >= lowest && compare_key(index - 1) == 0) --index;
      } else if (mode == TRZSearchMode::kLast) {
        while (index + 1 <= count - 1 && compare_key(index + 1) == 0) ++index;
      }
      return {index, TRZSearchStatus::kFound};
    }
  }
  return {lo, TRZSearchStatus::kNotFound};
}

// The index may run from 0 to count, the latter appending. The caller has to check Overfull
// afterwards and mark the page dirty.
void TRZBTreePageController::InsertAt(int32_t index, const uint8_t* key, const uint8_t* reference) {
  const int32_t count = page_.Count();
  page_.EnsureCapacity(count + 1);
  const int32_t entry_size = page_.EntrySize();
  const int32_t key_size = page_.KeySize();
  uint8_t* entry = page_.EntryAt(index);
  std::memmove(entry + entry_size, entry, static_cast<size_t>(count - index) * entry_size);
  // Clears the extended bytes too, and leaves a zero key when none is given.
  std::memset(entry, 0, entry_size);
  if (key != nullptr) std::memcpy(entry, key, key_size);
  const int32_t reference_size =
      page_.IsLeaf() ? page_.KeyRef().ReferenceSize() : kNodeReferenceSize;
  std::memcpy(entry + key_size, reference, reference_size);
  page_.SetCount(count + 1);
}

void TRZBTreePageController::DeleteAt(int32_t index) {
  const int32_t count = page_.Count();
  if (count == 0) throw ERZException(20025, "Index error: page is empty");
  const int32_t entry_size = page_.EntrySize();
  uint8_t* entry = page_.EntryAt(index);
  std::memmove(entry, entry + entry_size, static_cast<size_t>(count - index - 1) * entry_size);
  page_.SetCount(count - 1);
}

int32_t TRZBTreePageController::FindEntryIndex(int32_t session_id, const uint8_t* key,
                                               const uint8_t* reference) {
  const int32_t count = page_.Count();
  TRZBTreeKeyRef& key_ref = page_.KeyRef();
  const int32_t reference_size = key_ref.ReferenceSize();
  auto is_reference = [&](int32_t i) {
    return TRZBTreeKeyRef::CompareRefs(page_.RefAt(i), reference, reference_size) == 0;
  };
  if (key == nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      if (is_reference(i)) return i;
    }
    return -1;
  }
  TRZSearchResult found = Search(true, session_id, TRZSearchMode::kFirst, 0, reference, key);
  if (!found.Found()) return -1;
  // Search went back to the first equal key, so the run is scanned forward for the reference and
  // left once the next key differs. The scan stays within this page.
  for (int32_t i = found.index; i < count; ++i) {
    if (is_reference(i)) return i;
    if (i + 1 < count &&
        key_ref.CompareKeys(key, page_.KeyAt(i + 1), nullptr, nullptr, kNoSessionId, false) != 0) {
      return -1;
    }
  }
  return -1;
}

// The lower half of the entries goes left: 41 entries become 20 and 21. The first key of the right
// part becomes its separator.
void TRZBTreePageController::Split(int32_t session_id, TRZKeyPath& path) {
  TRZPageManager& store = page_.Store();
  TRZBTreeKeyRef& key_ref = page_.KeyRef();
  const int32_t count = page_.Count();
  const int32_t half = count / 2;
  if (page_.IsRoot()) {
    TRZBTreePage left(store, key_ref), right(store, key_ref);
    left.AddNew(session_id);
    right.AddNew(session_id);
    left.CopyEntriesFrom(page_, 0, half);
    right.CopyEntriesFrom(page_, half, count - half);
    // The copied header still carries the root flag. Its links are the root's own, so just the two
    // facing links need setting.
    left.SetRoot(false);
    right.SetRoot(false);
    left.SetNextPage(right.GetPageNumber());
    right.SetPrevPage(left.GetPageNumber());
    left.SetDirty(true);
    right.SetDirty(true);
    // Comes after both copies, since the flag changes the entry size. With the count at 0, the two
    // calls below append, the left child with a zero key that is never compared.
    page_.SetLeaf(false);
    page_.SetCount(0);
    page_.FitBuffer();
    page_.Node().InsertSeparator(session_id, nullptr, path, left.GetPageNumber());
    page_.Node().InsertSeparator(session_id, right.KeyAt(0), path, right.GetPageNumber());
    page_.SetDirty(true);
    return;
  }
  TRZBTreePage right(store, key_ref);
  right.AddNew(session_id);
  right.CopyEntriesFrom(page_, half, count - half);
  right.SetNextPage(page_.NextPage());
  right.SetPrevPage(page_.GetPageNumber());
  right.SetDirty(true);
  // The old right neighbour may belong to another parent, but its back link must still name the
  // new page.
  if (page_.NextPage() != -1) {
    TRZBTreePage after(store, key_ref);
    after.Load(session_id, page_.NextPage());
    after.SetPrevPage(right.GetPageNumber());
    after.SetDirty(true);
  }
  page_.SetNextPage(right.GetPageNumber());
  page_.SetCount(half);
  page_.FitBuffer();
  page_.SetDirty(true);
  // InsertSeparator expects the path at the parent's level and may split that page as well. The
  // level is put back afterwards for the caller.
  path.LevelUp();
  TRZBTreePage parent(store, key_ref);
  parent.Load(session_id, path.PageAtLevel());
  parent.Node().InsertSeparator(session_id, right.KeyAt(0), path, right.GetPageNumber());
  path.LevelDown();
}

// Tries the left neighbour, then the right, and does nothing if neither has room, so an underfull
// page can remain. Neighbours come from the page links and may have another parent.
bool TRZBTreePageController::TryMerge(int32_t session_id, TRZKeyPath& path) {
  if (page_.IsRoot()) return false;
  TRZPageManager& store = page_.Store();
  TRZBTreeKeyRef& key_ref = page_.KeyRef();
  const int32_t prev = page_.PrevPage(), next = page_.NextPage();
  for (const int32_t neighbour_no : {prev, next}) {
    if (neighbour_no == -1) continue;
    TRZBTreePage neighbour(store, key_ref);
    neighbour.Load(session_id, neighbour_no);
    if (!page_.CanMergeInto(neighbour)) continue;
    const bool into_left = neighbour_no == prev;
    // The page on the far side of this one takes the neighbour as its link.
    const int32_t far = into_left ? next : prev;
    if (far != -1) {
      TRZBTreePage far_page(store, key_ref);
      far_page.Load(session_id, far);
      if (into_left) {
        far_page.SetPrevPage(prev);
      } else {
        far_page.SetNextPage(next);
      }
      far_page.SetDirty(true);
    }
    path.LevelUp();
    TRZBTreePage parent(store, key_ref);
    parent.Load(session_id, path.PageAtLevel());
    const int32_t count = page_.Count();
    if (into_left) {
      // Entry 0's key in a node is not a real separator, but it becomes one once it stands behind
      // the neighbour's entries, so the subtree's first key is filled in. An empty page has no
      // such key and is skipped.
      if (!page_.IsLeaf() && count > 0) GetFirstKey(session_id, page_.KeyAt(0));
      neighbour.AppendEntriesFrom(page_, 0, count);
      neighbour.SetNextPage(next);
    } else {
      // Here the neighbour's own entry 0 moves inward and needs its real key for the same reason.
      if (!neighbour.IsLeaf()) neighbour.Controller().GetFirstKey(session_id, neighbour.KeyAt(0));
      neighbour.PrependEntriesFrom(page_, 0, count);
      neighbour.SetPrevPage(prev);
    }
    neighbour.SetDirty(true);
    // DeleteSeparator may collapse the root, which loads this neighbour as the lone child and
    // removes its page, so it is given back first.
    neighbour.Release();
    parent.Node().DeleteSeparator(session_id, path, into_left);
    // Removal waits until now because DeleteSeparator may still read the first key of this page.
    store.RemovePage(session_id, page_.GetPageNumber());
    return true;
  }
  return false;
}

// Looks upward for the deepest level that can move, shifts that step by one and resets the levels
// below it. Going forward with steps 1 of 3 and 4 of 5, counted from 0, the upper step becomes 2
// and the leaf step entry 0 of the next leaf.
bool StepKeyPath(TRZPageManager& store, TRZBTreeKeyRef& key_ref, int32_t session_id,
                 TRZKeyPath& path, bool forward, int32_t empty_code, int32_t link_code) {
  if (path.Count() == 0) throw ERZException(empty_code, "Index error: invalid position");
  int32_t level = path.Count() - 1;
  for (; level >= 0; --level) {
    const TRZKeyPath::Step& step = path.At(level);
    if (forward ? step.entry_index < step.entry_count - 1 : step.entry_index >= 1) break;
  }
  if (level < 0) return false;
  path.At(level).entry_index += forward ? 1 : -1;
  for (int32_t deeper = level + 1; deeper < path.Count(); ++deeper) {
    TRZKeyPath::Step& step = path.At(deeper);
    TRZBTreePage page(store, key_ref);
    page.Load(session_id, step.page_no);
    const int32_t link = forward ? page.NextPage() : page.PrevPage();
    // A higher level still has an entry in this direction, so a page without a link contradicts
    // the tree.
    if (link == -1) throw ERZException(link_code, "Index error: invalid page number");
    page.Load(session_id, link);
    step = {link, forward ? 0 : page.Count() - 1, page.Count()};
  }
  return true;
}

}  // namespace rz
