/*
 * Keeps the entries of one index in step with the table's records and answers searches, range
 * scans, record numbers and estimates from them. An operation usually loads the root page for the
 * session, has key_ref_ turn a record buffer into a key, and lets the root's controller descend;
 * the key path this fills is what stepping, comparing and address reads work on. CreateIndex or
 * OpenIndex must come first, since both set up key_ref_ from the definition. key_ref_ is shared by
 * all pages and searches of the index, and prefix searches change its compared columns for a
 * while, so calls on one index must not overlap.
 */
#include "engine/storage/btree/record_index.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/base/rz_exception.h"
#include "engine/storage/table_data.h"
#include "engine/storage/table_managers.h"

namespace rz {
namespace {

using Code = TRZScanConditionCode;

// Lowers the compared columns of a key reference for one search.
class ComparedColumnsScope {
 public:
  // The old count is read in the initialiser list, before the body sets the new one. A count
  // outside the key is clamped: on a two-column key 5 becomes 2 and -1 becomes 0.
  ComparedColumnsScope(TRZBTreeKeyRef& key_ref, int32_t count)
      : key_ref_(key_ref), saved_(key_ref.ComparedColumns()) {
    key_ref.SetComparedColumns(std::clamp(count, 0, key_ref.ColumnCount()));
  }
  // Runs on every way out, also when a search throws; otherwise the next insert or delete would
  // order entries by a prefix of the key only.
  ~ComparedColumnsScope() { key_ref_.SetComparedColumns(saved_); }

 private:
  TRZBTreeKeyRef& key_ref_;
  int32_t saved_;
};

// The stored form of an address, as the controller's entry calls take it. Several callers pass a
// temporary, whose bytes live only until the end of the full call expression.
struct AddressBytes {
  explicit AddressBytes(const TRZRecordAddress& address) { StoreRecordAddress(address, bytes); }
  uint8_t bytes[kRecordAddressSize];
};

}  // namespace

// --- The index interface ---

void TRZIndex::CreateIndex(TRZCursor* /*cursor*/, TRZIndexDef& def) {
  // RebuildIndex hands the index its own definition, which must not be assigned to itself.
  if (&def != &def_) def_.Assign(def);
}

void TRZIndex::OpenIndex(const TRZIndexDef& def) {
  if (&def != &def_) def_.Assign(def);
}

int32_t TRZIndex::CompareKeyPaths(const TRZKeyPath* a, const TRZKeyPath* b) const {
  if (a == nullptr) throw ERZException(10384, "Nil pointer occured");
  if (b == nullptr) throw ERZException(10385, "Nil pointer occured");
  return TRZKeyPath::Compare(*a, *b);
}

// The sign lets EstimateRangeRecordCount sort two bounds into start and end. Equality limits both
// sides and kNone neither, so they answer 0.
int32_t TRZIndex::GetScanConditionDirection(const TRZIndexBound& condition) {
  switch (condition.code) {
    case Code::kGreater:
    case Code::kGreaterOrEqual:
      return -1;
    case Code::kLess:
    case Code::kLessOrEqual:
      return 1;
    default:
      return 0;
  }
}

// --- The B-tree ---

TRZTableData& TRZBTreeRecordIndex::Table() const { return Manager().Table(); }

TRZPageManager& TRZBTreeRecordIndex::Store() const {
  return Manager().GetIndexPageManager(IndexDef());
}

// Repeated after each change of the definition, because columns and key size come from it. The
// reference size is that of a record address, since that is what leaf entries carry beside their
// key.
void TRZBTreeRecordIndex::InitKeyRef() {
  key_ref_.InitFromIndexDef(IndexDef(), Table());
  key_ref_.SetReferenceSize(kRecordAddressSize);
}

void TRZBTreeRecordIndex::LoadRoot(TRZBTreePage& root, int32_t session_id, int32_t code) {
  if (IndexDef().RootPage() == -1) throw ERZException(code, "Invalid page number");
  root.Load(session_id, IndexDef().RootPage());
}

void TRZBTreeRecordIndex::CreateIndex(TRZCursor* cursor, TRZIndexDef& def) {
  // Set before the base class copies def, so that the caller's definition and the index's copy
  // agree on it when InitKeyRef is given the copy.
  def.SetIndexKind(TRZIndexDef::kCutByWholeValues);
  TRZIndex::CreateIndex(cursor, def);
  InitKeyRef();
  const int32_t largest_entry = key_ref_.KeySize() + kRecordAddressSize;
  const int32_t room = Store().DataSize() - kBTreePageHeaderSize;
  // Three entries must fit into a page. With a room of 3000 bytes, key and address together may
  // take 1000: 3 * 1000 passes, 3 * 1001 raises. The message gives that third less the address,
  // which is the largest key.
  if (3 * largest_entry > room) {
    throw ERZException::CreateFmt(
        20026, "Cannot create index '%s'. Key of %d bytes is too large: at most %d bytes",
        def.Name(), key_ref_.KeySize(), room / 3 - kRecordAddressSize);
  }
  const int32_t session_id = cursor != nullptr ? cursor->SessionId() : kSystemSessionId;
  {
    // The inner block ends the life of this page object before InsertRecordKey loads the same root
    // again for each record.
    TRZBTreePage root(Store(), key_ref_);
    root.AddNew(session_id);
    root.InitEmptyRoot();
    root.SetDirty(true);
    // The root number goes into both definitions: the copy was taken before the page existed, and
    // LoadRoot reads the copy. When both are the same object the second call changes nothing.
    def.SetRootPage(root.GetPageNumber());
    IndexDef().SetRootPage(root.GetPageNumber());
  }
  if (cursor != nullptr) {
    // Entries are added one by one from the reader's record buffer and address, as for an ordinary
    // insert.
    cursor->ForEachTableRecord(Table(), [this](TRZCursor& reader) { InsertRecordKey(reader); });
  }
}

void TRZBTreeRecordIndex::OpenIndex(const TRZIndexDef& def) {
  TRZIndex::OpenIndex(def);
  InitKeyRef();
}

// Leaves the old root number in the definition, so nothing may use the index afterwards until
// CreateIndex records a new root.
void TRZBTreeRecordIndex::DropIndexStorage(int32_t session_id) {
  TRZBTreePage root(Store(), key_ref_);
  LoadRoot(root, session_id, 20119);
  root.Controller().FreeSubtree(session_id, false, 0);
}

void TRZBTreeRecordIndex::EmptyIndex(int32_t session_id) {
  TRZBTreePage root(Store(), key_ref_);
  LoadRoot(root, session_id, 20120);
  // Unlike a drop, the root page stays in use and is made an empty root again, so the root number
  // held in the definitions remains valid.
  root.Controller().FreeSubtree(session_id, true, 0);
  root.InitEmptyRoot();
  root.SetDirty(true);
}

void TRZBTreeRecordIndex::RebuildIndex(TRZCursor& cursor) {
  // Must come before CreateIndex, which overwrites the root number; after that the old tree's
  // pages could not be found from the definition.
  DropIndexStorage(cursor.SessionId());
  CreateIndex(&cursor, IndexDef());
}

void TRZBTreeRecordIndex::CheckIntegrity(int32_t session_id) {
  TRZBTreePage root(Store(), key_ref_);
  LoadRoot(root, session_id, 20123);
  TRZKeyPath path;
  root.Controller().CheckIntegrity(session_id, path);
}

bool TRZBTreeRecordIndex::GoFirst(int32_t session_id, TRZKeyPath& path) {
  TRZBTreePage root(Store(), key_ref_);
  LoadRoot(root, session_id, 20121);
  path.Clear();
  return root.Controller().GoFirst(session_id, path);
}

bool TRZBTreeRecordIndex::GoLast(int32_t session_id, TRZKeyPath& path) {
  TRZBTreePage root(Store(), key_ref_);
  LoadRoot(root, session_id, 20122);
  path.Clear();
  return root.Controller().GoLast(session_id, path);
}

bool TRZBTreeRecordIndex::Step(int32_t session_id, TRZKeyPath& path, bool forward) {
  return StepKeyPath(Store(), key_ref_, session_id, path, forward, 20069, forward ? 20070 : 20071);
}

bool TRZBTreeRecordIndex::Next(int32_t session_id, TRZKeyPath& path) {
  return Step(session_id, path, true);
}

bool TRZBTreeRecordIndex::Prior(int32_t session_id, TRZKeyPath& path) {
  return Step(session_id, path, false);
}

// Reads the leaf directly by the page number in the path's last element, without a descent. The
// path must therefore stem from the current tree; a page that is no leaf or an index outside it
// raises 20068.
TRZRecordAddress TRZBTreeRecordIndex::AddressAt(int32_t session_id, const TRZKeyPath& path) {
  if (path.Count() == 0) throw ERZException(20068, "Index error: invalid position");
  TRZBTreePage leaf(Store(), key_ref_);
  leaf.Load(session_id, path.Last().page_no);
  const int32_t index = path.Last().entry_index;
  if (!leaf.IsLeaf() || index < 0 || index >= leaf.Count()) {
    throw ERZException(20068, "Index error: invalid position");
  }
  return LoadRecordAddress(leaf.RefAt(index));
}

// Follows only the entry indexes of the path from the root and never reads its page numbers.
// Indexes 2, 0, 5 mean child 2 of the root, child 0 of that page, then the address in entry 5.
TRZRecordAddress TRZBTreeRecordIndex::GetRecordAtKeyPath(int32_t session_id,
                                                         const TRZKeyPath& path) {
  if (path.Count() == 0) throw ERZException(20068, "Index error: invalid position");
  TRZBTreePage page(Store(), key_ref_);
  LoadRoot(page, session_id, 20123);
  for (int32_t level = 0;; ++level) {
    const int32_t index = path.At(level).entry_index;
    if (index < 0 || index >= page.Count()) {
      throw ERZException(20068, "Index error: invalid position");
    }
    if (level == path.Count() - 1) return LoadRecordAddress(page.RefAt(index));
    page.Load(session_id, page.ChildAt(index));
  }
}

// Finds a path first, then fetches the record at its address. At bof or eof the path is the first
// or last entry; otherwise it is the entry of the request's address, moved one step in the
// direction of the mode.
void TRZBTreeRecordIndex::LocateRecord(int32_t session_id, RecordRequest& request,
                                       int32_t change_counter, TRZIndexPositionCache* cache) {
  if (request.mode == kRequestCurrent) {
    throw ERZException(20053, "Invalid get record mode for index: grmCurrent");
  }
  if (IndexDef().RootPage() == -1) throw ERZException(20123, "Invalid page number");
  TRZKeyPath path;
  bool found = false;
  // Stays true for bof and eof, where the entry found is itself the answer and no step follows.
  bool moved = true;
  if (request.bof) {
    found = GoFirst(session_id, path);
  } else if (request.eof) {
    found = GoLast(session_id, path);
  } else {
    const TRZRecordAddress& address = request.address;
    // A hit saves the descent from the root. The stamp has to match as well, because a change to
    // the index may shift entries and leave the path pointing at another record.
    if (cache != nullptr && cache->index_id == IndexDef().ObjectId() &&
        cache->page_no == address.page_no && cache->slot == address.slot &&
        cache->stamp == change_counter) {
      path.Assign(cache->path);
      found = true;
    } else {
      found = FindRecordKeyPath(session_id, address, path, request.record_buffer);
    }
    if (found) moved = Step(session_id, path, request.mode == kRequestNext);
  }
  if (!found) {
    // Reached for an empty index and for a record without an entry; position flags and address
    // stay as the caller gave them.
    request.result = kNoSuchRecord;
    return;
  }
  if (!moved) {
    const bool next = request.mode == kRequestNext;
    request.result = next ? kNoRecordAfter : kNoRecordBefore;
    // The request now stands past the end it ran into, so a following request the other way begins
    // with the last or first entry instead of searching for the old address.
    request.eof = next;
    request.bof = !next;
    return;
  }
  request.bof = false;
  request.eof = false;
  request.address = AddressAt(session_id, path);
  // The address is already settled, so the record manager must read exactly that record: the mode
  // is current for this one call and the caller's mode is put back afterwards.
  const uint8_t mode = request.mode;
  request.mode = kRequestCurrent;
  request.listed = true;
  Table().RecordManager()->GetRecord(session_id, request);
  request.mode = mode;
  request.listed = false;
  if (cache != nullptr) {
    // Stored under the address just delivered, which a cursor walking on passes in next, so that
    // the next call only has to step.
    cache->index_id = IndexDef().ObjectId();
    cache->stamp = change_counter;
    cache->page_no = request.address.page_no;
    cache->slot = request.address.slot;
    cache->path.Assign(path);
  }
}

// The address singles out one entry among equal keys. The buffer must hold the values the entry
// was built from; with other values the search is for a key this record does not have.
bool TRZBTreeRecordIndex::FindRecordKeyPath(int32_t session_id, const TRZRecordAddress& address,
                                            TRZKeyPath& path, const uint8_t* record) {
  TRZBTreePage root(Store(), key_ref_);
  LoadRoot(root, session_id, 20124);
  EngineBlock key = NewKeyBuffer(key_ref_.KeySize());
  key_ref_.BuildIndexKey(record, key.get());
  path.Clear();
  return root.Controller().FindEntry(session_id, key.get(), path, AddressBytes(address).bytes);
}

// Both counters belong to the caller's walk. With a known count of 10, the eleventh leaf makes it
// ask the store: an answer of 50 lets the walk go on unasked up to leaf 50, an answer of 10
// raises.
void TRZBTreeRecordIndex::CheckLeafWalk(int64_t& steps, int64_t& bound, int32_t page_no) {
  if (++steps <= bound) return;
  bound = Store().GetPageCount();
  if (steps > bound) {
    throw ERZException::CreateFmt(
        20032, "Index integrity violated. Circular links. PageNo=%d EntryNo=%d", page_no, 0);
  }
}

// Counts entries backwards along the leaf links, so the cost grows with the leaves before the
// record. Entry index 4 in the third leaf, after leaves of 10 and 12 entries, gives 5 + 12 + 10 =
// 27.
int64_t TRZBTreeRecordIndex::GetRecNoOfRecord(int32_t session_id, const TRZRecordAddress& address,
                                              const uint8_t* record) {
  TRZKeyPath path;
  if (!FindRecordKeyPath(session_id, address, path, record)) return -1;
  int64_t rec_no = path.Last().entry_index + 1;
  int64_t steps = 0;
  int64_t bound = Store().KnownPageCount();
  TRZBTreePage leaf(Store(), key_ref_);
  leaf.Load(session_id, path.Last().page_no);
  for (int32_t prev = leaf.PrevPage(); prev != -1; prev = leaf.PrevPage()) {
    CheckLeafWalk(steps, bound, prev);
    leaf.Load(session_id, prev);
    rec_no += leaf.Count();
  }
  return rec_no;
}

bool TRZBTreeRecordIndex::WalkLeaves(int32_t session_id,
                                     const std::function<bool(const TRZBTreePage&)>& visit) {
  TRZKeyPath path;
  if (!GoFirst(session_id, path)) return false;
  int64_t steps = 0;
  int64_t bound = Store().KnownPageCount();
  // One page object is reloaded for each leaf, so visit must not keep pointers into it after
  // returning.
  TRZBTreePage leaf(Store(), key_ref_);
  for (int32_t page_no = path.Last().page_no; page_no != -1; page_no = leaf.NextPage()) {
    CheckLeafWalk(steps, bound, page_no);
    leaf.Load(session_id, page_no);
    if (!visit(leaf)) break;
  }
  // Also true when visit ended the walk early; false is kept for an empty index.
  return true;
}

TRZRecordAddress TRZBTreeRecordIndex::GetRecordByRecNo(int32_t session_id, int64_t rec_no) {
  std::optional<TRZRecordAddress> found;
  int64_t before = 0;
  const bool any = WalkLeaves(session_id, [&](const TRZBTreePage& leaf) {
    // A number below 1 ends the walk with nothing found and so raises 20075. In an empty index no
    // leaf is visited and 20074 is raised instead.
    if (rec_no < 1) return false;
    // With leaves of 10, 12 and 8 entries, number 15 skips the first (before = 10) and is entry 15
    // - 10 - 1 = 4 of the second.
    if (before + leaf.Count() >= rec_no) {
      found = LoadRecordAddress(leaf.RefAt(static_cast<int32_t>(rec_no - before - 1)));
      return false;
    }
    before += leaf.Count();
    return true;
  });
  if (!any) throw ERZException(20074, "Cannot retreive record from empty index");
  if (!found) throw ERZException(20075, "Cannot set RecNo greater than RecordCount");
  return *found;
}

void TRZBTreeRecordIndex::FillRecordBitmap(int32_t session_id, TRZIndexPositionSet* bitmap,
                                           int32_t key_columns) {
  if (bitmap == nullptr) throw ERZException(20076, "Pointer is nil");
  ComparedColumnsScope scope(key_ref_, key_columns);
  TRZKeyPath path;
  if (!GoFirst(session_id, path)) return;
  const int32_t index_id = IndexDef().ObjectId();
  EngineBlock kept_key = NewKeyBuffer(key_ref_.KeySize());
  uint8_t kept_address[kRecordAddressSize];
  bool kept = false;
  do {
    // In a do-while loop continue jumps to the condition, so Next still runs. A position that is
    // not included is neither compared nor kept as the start of a run.
    if (!bitmap->IsIndexPositionIncluded(index_id, path)) continue;
    TRZBTreePage leaf(Store(), key_ref_);
    leaf.Load(session_id, path.Last().page_no);
    const uint8_t* key = leaf.KeyAt(path.Last().entry_index);
    const uint8_t* address = leaf.RefAt(path.Last().entry_index);
    // Each key is compared with the last one kept. With all positions included, keys A A B keep
    // the first A, exclude the second, and B starts a new run.
    if (kept &&
        key_ref_.CompareKeys(key, kept_key.get(), kept_address, address, session_id, true) == 0) {
      bitmap->ExcludeIndexPosition(index_id, path);
    } else {
      // Copied because the leaf page object ends with this pass of the loop.
      std::copy_n(key, key_ref_.KeySize(), kept_key.get());
      std::copy_n(address, kRecordAddressSize, kept_address);
      kept = true;
    }
  } while (Next(session_id, path));
}

bool TRZBTreeRecordIndex::FindBound(int32_t session_id, const TRZIndexBound& bound, bool first,
                                    TRZKeyPath& path, int32_t compared_columns) {
  TRZBTreePage root(Store(), key_ref_);
  LoadRoot(root, session_id, 20123);
  EngineBlock key = NewKeyBuffer(key_ref_.KeySize());
  key_ref_.BuildIndexKey(bound.key_buffer, key.get());
  ComparedColumnsScope scope(key_ref_, compared_columns);
  // Callers reuse paths: EstimateRangeRecordCount finds both ends with the same one.
  path.Clear();
  return root.Controller().FindByCondition(session_id, first, path, bound.code, key.get());
}

// The first call finds the current position and, given a start bound, the last entry of the range;
// later calls step and compare with that entry. started is set only once an entry has been
// delivered.
bool TRZBTreeRecordIndex::ScanNext(int32_t session_id, bool from_start, TRZIndexScanState* state,
                                   TRZRecordAddress& address, uint8_t* record,
                                   const TRZIndexBound* end, const TRZIndexBound* start,
                                   bool forward) {
  if (state == nullptr) throw ERZException(20077, "Pointer is nil");
  if (from_start && state->started) throw ERZException(20078, "Index error: invalid params");
  TRZKeyPath& current = state->current_path;
  // A fresh scan delivers the entry it lands on; a continued one must first move off the entry
  // delivered before.
  bool step = !from_start;
  if (from_start || !state->started) {
    if (start != nullptr) {
      if (!FindBound(session_id, *start, forward, current, start->key_field_count)) return false;
      if (!from_start) {
        // Resuming inside a range: if a forward range begins at the tenth entry, a record at the
        // fourth makes the scan begin with the tenth, while one at the fifteenth makes it go on
        // with the sixteenth.
        TRZKeyPath resumed;
        if (!FindRecordKeyPath(session_id, address, resumed, record)) return false;
        const int32_t c = TRZKeyPath::Compare(resumed, current);
        if (forward ? c < 0 : c > 0) {
          step = false;  // the record lies before the range: begin at its start
        } else {
          current.Assign(resumed);
        }
      }
    } else if (from_start) {
      if (!(forward ? GoFirst(session_id, current) : GoLast(session_id, current))) return false;
    } else if (!FindRecordKeyPath(session_id, address, current, record)) {
      return false;
    }
    if (!state->started && start != nullptr) {
      // Without an end the start bound limits both sides: for equality the scan runs from the
      // first to the last equal entry. The search direction is reversed to find the far side.
      const TRZIndexBound& bound = end != nullptr ? *end : *start;
      if (!FindBound(session_id, bound, !forward, state->end_path, bound.key_field_count)) {
        return false;
      }
      state->has_end = true;
    }
  }
  if (step && !Step(session_id, current, forward)) return false;
  if (state->has_end) {
    const int32_t c = TRZKeyPath::Compare(current, state->end_path);
    // end_path itself still belongs to the range. The test also ends a scan at once when the
    // bounds cross and the first entry already lies beyond it.
    if (forward ? c > 0 : c < 0) return false;
  }
  address = AddressAt(session_id, current);
  if (!state->started) {
    state->forward = forward;
    state->started = true;
  }
  return true;
}

int32_t TRZBTreeRecordIndex::CompareRecordKeys(const uint8_t* record_a, const uint8_t* record_b,
                                               int32_t column_count) {
  // The buffers are replaced when the full key size differs, as it may after the index is opened
  // with another definition.
  if (!compared_a_ || compared_size_ != key_ref_.FullKeySize()) {
    compared_size_ = key_ref_.FullKeySize();
    compared_a_ = NewKeyBuffer(compared_size_);
    compared_b_ = NewKeyBuffer(compared_size_);
  }
  // Full keys are built instead of index keys, which may hold cut texts, so values that differ
  // only after the cut do not count as the same key.
  key_ref_.BuildFullKey(record_a, compared_a_.get());
  key_ref_.BuildFullKey(record_b, compared_b_.get());
  ComparedColumnsScope scope(key_ref_, column_count);
  return key_ref_.CompareFullKeys(compared_a_.get(), compared_b_.get());
}

// Needs two descents and no walk over the leaves. Relative positions 0.2 and 0.7 with a total of
// 1000 give 500; if the end comes before the start, the negative difference is clamped to 0.
int64_t TRZBTreeRecordIndex::EstimateRangeRecordCount(int32_t session_id, const TRZIndexBound& a,
                                                      const TRZIndexBound& b, int64_t total) {
  if (IndexDef().RootPage() == -1) throw ERZException(20125, "Invalid page number");
  const bool a_starts = GetScanConditionDirection(a) < 0;
  const TRZIndexBound& start = a_starts ? a : b;
  const TRZIndexBound& end = a_starts ? b : a;
  TRZKeyPath path;
  if (!FindBound(session_id, start, true, path, start.key_field_count)) return 0;
  const double low = path.GetRelativePosition();
  if (!FindBound(session_id, end, false, path, start.key_field_count)) return 0;
  const double high = path.GetRelativePosition();
  const int64_t estimate = std::llround((high - low) * static_cast<double>(total));
  return std::clamp<int64_t>(estimate, 0, total);
}

bool TRZBTreeRecordIndex::CanInsertKey(int32_t session_id, const uint8_t* record) {
  if (IndexDef().RootPage() == -1) throw ERZException(20126, "Invalid page number");
  if (!IndexDef().Unique() && !IndexDef().Primary()) return true;
  TRZKeyPath path;
  return !FindBound(session_id, {Code::kEqual, record, key_ref_.ColumnCount()}, true, path,
                    key_ref_.ColumnCount());
}

bool TRZBTreeRecordIndex::CheckUniqueKeyChange(int32_t session_id, const uint8_t* old_record,
                                               const uint8_t* new_record) {
  // The old record's entry is still in the index at this point, so an unchanged key would be found
  // there and refused as a duplicate of itself.
  if (CompareRecordKeys(old_record, new_record, key_ref_.ColumnCount()) == 0) return true;
  return CanInsertKey(session_id, new_record);
}

void TRZBTreeRecordIndex::InsertRecordKey(TRZCursor& cursor) {
  const int32_t session_id = cursor.SessionId();
  TRZBTreePage root(Store(), key_ref_);
  LoadRoot(root, session_id, 20127);
  EngineBlock key = NewKeyBuffer(key_ref_.KeySize());
  key_ref_.BuildIndexKey(cursor.RecordBuffer(), key.get());
  TRZKeyPath path;
  root.Controller().InsertEntry(session_id, key.get(), path,
                                AddressBytes(cursor.CurrentAddress()).bytes);
}

// The record buffer must still hold the indexed values. A missing entry raises, since it means
// that index and table disagree.
void TRZBTreeRecordIndex::DeleteRecordKey(TRZCursor& cursor) {
  const int32_t session_id = cursor.SessionId();
  TRZBTreePage root(Store(), key_ref_);
  LoadRoot(root, session_id, 20127);
  EngineBlock key = NewKeyBuffer(key_ref_.KeySize());
  key_ref_.BuildIndexKey(cursor.RecordBuffer(), key.get());
  TRZKeyPath path;
  if (!root.Controller().DeleteEntry(session_id, key.get(), path,
                                     AddressBytes(cursor.CurrentAddress()).bytes)) {
    throw ERZException(20027, "Index error: cannot delete entry. Entry not found");
  }
}

void TRZBTreeRecordIndex::UpdateRecordKey(TRZCursor& cursor) {
  // An unchanged key returns before any page is loaded.
  if (CompareRecordKeys(cursor.OldRecordBuffer(), cursor.RecordBuffer(), key_ref_.ColumnCount()) ==
      0) {
    return;
  }
  const int32_t session_id = cursor.SessionId();
  TRZBTreePage root(Store(), key_ref_);
  LoadRoot(root, session_id, 20127);
  // The record keeps its address, so the removed and the inserted entry carry the same reference
  // and only the key changes.
  const AddressBytes address(cursor.CurrentAddress());
  EngineBlock key = NewKeyBuffer(key_ref_.KeySize());
  key_ref_.BuildIndexKey(cursor.OldRecordBuffer(), key.get(), &cursor.CurrentAddress());
  TRZKeyPath path;
  if (!root.Controller().DeleteEntry(session_id, key.get(), path, address.bytes)) {
    throw ERZException(20250, "Index error: cannot delete entry. Entry not found");
  }
  // The path was used for the deleted entry and must not lead the insertion.
  path.Clear();
  EngineBlock new_key = NewKeyBuffer(key_ref_.KeySize());
  key_ref_.BuildIndexKey(cursor.RecordBuffer(), new_key.get());
  root.Controller().InsertEntry(session_id, new_key.get(), path, address.bytes);
}

int32_t TRZBTreeRecordIndex::GetMaxEntriesPerPage() {
  return Store().DataSize() / (key_ref_.KeySize() + kNodeReferenceSize);
}

}  // namespace rz
