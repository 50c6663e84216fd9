#pragma once

// B-tree pages and the two controllers that carry out entry operations on
// leaf and inner node pages.
//
// Page format inside the data area: root flag (1 byte), leaf flag (1),
// previous and next page of the same level (int32 each, -1 none), a byte
// always written 1 by a new root, the extended-entry flag (1), key size
// (uint16), entry count (uint16), extra header bytes (uint16), then the
// sorted entries. A leaf entry is a key and the tree's reference (a record
// address in a record index); a node entry is a key and an int32 child
// page. Node entry i >= 1 holds the first key of child i's subtree as it was
// when the separator was made; entry 0's key is never compared.
//
// Every level is a doubly linked list across parents. The root keeps its
// page number for the life of the tree: the tree grows by splitting the
// root into two children and shrinks by copying a lone child back into it.
// A full page takes one entry more in memory and is then split, so a split
// always divides count + 1 entries.
//
// A walk down the tree records its steps in a key path, which refuses more
// than kMaxKeyPathDepth steps; walks that keep no path count their levels
// against the same bound, so a damaged file with a cycle of pages raises
// 20032 instead of hanging.

#include <cstdint>

#include "engine/schema/scan_condition_code.h"
#include "engine/storage/btree/key_path.h"
#include "engine/storage/btree/key_ref.h"
#include "engine/storage/page.h"
#include "engine/storage/page_manager.h"

namespace rz {

// "TableIndex Page".
inline constexpr uint8_t kIndexPageType = 12;
inline constexpr int32_t kBTreePageHeaderSize = 18;
inline constexpr int32_t kNodeReferenceSize = 4;

enum class TRZSearchStatus : uint8_t { kFound = 1, kNotFound = 2, kEmptyPage = 5 };
// Which of several equal entries a search returns.
enum class TRZSearchMode : uint8_t { kFirst = 0, kLast = 1, kAny = 2 };

struct TRZSearchResult {
  int32_t index = 0;  // the entry found, else the insertion point
  TRZSearchStatus status = TRZSearchStatus::kEmptyPage;
  bool Found() const { return status == TRZSearchStatus::kFound; }
};

class TRZBTreePage;

// The entry operations of one page kind. Pages they load are given back on
// every path.
class TRZBTreePageController {
 public:
  explicit TRZBTreePageController(TRZBTreePage& page) : page_(page) {}
  virtual ~TRZBTreePageController() = default;
  TRZBTreePageController(const TRZBTreePageController&) = delete;
  TRZBTreePageController& operator=(const TRZBTreePageController&) = delete;

  // The sign of (key, address) against the entry at index: its reference in
  // a leaf, the first entry of the child's subtree in a node.
  virtual int32_t CompareEntryAddress(bool resolve, int32_t session_id, int32_t index,
                                      const uint8_t* address, const uint8_t* key) = 0;
  // Adds (key, reference) below this page; path collects the descent.
  virtual void InsertEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                           const uint8_t* reference) = 0;
  // Removes (key, reference); false when there is no such entry.
  virtual bool DeleteEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                           const uint8_t* reference) = 0;
  // Removes this page and every page below it; the root stays when
  // keep_root is set. depth counts the levels above.
  virtual void FreeSubtree(int32_t session_id, bool keep_root, int32_t depth) = 0;
  // Raises 20028-20034 or 20194 for the first violation of the tree's order
  // and links below this page.
  virtual void CheckIntegrity(int32_t session_id, TRZKeyPath& path) = 0;
  // The path of the entry (key, reference); false when absent.
  virtual bool FindEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                         const uint8_t* reference) = 0;
  virtual bool GoFirst(int32_t session_id, TRZKeyPath& path) = 0;
  virtual bool GoLast(int32_t session_id, TRZKeyPath& path) = 0;
  // The path of the first (or last) entry that meets the condition against
  // key over the key reference's compared columns; false when none does.
  virtual bool FindByCondition(int32_t session_id, bool first, TRZKeyPath& path,
                               TRZScanConditionCode code, const uint8_t* key) = 0;
  // Copy the key (and reference) of the first or last entry of the subtree.
  virtual void GetFirstKey(int32_t session_id, uint8_t* key) = 0;
  virtual void GetLastKey(int32_t session_id, uint8_t* key) = 0;
  virtual void GetFirstEntry(int32_t session_id, uint8_t* key, uint8_t* reference) = 0;
  virtual void GetLastEntry(int32_t session_id, uint8_t* key, uint8_t* reference) = 0;

  // Binary search from entry lowest; with an address, equal keys are
  // ordered by CompareEntryAddress.
  TRZSearchResult Search(bool resolve, int32_t session_id, TRZSearchMode mode, int32_t lowest,
                         const uint8_t* address, const uint8_t* key);
  // Opens a gap at index (growing a full page's buffer by one entry) and
  // writes the key (zeros without one) and the reference.
  void InsertAt(int32_t index, const uint8_t* key, const uint8_t* reference);
  // Raises 20025 on an empty page.
  void DeleteAt(int32_t index);

 protected:
  // The index of the entry of (key, reference), -1 when none; without a
  // key every entry is searched for the reference.
  int32_t FindEntryIndex(int32_t session_id, const uint8_t* key, const uint8_t* reference);
  // Divides an overfull page; the root gets two new children.
  void Split(int32_t session_id, TRZKeyPath& path);
  // Merges an underfull page into a neighbour when the entries fit; true
  // when the page went away.
  bool TryMerge(int32_t session_id, TRZKeyPath& path);

  TRZBTreePage& page_;
};

class TRZBTreeLeafController : public TRZBTreePageController {
 public:
  using TRZBTreePageController::TRZBTreePageController;
  int32_t CompareEntryAddress(bool resolve, int32_t session_id, int32_t index,
                              const uint8_t* address, const uint8_t* key) override;
  void InsertEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                   const uint8_t* reference) override;
  bool DeleteEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                   const uint8_t* reference) override;
  void FreeSubtree(int32_t session_id, bool keep_root, int32_t depth) override;
  void CheckIntegrity(int32_t session_id, TRZKeyPath& path) override;
  bool FindEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                 const uint8_t* reference) override;
  bool GoFirst(int32_t session_id, TRZKeyPath& path) override;
  bool GoLast(int32_t session_id, TRZKeyPath& path) override;
  bool FindByCondition(int32_t session_id, bool first, TRZKeyPath& path, TRZScanConditionCode code,
                       const uint8_t* key) override;
  void GetFirstKey(int32_t session_id, uint8_t* key) override;
  void GetLastKey(int32_t session_id, uint8_t* key) override;
  void GetFirstEntry(int32_t session_id, uint8_t* key, uint8_t* reference) override;
  void GetLastEntry(int32_t session_id, uint8_t* key, uint8_t* reference) override;

 private:
  // The entry index a condition search answers with, -1 for none.
  int32_t ConditionEntry(int32_t session_id, bool first, TRZScanConditionCode code,
                         const uint8_t* key);
  void CopyEntry(int32_t index, uint8_t* key, uint8_t* reference);
};

class TRZBTreeNodeController : public TRZBTreePageController {
 public:
  using TRZBTreePageController::TRZBTreePageController;
  int32_t CompareEntryAddress(bool resolve, int32_t session_id, int32_t index,
                              const uint8_t* address, const uint8_t* key) override;
  void InsertEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                   const uint8_t* reference) override;
  bool DeleteEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                   const uint8_t* reference) override;
  void FreeSubtree(int32_t session_id, bool keep_root, int32_t depth) override;
  void CheckIntegrity(int32_t session_id, TRZKeyPath& path) override;
  bool FindEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                 const uint8_t* reference) override;
  bool GoFirst(int32_t session_id, TRZKeyPath& path) override;
  bool GoLast(int32_t session_id, TRZKeyPath& path) override;
  bool FindByCondition(int32_t session_id, bool first, TRZKeyPath& path, TRZScanConditionCode code,
                       const uint8_t* key) override;
  void GetFirstKey(int32_t session_id, uint8_t* key) override;
  void GetLastKey(int32_t session_id, uint8_t* key) override;
  void GetFirstEntry(int32_t session_id, uint8_t* key, uint8_t* reference) override;
  void GetLastEntry(int32_t session_id, uint8_t* key, uint8_t* reference) override;

  // Adds the separator of a new child after the path's entry at the current
  // level (at the end while the node has at most one entry); splits when
  // overfull.
  void InsertSeparator(int32_t session_id, const uint8_t* key, TRZKeyPath& path, int32_t child);
  // Removes the separator of a child that merged into its left (or right)
  // neighbour, fixing the ancestor separator the change affects; merges or
  // collapses the root as needed.
  void DeleteSeparator(int32_t session_id, TRZKeyPath& path, bool merged_left);

 private:
  // Loads the child that (key, address) belongs below, recording the step.
  void LoadChildFor(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                    const uint8_t* address, TRZBTreePage& child);
  // The first or last entry of the subtree, copied from its leaf.
  void EdgeEntry(int32_t session_id, bool first, uint8_t* key, uint8_t* reference);
  // Sets the key of entry index of the path's page at level to key.
  void SetAncestorKey(int32_t session_id, TRZKeyPath& path, int32_t level, int32_t index,
                      const uint8_t* key);
};

// One loaded B-tree page: the wrapper gives the page back to its store when
// it goes out of scope.
class TRZBTreePage : public TRZPageController {
 public:
  TRZBTreePage(TRZPageManager& store, TRZBTreeKeyRef& key_ref);
  ~TRZBTreePage() override;
  TRZBTreePage(const TRZBTreePage&) = delete;
  TRZBTreePage& operator=(const TRZBTreePage&) = delete;

  // Loads a page of type 12 for the session.
  void Load(int32_t session_id, int32_t page_no);
  // A new page for the session with its header cleared.
  void AddNew(int32_t session_id);
  void Release();

  bool IsRoot() const { return GetData()[0] != 0; }
  void SetRoot(bool root) { GetData()[0] = root ? 1 : 0; }
  bool IsLeaf() const { return GetData()[1] != 0; }
  void SetLeaf(bool leaf) { GetData()[1] = leaf ? 1 : 0; }
  int32_t PrevPage() const;
  void SetPrevPage(int32_t page_no);
  int32_t NextPage() const;
  void SetNextPage(int32_t page_no);
  bool Extended() const { return GetData()[11] != 0; }
  uint16_t KeySize() const;
  void SetKeySize(uint16_t size);
  int32_t Count() const;
  void SetCount(int32_t count);
  uint16_t Extra() const;
  int32_t HeaderBytes() const { return kBTreePageHeaderSize + Extra(); }
  int32_t EntrySize() const;
  uint8_t* EntryAt(int32_t index) const { return GetData() + HeaderBytes() + index * EntrySize(); }
  uint8_t* KeyAt(int32_t index) const { return EntryAt(index); }
  uint8_t* RefAt(int32_t index) const { return EntryAt(index) + KeySize(); }
  int32_t ChildAt(int32_t index) const;

  bool HasRoomForOne() const;
  bool Overfull() const;
  bool Underfull() const;
  // Whether this page's entries fit into the neighbour's; an empty page
  // always does, so no page of the tree is ever left without entries.
  bool CanMergeInto(const TRZBTreePage& neighbour) const;

  void ClearHeader();
  void InitEmptyRoot();
  // This page gets the other page's header and its entries first .. first
  // + n - 1.
  void CopyEntriesFrom(const TRZBTreePage& other, int32_t first, int32_t n);
  void AppendEntriesFrom(const TRZBTreePage& other, int32_t first, int32_t n);
  void PrependEntriesFrom(const TRZBTreePage& other, int32_t first, int32_t n);
  // Makes room for entries up to count, growing the buffer past the page
  // size when needed; a split gives the growth back (TRZPage::FitBuffer).
  void EnsureCapacity(int32_t count);

  TRZBTreePageController& Controller() {
    return IsLeaf() ? static_cast<TRZBTreePageController&>(leaf_) : node_;
  }
  TRZBTreeNodeController& Node() { return node_; }
  TRZBTreeKeyRef& KeyRef() const { return key_ref_; }
  TRZPageManager& Store() const { return store_; }

 private:
  TRZPageManager& store_;
  TRZBTreeKeyRef& key_ref_;
  TRZBTreeLeafController leaf_;
  TRZBTreeNodeController node_;
};

// Moves the path one entry on (forward) or back across the leaves' links;
// false, the path unchanged, at either end of the tree. Raises empty_code
// for an empty path and link_code for a leaf whose link is missing.
bool StepKeyPath(TRZPageManager& store, TRZBTreeKeyRef& key_ref, int32_t session_id,
                 TRZKeyPath& path, bool forward, int32_t empty_code, int32_t link_code);

}  // namespace rz
