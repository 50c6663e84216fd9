/*
 * Keeps a B-tree that maps page numbers to 16-bit amounts, so that a page with room can be found
 * and its amount raised or lowered as items come and go. Positions are passed around as key paths:
 * a search or an edge move fills one, a step moves it, and reads and writes go through EntryAt,
 * which checks it against the leaf. The root page number is the shared state; CreateStorage or
 * LoadRoot must set it before the tree is used. The record-page tree on top adds up the amounts to
 * turn record numbers into page and index, and back.
 */
#include "engine/storage/disk_table/page_index.h"

#include <algorithm>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "engine/storage/disk_table/byte_fields.h"

namespace rz {
namespace {

using disk_table::LoadLE16;
using disk_table::StoreLE16;

// Tree key of a page: its number in little-endian order, so page 258 is stored as 02 01 00 00.
struct PageKey {
  explicit PageKey(int32_t page_no) { StoreLE32(bytes, static_cast<uint32_t>(page_no)); }
  uint8_t bytes[4];
};

// Value of a leaf entry, two little-endian bytes that lie directly behind the key.
struct ValueBytes {
  explicit ValueBytes(uint16_t value) { StoreLE16(bytes, value); }
  uint8_t bytes[2];
};

}  // namespace

// Each caller passes its own error code, so a missing root is reported as a failure of that
// operation.
void TRZBTreePageIndex::LoadRootPage(TRZBTreePage& root, int32_t session_id, int32_t code) {
  if (root_ == -1) throw ERZException(code, "Index error: invalid page number");
  root.Load(session_id, root_);
}

// A tree without storage is saved too: root -1 becomes FF FF FF FF, and LoadRoot turns that back
// into -1.
void TRZBTreePageIndex::SaveRoot(plat::TStream& stream) const {
  uint8_t bytes[4];
  StoreLE32(bytes, static_cast<uint32_t>(root_));
  WriteStreamChecked(bytes, 4, stream, 20164);
}

void TRZBTreePageIndex::LoadRoot(plat::TStream& stream) {
  uint8_t bytes[4];
  ReadStreamChecked(bytes, 4, stream, 20164);
  root_ = static_cast<int32_t>(LoadLE32(bytes));
}

// The root number is overwritten without freeing an earlier tree, so DropStorage has to come first
// if there is one.
void TRZBTreePageIndex::CreateStorage(int32_t session_id) {
  TRZBTreePage root(store_, key_ref_);
  root.AddNew(session_id);
  root.InitEmptyRoot();
  root.SetDirty(true);
  root_ = root.GetPageNumber();
}

// Without a root there is nothing to free, so a second call does nothing.
void TRZBTreePageIndex::DropStorage(int32_t session_id) {
  if (root_ == -1) return;
  TRZBTreePage root(store_, key_ref_);
  root.Load(session_id, root_);
  root.Controller().FreeSubtree(session_id, false, 0);
  root_ = -1;
}

// Unlike DropStorage this keeps the root page and sets it up again as empty, so a root number
// saved earlier stays valid.
void TRZBTreePageIndex::EmptyStorage(int32_t session_id) {
  TRZBTreePage root(store_, key_ref_);
  LoadRootPage(root, session_id, 20120);
  root.Controller().FreeSubtree(session_id, true, 0);
  root.InitEmptyRoot();
  root.SetDirty(true);
}

bool TRZBTreePageIndex::GoFirst(int32_t session_id, TRZKeyPath& path) {
  TRZBTreePage root(store_, key_ref_);
  LoadRootPage(root, session_id, 20115);
  path.Clear();
  return root.Controller().GoFirst(session_id, path);
}

bool TRZBTreePageIndex::GoLast(int32_t session_id, TRZKeyPath& path) {
  TRZBTreePage root(store_, key_ref_);
  LoadRootPage(root, session_id, 20116);
  path.Clear();
  return root.Controller().GoLast(session_id, path);
}

// Moves the path itself to the neighbouring entry. The two directions differ in the error codes
// they hand on, 20099 and 20100 forward, 20101 and 20102 backward.
bool TRZBTreePageIndex::Step(int32_t session_id, TRZKeyPath& path, bool forward) {
  return StepKeyPath(store_, key_ref_, session_id, path, forward, forward ? 20099 : 20101,
                     forward ? 20100 : 20102);
}

bool TRZBTreePageIndex::Next(int32_t session_id, TRZKeyPath& path) {
  return Step(session_id, path, true);
}

bool TRZBTreePageIndex::Prior(int32_t session_id, TRZKeyPath& path) {
  return Step(session_id, path, false);
}

bool TRZBTreePageIndex::FindPage(int32_t session_id, int32_t page_no, TRZKeyPath& path) {
  TRZBTreePage root(store_, key_ref_);
  LoadRootPage(root, session_id, 20117);
  path.Clear();
  return root.Controller().FindByCondition(session_id, true, path, TRZScanConditionCode::kEqual,
                                           PageKey(page_no).bytes);
}

// A path may be older than the last change of the tree, so the page must still be a leaf and the
// index within its count. The pointer returned leads into the page held by leaf and is good only
// while leaf keeps it loaded, which is why callers own that object.
uint8_t* TRZBTreePageIndex::EntryAt(TRZBTreePage& leaf, int32_t session_id, const TRZKeyPath& path,
                                    int32_t code) {
  if (path.Count() == 0) throw ERZException(code, "Index error: invalid position");
  leaf.Load(session_id, path.Last().page_no);
  const int32_t index = path.Last().entry_index;
  if (!leaf.IsLeaf() || index < 0 || index >= leaf.Count()) {
    throw ERZException(code, "Index error: invalid position");
  }
  return leaf.EntryAt(index);
}

uint16_t TRZBTreePageIndex::GetValue(int32_t session_id, const TRZKeyPath& path) {
  TRZBTreePage leaf(store_, key_ref_);
  return LoadLE16(EntryAt(leaf, session_id, path, 20107) + key_ref_.KeySize());
}

void TRZBTreePageIndex::SetValue(int32_t session_id, const TRZKeyPath& path, uint16_t value) {
  TRZBTreePage leaf(store_, key_ref_);
  StoreLE16(EntryAt(leaf, session_id, path, 20108) + key_ref_.KeySize(), value);
  // Without the mark the changed bytes would not count as a change of the page.
  leaf.SetDirty(true);
}

// Adds the first count entries of the path's leaf, whichever entry the path stands on: with
// amounts 5, 3, 4 and count 2 the sum is 8. A count of 0 gives 0 without loading the page.
int64_t TRZBTreePageIndex::LeafSum(int32_t session_id, const TRZKeyPath& path, int32_t count) {
  if (count <= 0) return 0;
  TRZBTreePage leaf(store_, key_ref_);
  // Called for the load and the check of the path; the entry itself is not needed.
  EntryAt(leaf, session_id, path, 20107);
  if (count > leaf.Count()) throw ERZException(20107, "Index error: invalid position");
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += LoadLE16(leaf.EntryAt(i) + key_ref_.KeySize());
  return sum;
}

int32_t TRZBTreePageIndex::GetPageAtPath(int32_t session_id, const TRZKeyPath& path) {
  TRZBTreePage leaf(store_, key_ref_);
  return static_cast<int32_t>(LoadLE32(EntryAt(leaf, session_id, path, 20103)));
}

// Looks at no more than checks entries, beginning with the one the path stands on. On success the
// path stands on the page found; on failure page_no is left as it was.
bool TRZBTreePageIndex::SearchLeaf(int32_t session_id, TRZKeyPath& path, int32_t checks,
                                   bool forward, int32_t amount, int32_t& page_no) {
  for (int32_t looked = 0; looked < checks;) {
    // Reached again only when a leaf has run out before the checks did. The path then still stands
    // on the last entry looked at, so one step leads into the neighbouring leaf.
    if (looked > 0 && !Step(session_id, path, forward)) return false;
    // The entries of one leaf are read from one load of it; only a step
    // into the next leaf goes through the path.
    TRZBTreePage leaf(store_, key_ref_);
    EntryAt(leaf, session_id, path, 20107);
    TRZKeyPath::Step& step = path.Last();
    for (;;) {
      const uint8_t* entry = leaf.EntryAt(step.entry_index);
      ++looked;
      if (HasRoom(LoadLE16(entry + key_ref_.KeySize()), amount)) {
        page_no = static_cast<int32_t>(LoadLE32(entry));
        return true;
      }
      if (looked >= checks) return false;
      const int32_t next = step.entry_index + (forward ? 1 : -1);
      // The index is tested before it is stored, so the path never points outside the leaf. The
      // smaller of the two counts is used in case the path and the page differ.
      if (next < 0 || next >= std::min(step.entry_count, leaf.Count())) break;
      step.entry_index = next;
    }
  }
  return false;
}

bool TRZBTreePageIndex::FindPageWithRoom(int32_t session_id, int32_t amount, int32_t& page_no,
                                         TRZKeyPath* found) {
  // Only the newest and the oldest pages are tried: the last leaf from its
  // end back to entry 1, then the first leaf from entry 0 on. Within one
  // leaf the two passes meet; inner leaves are left out on purpose, so a
  // search never walks the whole tree.
  TRZKeyPath own;
  // A caller that passes a path can hand it on to AddAmount as a hint and save the second search.
  // It is meaningful only when the result is true.
  TRZKeyPath& path = found != nullptr ? *found : own;
  if (!GoLast(session_id, path)) return false;
  // A last leaf of five entries gives 4 checks: entries 4, 3, 2, 1. The maximum keeps a leaf with
  // a single entry from being skipped with 0 checks.
  int32_t checks = std::max(path.Last().entry_count - 1, 1);
  if (SearchLeaf(session_id, path, checks, false, amount, page_no)) return true;
  if (!GoFirst(session_id, path)) return false;
  checks = std::max(path.Last().entry_count - 1, 1);
  return SearchLeaf(session_id, path, checks, true, amount, page_no);
}

// Adds to the page's entry, or inserts one if the page is not in the tree yet. The hint is used
// only if it stands on page_no; a hint that no longer points at a valid entry raises 20103 instead
// of starting a search.
void TRZBTreePageIndex::AddAmount(int32_t session_id, int32_t amount, int32_t page_no,
                                  const TRZKeyPath* at) {
  TRZKeyPath path;
  if (at != nullptr && at->Count() > 0 && root_ != -1 &&
      GetPageAtPath(session_id, *at) == page_no) {
    path.Assign(*at);
  } else {
    TRZBTreePage root(store_, key_ref_);
    LoadRootPage(root, session_id, 20118);
    const PageKey key(page_no);
    if (!root.Controller().FindByCondition(session_id, true, path, TRZScanConditionCode::kEqual,
                                           key.bytes)) {
      path.Clear();
      root.Controller().InsertEntry(session_id, key.bytes, path,
                                    ValueBytes(static_cast<uint16_t>(amount)).bytes);
      return;
    }
  }
  const uint16_t value = GetValue(session_id, path);
  // Tested before the write, so a refused amount leaves the entry unchanged.
  if (!HasRoom(value, amount)) {
    throw ERZException(20106, "Cannot add data item to page. Page is full");
  }
  SetValue(session_id, path, static_cast<uint16_t>(value + amount));
}

// The page must already be in the tree. With a stored 5, subtracting 2 leaves 3, subtracting 5
// removes the entry, and subtracting 6 raises 20028.
void TRZBTreePageIndex::SubtractAmount(int32_t session_id, int32_t amount, int32_t page_no) {
  if (root_ == -1) throw ERZException(20110, "Invalid page number");
  TRZKeyPath path;
  if (!FindPage(session_id, page_no, path)) throw ERZException(20111, "Invalid page number");
  const uint16_t value = GetValue(session_id, path);
  if (value == 0) throw ERZException(20112, "Index error: page is empty");
  // A value below the amount means the tree and the pages disagree; a
  // wrapped count would hand out a full page as empty.
  if (amount > value) {
    throw ERZException::CreateFmt(20028, "Index integrity violated. PageNo=%d EntryNo=%d",
                                  path.Last().page_no, path.Last().entry_index);
  }
  if (amount < value) {
    SetValue(session_id, path, static_cast<uint16_t>(value - amount));
    return;
  }
  // Nothing is left on the page, so its entry goes instead of staying with 0, a value this method
  // refuses.
  TRZBTreePage root(store_, key_ref_);
  root.Load(session_id, root_);
  path.Clear();
  root.Controller().DeleteEntry(session_id, PageKey(page_no).bytes, path, ValueBytes(value).bytes);
}

// An upper bound for any walk: an entry takes more than one byte, so a sound tree has fewer
// entries than the store has data bytes. The product is formed in 64 bits because it can exceed
// 32.
int64_t TRZBTreePageIndex::WalkLimit() const {
  return store_.GetPageCount() * int64_t{store_.DataSize()};
}

// Ends a walk that would run in circles if damaged pages led back to ones already passed.
void TRZBTreePageIndex::CheckWalk(int64_t& steps, int64_t limit, int32_t code) {
  if (++steps > limit) {
    throw ERZException(code, "Index error: invalid page number");
  }
}

// --- The record-page tree ---

bool TRZBTreeRecordPageIndex::EdgePage(int32_t session_id, bool first, int32_t& page_no) {
  TRZKeyPath path;
  // An empty tree gives false and leaves page_no untouched.
  if (!(first ? GoFirst(session_id, path) : GoLast(session_id, path))) return false;
  page_no = GetPageAtPath(session_id, path);
  return true;
}

bool TRZBTreeRecordPageIndex::FirstPage(int32_t session_id, int32_t& page_no) {
  return EdgePage(session_id, true, page_no);
}

bool TRZBTreeRecordPageIndex::LastPage(int32_t session_id, int32_t& page_no) {
  return EdgePage(session_id, false, page_no);
}

// After a successful step the path stands on the neighbour, so a scan that passes the same path
// and the new page number goes on without a search from the root.
bool TRZBTreeRecordPageIndex::StepPage(int32_t session_id, int32_t page_no, bool forward,
                                       TRZKeyPath& at, int32_t& neighbour) {
  // The count is tested first because reading the page of an empty path raises an error.
  if (at.Count() == 0 || GetPageAtPath(session_id, at) != page_no) {
    if (!FindPage(session_id, page_no, at)) {
      at.Clear();
      throw ERZException(forward ? 20104 : 20105, "Invalid page number");
    }
  }
  if (!(forward ? Next(session_id, at) : Prior(session_id, at))) return false;
  neighbour = GetPageAtPath(session_id, at);
  return true;
}

bool TRZBTreeRecordPageIndex::NextPage(int32_t session_id, int32_t page_no, int32_t& next) {
  TRZKeyPath path;
  return StepPage(session_id, page_no, true, path, next);
}

bool TRZBTreeRecordPageIndex::PriorPage(int32_t session_id, int32_t page_no, int32_t& prior) {
  TRZKeyPath path;
  return StepPage(session_id, page_no, false, path, prior);
}

// Record numbers start at 0. With pages holding 5, 3 and 4 records, record 6 passes the first page
// (5) and lies in the second, since 5 + 3 > 6, at index 1. A negative number, or one not below the
// total, raises 20113.
void TRZBTreeRecordPageIndex::PageOfRecNo(int32_t session_id, int64_t rec_no, int32_t& page_no,
                                          int32_t& index) {
  TRZKeyPath path;
  int64_t before = 0;
  int64_t steps = 0;
  const int64_t limit = WalkLimit();
  bool more = rec_no >= 0 && GoFirst(session_id, path);
  while (more) {
    CheckWalk(steps, limit, 20113);
    // A leaf that ends before the record is passed whole, from one load of
    // it, as RecNoOfPage adds up the leaves before a page.
    if (path.Last().entry_index == 0) {
      const int32_t count = path.Last().entry_count;
      const int64_t leaf = LeafSum(session_id, path, count);
      if (before + leaf <= rec_no) {
        before += leaf;
        // Set to the last entry so that Next leaves this leaf; from entry 0 it would go to entry 1
        // and count the leaf's records twice.
        path.Last().entry_index = count - 1;
        more = Next(session_id, path);
        continue;
      }
    }
    // The record lies in this leaf, so from here the entries are passed one at a time.
    const uint16_t value = GetValue(session_id, path);
    if (before + value > rec_no) {
      page_no = GetPageAtPath(session_id, path);
      index = static_cast<int32_t>(rec_no - before);
      return;
    }
    before += value;
    more = Next(session_id, path);
  }
  throw ERZException(20113, "Cannot set RecNo greater than RecordCount");
}

// The reverse of PageOfRecNo: with pages of 5, 3 and 4 records, index 1 on the third page is 5 + 3
// + 1 = 9. The index is added as given, without a check against the page's count.
int64_t TRZBTreeRecordPageIndex::RecNoOfPage(int32_t session_id, int32_t page_no, int32_t index) {
  TRZKeyPath path;
  if (!FindPage(session_id, page_no, path)) throw ERZException(20114, "Invalid page number");
  // A leaf's counts are added from one load of it, and only the step to
  // the leaf before goes through the tree: stepping back entry by entry
  // loaded two pages per record page, a quarter of showing an item's place
  // among 100 000.
  int64_t before = 0;
  int64_t steps = 0;
  const int64_t limit = WalkLimit();
  // Starts with the entries before the page's own, as its own records are covered by index.
  for (int32_t counted = path.Last().entry_index;;) {
    before += LeafSum(session_id, path, counted);
    // From entry 0 the step back lands on the last entry of the leaf before.
    path.Last().entry_index = 0;
    if (!Prior(session_id, path)) break;
    CheckWalk(steps, limit, 20114);
    // That leaf counts in full: standing on entry 7 means eight entries to add.
    counted = path.Last().entry_index + 1;
  }
  return before + index;
}

}  // namespace rz
