/*
 * Carries out entry operations on the inner pages of a B-tree by choosing a child and handing the
 * work to that child's controller, so a call recurses until it reaches a leaf. Descents that take
 * a key path push this page's number, the chosen entry and the entry count before loading the
 * child. Splits and merges come back the other way: the child's controller raises the path's
 * level, loads its parent through the path and calls InsertSeparator or DeleteSeparator, which may
 * split or merge that node in turn. Entry 0's key carries no meaning, so searches here start at
 * entry 1.
 */
#include <algorithm>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "engine/storage/btree/btree_page.h"

namespace rz {
namespace {

using Code = TRZScanConditionCode;

[[noreturn]] void RaiseIntegrity(int32_t code, plat::CheckedFormat<int32_t, int32_t> text,
                                 int32_t page_no, int32_t entry_no) {
  throw ERZException::CreateFmt(code, text.Text(), {page_no, entry_no});
}

// Several checks share this text, so the error code alone tells them apart: 20029, 20030, 20031
// and 20194.
constexpr char kViolated[] = "Index integrity violated. PageNo=%d EntryNo=%d";
constexpr char kBadLink[] = "Index integrity violated. Invlaid leaf link. PageNo=%d EntryNo=%d";

}  // namespace

void TRZBTreeNodeController::LoadChildFor(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                                          const uint8_t* address, TRZBTreePage& child) {
  if (page_.Count() == 0) throw ERZException(20025, "Index error: page is empty");
  TRZSearchResult r = Search(false, session_id, TRZSearchMode::kAny, 1, address, key);
  // Without a match the search gives the insertion point, and the child lies one before it. With
  // separators 10, 20, 30 at entries 1 to 3, key 25 gives 3 and leads to child 2, while key 5
  // gives 1 and leads to child 0.
  const int32_t child_index = r.Found() ? r.index : r.index - 1;
  // The count is the one before any change further down; DeleteSeparator and StepKeyPath later use
  // it to tell whether another entry follows.
  path.Push(page_.GetPageNumber(), child_index, page_.Count());
  child.Load(session_id, page_.ChildAt(child_index));
}

// Node entries hold a child page where a leaf has its reference, and their keys may be older than
// the subtree's present first entry. The tie is therefore settled against the first entry read
// from the leaf: by key, then by reference. Each call walks down to a leaf, so a search among many
// equal separators loads many pages.
int32_t TRZBTreeNodeController::CompareEntryAddress(bool /*resolve*/, int32_t session_id,
                                                    int32_t index, const uint8_t* address,
                                                    const uint8_t* key) {
  TRZBTreeKeyRef& key_ref = page_.KeyRef();
  EngineBlock first_key = NewKeyBuffer(page_.KeySize());
  EngineBlock first_reference = NewKeyBuffer(key_ref.ReferenceSize());
  {
    // The inner scope gives the child back before the comparison, which needs just the two copies.
    TRZBTreePage child(page_.Store(), key_ref);
    child.Load(session_id, page_.ChildAt(index));
    child.Controller().GetFirstEntry(session_id, first_key.get(), first_reference.get());
  }
  int32_t r =
      key_ref.CompareKeys(key, first_key.get(), first_reference.get(), nullptr, session_id, true);
  if (r == 0)
    r = TRZBTreeKeyRef::CompareRefs(address, first_reference.get(), key_ref.ReferenceSize());
  return r;
}

// Nothing is written to this page here. If the child splits, Split loads the parent through the
// path and adds the separator there, while this frame still holds its own page.
void TRZBTreeNodeController::InsertEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                                         const uint8_t* reference) {
  TRZBTreePage child(page_.Store(), page_.KeyRef());
  LoadChildFor(session_id, key, path, reference, child);
  child.Controller().InsertEntry(session_id, key, path, reference);
}

bool TRZBTreeNodeController::DeleteEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                                         const uint8_t* reference) {
  TRZBTreePage child(page_.Store(), page_.KeyRef());
  LoadChildFor(session_id, key, path, reference, child);
  return child.Controller().DeleteEntry(session_id, key, path, reference);
}

bool TRZBTreeNodeController::FindEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                                       const uint8_t* reference) {
  TRZBTreePage child(page_.Store(), page_.KeyRef());
  LoadChildFor(session_id, key, path, reference, child);
  return child.Controller().FindEntry(session_id, key, path, reference);
}

// Children go first, since their page numbers are read from this page. They are called with
// keep_root false, so the flag matters for the top call alone, and a kept root page is left as it
// stands, entries included.
void TRZBTreeNodeController::FreeSubtree(int32_t session_id, bool keep_root, int32_t depth) {
  if (page_.GetPageNumber() == -1) return;
  if (depth >= kMaxKeyPathDepth) {
    RaiseIntegrity(20032, "Index integrity violated. Circular links. PageNo=%d EntryNo=%d",
                   page_.GetPageNumber(), 0);
  }
  for (int32_t i = 0; i < page_.Count(); ++i) {
    TRZBTreePage child(page_.Store(), page_.KeyRef());
    child.Load(session_id, page_.ChildAt(i));
    child.Controller().FreeSubtree(session_id, false, depth + 1);
  }
  if (page_.IsRoot() && keep_root) return;
  page_.Store().RemovePage(session_id, page_.GetPageNumber());
}

// Runs in two passes. The first checks links and recurses, so the second, which walks to the edge
// leaves of each child, runs over subtrees that have already passed.
void TRZBTreeNodeController::CheckIntegrity(int32_t session_id, TRZKeyPath& path) {
  const int32_t page_no = page_.GetPageNumber();
  const int32_t count = page_.Count();
  // The path holds just the ancestors at this point, because each child's step is popped after its
  // visit; finding this page among them means a cycle.
  if (path.ContainsPage(page_no)) {
    RaiseIntegrity(20032, "Index integrity violated. Circular links. PageNo=%d EntryNo=%d", page_no,
                   0);
  }
  for (int32_t i = 0; i < count; ++i) {
    path.Push(page_no, i, count);
    TRZBTreePage child(page_.Store(), page_.KeyRef());
    child.Load(session_id, page_.ChildAt(i));
    // Links are compared between children of this node; the outer links of the first and last
    // child cross to other parents and are not checked here.
    if (i > 0 && child.PrevPage() != page_.ChildAt(i - 1))
      RaiseIntegrity(20033, kBadLink, page_no, i);
    if (i < count - 1 && child.NextPage() != page_.ChildAt(i + 1)) {
      RaiseIntegrity(20034, kBadLink, page_no, i);
    }
    child.Controller().CheckIntegrity(session_id, path);
    child.Release();
    path.Pop();
  }
  // Every separator lies between the last key of the child before it and
  // the first key of its own child.
  TRZBTreeKeyRef& key_ref = page_.KeyRef();
  const int32_t reference_size = key_ref.ReferenceSize();
  EngineBlock last_key = NewKeyBuffer(page_.KeySize()), first_key = NewKeyBuffer(page_.KeySize());
  EngineBlock last_ref = NewKeyBuffer(reference_size), first_ref = NewKeyBuffer(reference_size);
  auto compare = [&](const uint8_t* a, const uint8_t* b) {
    return key_ref.CompareKeys(a, b, nullptr, nullptr, kNoSessionId, false);
  };
  for (int32_t i = 1; i < count; ++i) {
    const uint8_t* separator = page_.KeyAt(i);
    if (i + 1 < count && compare(separator, page_.KeyAt(i + 1)) > 0) {
      RaiseIntegrity(20029, kViolated, page_no, i);
    }
    TRZBTreePage left(page_.Store(), key_ref), right(page_.Store(), key_ref);
    left.Load(session_id, page_.ChildAt(i - 1));
    left.Controller().GetLastEntry(session_id, last_key.get(), last_ref.get());
    right.Load(session_id, page_.ChildAt(i));
    right.Controller().GetFirstEntry(session_id, first_key.get(), first_ref.get());
    // Equality passes both tests, because a run of equal keys may cross from one child to the
    // next: a left child ending in 20, separator 20 and a right child starting with 20 are in
    // order.
    if (compare(last_key.get(), separator) > 0) RaiseIntegrity(20030, kViolated, page_no, i);
    if (compare(first_key.get(), separator) < 0) RaiseIntegrity(20031, kViolated, page_no, i);
    // Where a run of equal keys crosses the boundary, the references must rise strictly. Cut
    // prefixes are exempt, since two of them can tie while the full values differ.
    if (!key_ref.HasPrefixColumns() && compare(last_key.get(), first_key.get()) == 0 &&
        TRZBTreeKeyRef::CompareRefs(last_ref.get(), first_ref.get(), reference_size) >= 0) {
      RaiseIntegrity(20194, kViolated, page_no, i);
    }
  }
}

bool TRZBTreeNodeController::GoFirst(int32_t session_id, TRZKeyPath& path) {
  if (page_.Count() == 0) return false;
  path.Push(page_.GetPageNumber(), 0, page_.Count());
  TRZBTreePage child(page_.Store(), page_.KeyRef());
  child.Load(session_id, page_.ChildAt(0));
  return child.Controller().GoFirst(session_id, path);
}

bool TRZBTreeNodeController::GoLast(int32_t session_id, TRZKeyPath& path) {
  const int32_t count = page_.Count();
  if (count == 0) return false;
  path.Push(page_.GetPageNumber(), count - 1, count);
  TRZBTreePage child(page_.Store(), page_.KeyRef());
  child.Load(session_id, page_.ChildAt(count - 1));
  return child.Controller().GoLast(session_id, path);
}

// Narrows the children to a range lo..hi that can hold a match, then tries them in the wanted
// direction. The examples below use separators 10, 20, 20, 30 at entries 1 to 4 and key 20, where
// kFirst gives 2 and kLast gives 3.
bool TRZBTreeNodeController::FindByCondition(int32_t session_id, bool first, TRZKeyPath& path,
                                             Code code, const uint8_t* key) {
  const int32_t count = page_.Count();
  if (count == 0) return false;
  auto search = [&](TRZSearchMode mode) {
    return Search(false, kNoSessionId, mode, 1, nullptr, key);
  };
  // Gives the matching entry itself, or the child whose range covers the key when no separator
  // equals it.
  auto before_or_at = [](TRZSearchResult r) { return r.index - (r.Found() ? 0 : 1); };
  int32_t lo = 0, hi = count - 1;
  switch (code) {
    case Code::kNone:
      break;
    case Code::kEqual: {
      TRZSearchResult r = search(TRZSearchMode::kFirst);
      if (r.Found()) {
        // Children 1 to 3 are tried: equal entries may already stand at the end of the child
        // before the first tie.
        lo = std::max(r.index - 1, 0);
        hi = search(TRZSearchMode::kLast).index;
      } else {
        lo = hi = r.index - 1;
      }
      break;
    }
    case Code::kLess:
      // Child 2 starts at 20 or above, so the last child that can hold a lesser key is 1.
      hi = search(TRZSearchMode::kFirst).index - 1;
      break;
    case Code::kGreater:
      // Children before the last tie end at 20 or below, so the search for greater keys starts at
      // child 3.
      lo = before_or_at(search(TRZSearchMode::kLast));
      break;
    case Code::kLessOrEqual:
      hi = before_or_at(search(TRZSearchMode::kLast));
      break;
    case Code::kGreaterOrEqual:
      // Starts at child 1, whose last entries may equal the key.
      lo = search(TRZSearchMode::kFirst).index - 1;
      break;
  }
  // Separators of cut prefixes that tie with the key say nothing of the
  // full values below them: every child from the first tie on may hold
  // greater values, every child up to the last tie lesser ones.
  if (page_.KeyRef().HasPrefixColumns()) {
    if (code == Code::kGreater) lo = search(TRZSearchMode::kFirst).index - 1;
    if (code == Code::kLess) hi = before_or_at(search(TRZSearchMode::kLast));
  }
  lo = std::max(lo, 0);
  hi = std::min(hi, count - 1);
  // A child at the edge of the range may turn out to hold no match, so the next one is tried. The
  // step is popped after a miss and kept on success, leaving the full path to the entry.
  for (int32_t n = 0; n <= hi - lo; ++n) {
    const int32_t i = first ? lo + n : hi - n;
    path.Push(page_.GetPageNumber(), i, count);
    TRZBTreePage child(page_.Store(), page_.KeyRef());
    child.Load(session_id, page_.ChildAt(i));
    if (child.Controller().FindByCondition(session_id, first, path, code, key)) return true;
    path.Pop();
  }
  return false;
}

// Goes down in a loop, holding one child at a time besides this page. It has no path to detect a
// cycle with, so it counts levels. An empty page on the way raises 20025, and callers that may
// meet one test the count first.
void TRZBTreeNodeController::EdgeEntry(int32_t session_id, bool first, uint8_t* key,
                                       uint8_t* reference) {
  if (page_.Count() == 0) throw ERZException(20025, "Index error: page is empty");
  int32_t page_no = page_.ChildAt(first ? 0 : page_.Count() - 1);
  for (int32_t depth = 1;; ++depth) {
    if (depth >= kMaxKeyPathDepth) {
      RaiseIntegrity(20032, "Index integrity violated. Circular links. PageNo=%d EntryNo=%d",
                     page_no, 0);
    }
    TRZBTreePage child(page_.Store(), page_.KeyRef());
    child.Load(session_id, page_no);
    if (child.IsLeaf()) {
      if (first) {
        child.Controller().GetFirstEntry(session_id, key, reference);
      } else {
        child.Controller().GetLastEntry(session_id, key, reference);
      }
      return;
    }
    if (child.Count() == 0) throw ERZException(20025, "Index error: page is empty");
    page_no = child.ChildAt(first ? 0 : child.Count() - 1);
  }
}

void TRZBTreeNodeController::GetFirstKey(int32_t session_id, uint8_t* key) {
  EdgeEntry(session_id, true, key, nullptr);
}

void TRZBTreeNodeController::GetLastKey(int32_t session_id, uint8_t* key) {
  EdgeEntry(session_id, false, key, nullptr);
}

void TRZBTreeNodeController::GetFirstEntry(int32_t session_id, uint8_t* key, uint8_t* reference) {
  EdgeEntry(session_id, true, key, reference);
}

void TRZBTreeNodeController::GetLastEntry(int32_t session_id, uint8_t* key, uint8_t* reference) {
  EdgeEntry(session_id, false, key, reference);
}

// The key must not point into this page's buffer, which InsertAt may grow; Split passes a key from
// the new right page, which it keeps loaded.
void TRZBTreeNodeController::InsertSeparator(int32_t session_id, const uint8_t* key,
                                             TRZKeyPath& path, int32_t child) {
  if (page_.IsLeaf()) throw ERZException(20020, "Internal index error");
  const int32_t count = page_.Count();
  // The new child follows the one that split: if entry 2 of 4 split, it goes in at 3. A root that
  // was just split has 0 and then 1 entries and no usable step, so its two children are appended.
  const int32_t position = count > 1 ? path.StepAtLevel().entry_index + 1 : count;
  uint8_t reference[kNodeReferenceSize];
  StoreLE32(reference, static_cast<uint32_t>(child));
  InsertAt(position, key, reference);
  // The entry is already in the enlarged buffer; Split divides it and may climb further up the
  // path.
  if (page_.Overfull()) {
    Split(session_id, path);
  } else {
    page_.SetDirty(true);
  }
}

void TRZBTreeNodeController::SetAncestorKey(int32_t session_id, TRZKeyPath& path, int32_t level,
                                            int32_t index, const uint8_t* key) {
  TRZBTreePage ancestor(page_.Store(), page_.KeyRef());
  ancestor.Load(session_id, path.At(level).page_no);
  std::memmove(ancestor.KeyAt(index), key, ancestor.KeySize());
  ancestor.SetDirty(true);
}

// Expects the path's current level to be this node, with the step naming the child that merged.
// That child's page must still exist, as its first key may be read below.
void TRZBTreeNodeController::DeleteSeparator(int32_t session_id, TRZKeyPath& path,
                                             bool merged_left) {
  if (page_.IsLeaf()) throw ERZException(20024, "Internal index error");
  const int32_t removed = path.StepAtLevel().entry_index;
  EngineBlock low_key = NewKeyBuffer(page_.KeySize());
  if (merged_left) {
    // The subtree now begins at the next child; with none, this node is
    // left empty and merges away itself.
    if (removed == 0 && page_.Count() >= 2) {
      std::memcpy(low_key.get(), page_.KeyAt(1), page_.KeySize());
      // The subtree's own separator sits at the nearest level whose step is not entry 0. With
      // steps 2, 0, 0 from the root, entry 2 of the root gets the key; if every step is 0 the
      // subtree is the leftmost and has none.
      for (int32_t level = path.CurrentLevel(); level >= 0; --level) {
        const int32_t e = path.At(level).entry_index;
        if (e >= 1) {
          SetAncestorKey(session_id, path, level, e, low_key.get());
          break;
        }
      }
    }
  } else {
    // The right neighbour's subtree now begins with the removed child's
    // entries: its separator takes their low key.
    // (An empty child brought nothing, so no separator changes.)
    bool moved = true;
    if (removed >= 1) {
      std::memcpy(low_key.get(), page_.KeyAt(removed), page_.KeySize());
    } else {
      // Entry 0 has no usable key, so the low key is read from the removed child's own subtree.
      TRZBTreePage child(page_.Store(), page_.KeyRef());
      child.Load(session_id, page_.ChildAt(removed));
      moved = child.Count() > 0;
      if (moved) child.Controller().GetFirstKey(session_id, low_key.get());
    }
    // The right neighbour may hang below another parent, so its separator is at the nearest level
    // where an entry follows the step. With steps 1 of 3 and 3 of 4, counted from 0, entry 2 of
    // the upper page gets the key.
    for (int32_t level = path.CurrentLevel(); moved && level >= 0; --level) {
      const TRZKeyPath::Step& step = path.At(level);
      if (step.entry_index < step.entry_count - 1) {
        SetAncestorKey(session_id, path, level, step.entry_index + 1, low_key.get());
        break;
      }
    }
  }
  // The indexes used above still count the removed entry, so the deletion has to come after them.
  DeleteAt(removed);
  page_.SetDirty(true);
  if (page_.IsRoot()) {
    if (page_.Count() != 1) return;
    // The lone child moves into the root page: one level less.
    TRZBTreePage child(page_.Store(), page_.KeyRef());
    child.Load(session_id, page_.ChildAt(0));
    // The copy brings the child's header too, including its leaf flag, so the root turns into a
    // leaf when the child was one; the root flag has to be set again. The root's page number stays
    // the same.
    page_.CopyEntriesFrom(child, 0, child.Count());
    page_.SetRoot(true);
    page_.SetDirty(true);
    page_.Store().RemovePage(session_id, child.GetPageNumber());
    return;
  }
  if (page_.Underfull()) TryMerge(session_id, path);
}

}  // namespace rz
