#include "engine/storage/disk_table/disk_record_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "engine/storage/btree/key_ref.h"
#include "engine/storage/disk_table/loaded_page.h"
#include "engine/storage/disk_table/record_page.h"
#include "engine/storage/page.h"
#include "engine/storage/table_managers.h"

namespace rz {
namespace {

// The highest version stamp of a live page; the two above it mark freed
// and unreadable pages.
constexpr int32_t kLastLiveVersion = 2147483645;
// A page whose data does not match its checksum (the page store's code).
constexpr int32_t kChecksumError = 30446;

// A walk onto a page this close after the one it leaves reads the pages
// ahead in one go: a table filled in one stretch lies in file order, with
// at most an index page here and there between its record pages.
constexpr int32_t kReadAheadGap = 4;
constexpr int32_t kReadAheadBytes = 256 * 1024;
// Slots after the one a walk reads in place that it asks the processor for.
constexpr int32_t kPrefetchedSlots = 2;
constexpr int64_t kCacheLine = 64;

// Whether stored page bytes are a live record page of the table.
bool IsTablesRecordPage(const uint8_t* stored, int32_t table_id) {
  return LoadValue<int32_t>(stored + kPageVersionOffset) <= kLastLiveVersion &&
         LoadValue<uint16_t>(stored + kPageTypeOffset) == kRecordPageType &&
         static_cast<int32_t>(LoadLE32(stored + kPageOwnerOffset)) == table_id;
}

}  // namespace

// The moves of the shared answer table over record pages. An address on a
// page that is not the table's ends the move with "no such record" (result
// 3); a page the tree lists must be the table's (LoadListedPage).
class TRZDiskRecordManager::PageNavigator : public TRZBaseRecordManager::Navigator {
 public:
  PageNavigator(TRZDiskRecordManager& manager, int32_t session_id, bool listed = false)
      : manager_(manager), session_id_(session_id), page_(manager.store_), listed_(listed) {}

  bool invalid() const { return invalid_; }
  // The next move gets its page again.
  void Forget() { page_.Release(); }

  TRZRecordAddress First() override { return Edge(true); }
  TRZRecordAddress Last() override { return Edge(false); }
  bool Exists(const TRZRecordAddress& address) override {
    if (!listed_) return LoadValid(address.page_no) && View().Occupied(address.slot);
    LoadListed(address.page_no, -1);
    if (!View().Occupied(address.slot)) {
      throw ERZException::CreateFmt(20253,
                                    "Cannot retreive record for index. Table %s, page %d, slot %d",
                                    manager_.TableName(), address.page_no, int32_t{address.slot});
    }
    return true;
  }
  bool Next(TRZRecordAddress& address) override { return Step(address, true); }
  bool Prior(TRZRecordAddress& address) override { return Step(address, false); }
  void Read(const TRZRecordAddress& address, uint8_t* buffer) override {
    if (invalid_ || buffer == nullptr) return;
    const uint8_t* stored =
        LoadValid(address.page_no) ? View().StoredRecord(address.slot) : nullptr;
    if (stored == nullptr) throw ERZException(read_error_, "Record not found");
    // Without BLOB slots (the only fields whose memory slot is longer than
    // their stored bytes) both layouts are the same bytes.
    if (manager_.stored_record_size_ == manager_.RecordSize()) {
      std::memcpy(buffer, stored, static_cast<size_t>(manager_.stored_record_size_));
    } else {
      manager_.fields_.ConvertStoredToMemoryRecord(stored, buffer);
    }
  }
  // The page stays got until the next move, so a walk may read the record
  // on it; a record the layouts part on, or one not there, is read.
  const uint8_t* InPlace(const TRZRecordAddress& address) override {
    if (invalid_ || manager_.stored_record_size_ != manager_.RecordSize()) return nullptr;
    const uint8_t* stored =
        LoadValid(address.page_no) ? View().StoredRecord(address.slot) : nullptr;
    if (stored != nullptr) PrefetchAfter(stored, address.slot);
    return stored;
  }

 private:
  TRZSmallRecordPage View() {
    return TRZSmallRecordPage(*page_, manager_.records_per_page_, manager_.stored_record_size_);
  }
  // A move and the read after it stay on one page: it is got once.
  bool LoadValid(int32_t page_no) {
    if (page_.Holds(page_no)) return loaded_valid_;
    page_.Load(session_id_, page_no);
    loaded_valid_ = manager_.IsValidPage(*page_);
    return loaded_valid_;
  }
  // A page the tree lists: anything but a sound page of the table raises.
  void LoadListed(int32_t page_no, int32_t listed) {
    manager_.LoadListedPage(page_, session_id_, page_no, listed);
    loaded_valid_ = true;
  }
  // False, with the page released, when the page cannot be read and the
  // manager lets the walk step over it.
  bool TryLoadListed(int32_t page_no, int32_t listed) {
    try {
      LoadListed(page_no, listed);
      return true;
    } catch (const ERZException& error) {
      page_.Release();
      if (!manager_.StepOverUnreadPage(page_no, listed, error.what())) throw;
      return false;
    }
  }
  // Loads the page the path stands on. A page that cannot be read is
  // stepped over, when the manager allows it, to the next page listed in
  // the direction; false when none is left.
  bool LoadReadableListed(bool forward) {
    TRZBTreeRecordPageIndex& pages = manager_.pages_;
    for (;;) {
      const int32_t page_no = pages.GetPageAtPath(session_id_, path_);
      if (TryLoadListed(page_no, pages.GetValue(session_id_, path_))) return true;
      int32_t neighbour = 0;
      if (!pages.StepPage(session_id_, page_no, forward, path_, neighbour)) return false;
    }
  }
  // The same over the pages found by their headers, from the index-th on.
  bool LoadReadableFound(int64_t index, bool forward) {
    const std::vector<FoundPage>& found = *manager_.found_pages_;
    for (; index >= 0 && index < static_cast<int64_t>(found.size()); index += forward ? 1 : -1) {
      const FoundPage& page = found[static_cast<size_t>(index)];
      if (TryLoadListed(page.page_no, page.records)) return true;
    }
    return false;
  }
  // The index of the found page after (before) page_no.
  int64_t FoundNeighbour(int32_t page_no, bool forward) const {
    const std::vector<FoundPage>& found = *manager_.found_pages_;
    const auto at = std::lower_bound(
        found.begin(), found.end(), page_no,
        [](const FoundPage& page, int32_t number) { return page.page_no < number; });
    const int64_t index = at - found.begin();
    if (!forward) return index - 1;
    return at != found.end() && at->page_no == page_no ? index + 1 : index;
  }
  // A move over the list of record pages; once the list cannot be read and
  // a salvage steps over it, over the pages found by their headers instead.
  bool OverPages(const std::function<bool()>& over_list, const std::function<bool()>& over_found) {
    if (!manager_.found_pages_) {
      try {
        return over_list();
      } catch (const ERZException& error) {
        page_.Release();
        path_.Clear();
        if (!manager_.FindPagesByHeader(session_id_, error.what())) throw;
      }
    }
    return over_found();
  }
  TRZRecordAddress Edge(bool first) {
    TRZBTreeRecordPageIndex& pages = manager_.pages_;
    const bool found = OverPages(
        [&] {
          return (first ? pages.GoFirst(session_id_, path_) : pages.GoLast(session_id_, path_)) &&
                 LoadReadableListed(first);
        },
        [&] {
          const auto last = static_cast<int64_t>(manager_.found_pages_->size()) - 1;
          return LoadReadableFound(first ? 0 : last, first);
        });
    if (!found) {
      path_.Clear();
      throw ERZException(first ? 20143 : 20144, "Record not found");
    }
    path_changes_ = manager_.change_counter_;
    read_error_ = first ? 20146 : 20148;
    return first ? View().FirstRecord() : View().LastRecord();
  }
  bool Step(TRZRecordAddress& address, bool forward) {
    // The walk's own page was sound when it stepped onto it; an address
    // given from outside may be stale, and names no record then.
    if (!LoadValid(address.page_no)) {
      invalid_ = true;
      return false;
    }
    read_error_ = forward ? 20145 : 20147;
    TRZRecordAddress on_page = address;
    if (forward ? View().NextRecord(on_page) : View().PriorRecord(on_page)) {
      address = on_page;
      return true;
    }
    const bool found = OverPages(
        [&] {
          int32_t neighbour = 0;
          // The page index's path is kept from page to page while the table
          // stays as it was: one step along a leaf instead of a search per
          // page.
          TRZBTreeRecordPageIndex& pages = manager_.pages_;
          if (path_changes_ != manager_.change_counter_) path_.Clear();
          path_changes_ = manager_.change_counter_;
          if (!pages.StepPage(session_id_, address.page_no, forward, path_, neighbour)) {
            return false;
          }
          read_error_ = forward ? 20146 : 20148;
          if (forward) ReadAheadFrom(address.page_no, neighbour);
          return LoadReadableListed(forward);
        },
        [&] {
          read_error_ = forward ? 20146 : 20148;
          return LoadReadableFound(FoundNeighbour(address.page_no, forward), forward);
        });
    if (!found) return false;
    address = forward ? View().FirstRecord() : View().LastRecord();
    return true;
  }

  // A test of a record in place reads a few of its bytes at a time, each
  // waiting for memory, where a copy would have streamed the record: the
  // slots the walk meets next are asked for while this one is tested.
  void PrefetchAfter(const uint8_t* stored, int32_t slot) const {
    const int32_t size = manager_.stored_record_size_;
    const int32_t slots = std::min(kPrefetchedSlots, manager_.records_per_page_ - 1 - slot);
    for (int64_t at = size; at <= int64_t{slots} * size; at += kCacheLine) {
      __builtin_prefetch(stored + at);
    }
  }

  void ReadAheadFrom(int32_t left, int32_t next) {
    TRZPageManager& store = manager_.store_;
    if (next <= left || next - left > kReadAheadGap || store.IsCached(next) ||
        manager_.PageCheckSkipped()) {
      return;
    }
    const int32_t table_id = manager_.table_id_;
    const bool passing =
        store.PassesThroughRing(manager_.RecordCount() / manager_.records_per_page_);
    store.ReadAhead(session_id_, next, std::max(kReadAheadBytes / store.PageSize(), 2), passing,
                    [table_id](const uint8_t* stored) {
                      return IsTablesRecordPage(stored, table_id);
                    });
  }

  TRZDiskRecordManager& manager_;
  int32_t session_id_;
  TRZLoadedPage page_;
  TRZKeyPath path_;
  int32_t path_changes_ = 0;
  bool loaded_valid_ = false;
  bool listed_;
  bool invalid_ = false;
  int32_t read_error_ = 20145;
};

TRZDiskRecordManager::TRZDiskRecordManager(TRZPageManager& store, TRZBaseFieldManager& fields,
                                           int32_t table_id, int32_t memory_record_size,
                                           int32_t stored_record_size)
    : TRZBaseRecordManager(memory_record_size),
      pages_(store),
      store_(store),
      fields_(fields),
      table_id_(table_id) {
  SetRecordLayout(stored_record_size);
}

void TRZDiskRecordManager::SetRecordLayout(int32_t stored_record_size) {
  stored_record_size_ = stored_record_size;
  records_per_page_ = RecordsPerPageFor(store_.DataSize(), stored_record_size);
  if (records_per_page_ == 0) {
    throw ERZException(20174,
                       "Cannot create table. Record is too large to fit in current database page. "
                       "Please increase page size of database file or decrease record size");
  }
  stored_record_ = NewKeyBuffer(stored_record_size);
  pages_.SetRecordsPerPage(records_per_page_);
  record_count_ = 0;
  change_counter_ = 0;
}

void TRZDiskRecordManager::ReadAheadRecords(int32_t session_id,
                                            const std::vector<TRZRecordAddress>& addresses) {
  if (PageCheckSkipped()) return;
  std::vector<int32_t> pages;
  pages.reserve(addresses.size());
  for (const TRZRecordAddress& address : addresses) pages.push_back(address.page_no);
  const int32_t table_id = table_id_;
  store_.ReadPages(session_id, std::move(pages), [table_id](const uint8_t* stored) {
    return IsTablesRecordPage(stored, table_id);
  });
}

bool TRZDiskRecordManager::IsValidPage(const TRZPage& page) const {
  return PageCheckSkipped() || IsTablesRecordPage(page.GetBuffer(), table_id_);
}

TRZPage& TRZDiskRecordManager::LoadListedPage(TRZLoadedPage& loaded, int32_t session_id,
                                              int32_t page_no, int32_t listed) const {
  TRZPage* page = nullptr;
  try {
    page = &loaded.Load(session_id, page_no);
  } catch (const ERZException& error) {
    if (error.NativeError() != kChecksumError) throw;
    throw ERZException::CreateFmt(kChecksumError, "Check CRC failed. Table: %s, PageNo: %d",
                                  TableName(), page_no);
  }
  const uint8_t* stored = page->GetBuffer();
  // A copy takes a page whatever its header says, yet not a page whose
  // records are not the ones listed: a foreign or stale page would bring
  // records that are not the table's.
  if (!PageCheckSkipped() && (std::memcmp(stored + kPageSignatureOffset, "ABSP", 4) != 0 ||
                              !IsTablesRecordPage(stored, table_id_))) {
    throw ERZException::CreateFmt(
        20153,
        "Invalid page %d in table %s. Possibly data is corrupted. Expected type %d and owner %d, "
        "but found type %d, owner %d and version %d",
        page_no, TableName(), int32_t{kRecordPageType}, table_id_,
        int32_t{LoadValue<uint16_t>(stored + kPageTypeOffset)},
        static_cast<int32_t>(LoadLE32(stored + kPageOwnerOffset)),
        LoadValue<int32_t>(stored + kPageVersionOffset));
  }
  const TRZSmallRecordPage view(*page, records_per_page_, stored_record_size_);
  const int32_t count = view.CountRecords();
  if ((listed >= 0 && count != listed) || view.MarksPastLastSlot()) {
    throw ERZException::CreateFmt(
        20140, "Invalid number of records on page %d in table %s: %d, but %d listed", page_no,
        TableName(), count, listed);
  }
  return *page;
}

bool TRZDiskRecordManager::StepOverUnreadPage(int32_t page_no, int32_t records,
                                              const std::string& reason) const {
  return unread_page_step_ && unread_page_step_({TableName(), page_no, records, reason});
}

bool TRZDiskRecordManager::FindPagesByHeader(int32_t session_id, const std::string& reason) {
  if (found_pages_) return true;
  if (!unread_page_step_ || !unread_page_step_({TableName(), -1, -1, reason, true})) return false;
  std::vector<FoundPage> found;
  TRZLoadedPage page(store_);
  const int32_t count = store_.GetPageCount();
  for (int32_t page_no = 0; page_no < count; ++page_no) {
    try {
      page.Load(session_id, page_no);
    } catch (const ERZException&) {
      // Unreadable, or not a page that holds data: its header says nothing.
      continue;
    }
    const uint8_t* stored = page->GetBuffer();
    if (std::memcmp(stored + kPageSignatureOffset, "ABSP", 4) != 0 ||
        !IsTablesRecordPage(stored, table_id_)) {
      continue;
    }
    const TRZSmallRecordPage view(*page, records_per_page_, stored_record_size_);
    const int32_t records = view.CountRecords();
    if (records > 0 && !view.MarksPastLastSlot()) found.push_back({page_no, records});
  }
  found_pages_ = std::move(found);
  return true;
}

void TRZDiskRecordManager::DropStorage(int32_t session_id) {
  RemoveAllRecords(session_id);
  pages_.DropStorage(session_id);
}

void TRZDiskRecordManager::SaveCounters(std::vector<uint8_t>& buffer, int32_t& offset) const {
  if (offset < 0 || int64_t{offset} + 8 > static_cast<int64_t>(buffer.size())) {
    throw ERZException(20164, "Invalid table header data");
  }
  StoreLE32(buffer.data() + offset, static_cast<uint32_t>(change_counter_));
  StoreLE32(buffer.data() + offset + 4, static_cast<uint32_t>(record_count_));
  offset += 8;
}

void TRZDiskRecordManager::LoadCounters(const std::vector<uint8_t>& buffer, int32_t& offset) {
  if (offset < 0 || int64_t{offset} + 8 > static_cast<int64_t>(buffer.size())) {
    throw ERZException(20164, "Invalid table header data");
  }
  const auto changes = static_cast<int32_t>(LoadLE32(buffer.data() + offset));
  const auto count = static_cast<int32_t>(LoadLE32(buffer.data() + offset + 4));
  if (count < 0) throw ERZException(20164, "Invalid table header data");
  change_counter_ = changes;
  record_count_ = count;
  offset += 8;
}

void TRZDiskRecordManager::RemoveAllRecords(int32_t session_id) {
  int32_t page_no = 0;
  int64_t steps = 0;
  bool more = pages_.FirstPage(session_id, page_no);
  while (more) {
    if (++steps > store_.GetPageCount()) throw ERZException(20104, "Invalid page number");
    const int32_t removed = page_no;
    more = pages_.NextPage(session_id, removed, page_no);
    store_.RemovePage(session_id, removed);
  }
  pages_.EmptyStorage(session_id);
  record_count_ = 0;
  change_counter_ = 0;
}

bool TRZDiskRecordManager::InsertRecord(int32_t session_id, const uint8_t* record,
                                        TRZRecordAddress& address) {
  TRZLoadedPage page(store_);
  int32_t page_no = -1;
  TRZKeyPath entry;
  bool new_page = false;
  bool slot_taken = false;
  try {
    if (pages_.FindPageWithFreeSlot(session_id, page_no, &entry)) {
      page.Load(session_id, page_no);
      if (!IsValidPage(*page)) throw ERZException(20141, "Cannot add record to page. Page is full");
    } else {
      page.Add(session_id, kRecordPageType);
      new_page = true;
      page_no = page->PageNumber();
      StoreLE32(page->GetBuffer() + kPageOwnerOffset, static_cast<uint32_t>(table_id_));
    }
    fields_.ConvertMemoryToStoredRecord(record, stored_record_.get());
    TRZSmallRecordPage view(*page, records_per_page_, stored_record_size_);
    const TRZRecordAddress added = view.AddRecord(stored_record_.get());
    slot_taken = true;
    pages_.AddRecord(session_id, page_no, new_page ? nullptr : &entry);
    address = added;
    ++record_count_;
    ++change_counter_;
    return true;
  } catch (...) {
    // Undo what this insert did itself; a tree change cut short is left to
    // the rollback of the session's pages, which the table does.
    try {
      if (slot_taken && !new_page) {
        TRZSmallRecordPage view(*page, records_per_page_, stored_record_size_);
        view.DeleteRecord(address.slot);
      }
      page.Release();
      if (new_page) store_.RemovePage(session_id, page_no);
    } catch (...) {
      // The insert reports false in any case.
    }
    return false;
  }
}

bool TRZDiskRecordManager::UpdateRecord(int32_t session_id, const uint8_t* record,
                                        const TRZRecordAddress& address) {
  TRZLoadedPage page(store_);
  if (!IsValidPage(page.Load(session_id, address.page_no))) return false;
  fields_.ConvertMemoryToStoredRecord(record, stored_record_.get());
  TRZSmallRecordPage view(*page, records_per_page_, stored_record_size_);
  if (!view.UpdateRecord(stored_record_.get(), address.slot)) return false;
  ++change_counter_;
  return true;
}

bool TRZDiskRecordManager::DeleteRecord(int32_t session_id, TRZRecordAddress& address) {
  TRZLoadedPage page(store_);
  if (!IsValidPage(page.Load(session_id, address.page_no))) return false;
  TRZSmallRecordPage view(*page, records_per_page_, stored_record_size_);
  if (!view.DeleteRecord(address.slot)) return false;
  const bool emptied = view.CountRecords() == 0;
  page.Release();
  if (emptied) store_.RemovePage(session_id, address.page_no);
  pages_.RemoveRecord(session_id, address.page_no);
  --record_count_;
  ++change_counter_;
  return true;
}

void TRZDiskRecordManager::GetRecord(int32_t session_id, RecordRequest& request) {
  PageNavigator navigator(*this, session_id, request.listed);
  Navigate(request, navigator);
  if (navigator.invalid()) request.result = kNoSuchRecord;
}

void TRZDiskRecordManager::WalkRecords(int32_t session_id, RecordRequest& request,
                                       const std::function<bool(const RecordRequest&)>& visit) {
  // The page stays got from one record to the next; a change to the table
  // made while visiting may have moved or freed it.
  PageNavigator navigator(*this, session_id);
  for (;;) {
    Navigate(request, navigator);
    if (navigator.invalid()) request.result = kNoSuchRecord;
    if (request.result != kRecordDelivered) return;
    const int32_t changes = change_counter_;
    if (!visit(request)) return;
    if (change_counter_ != changes) navigator.Forget();
  }
}

int32_t TRZDiskRecordManager::CompareRecordAddresses(const TRZRecordAddress& a,
                                                     const TRZRecordAddress& b) {
  if (a.page_no != b.page_no) return a.page_no < b.page_no ? -1 : 1;
  if (a.slot != b.slot) return a.slot < b.slot ? -1 : 1;
  return 0;
}

int64_t TRZDiskRecordManager::GetApproxRecNo(int32_t /*session_id*/,
                                             const TRZRecordAddress& /*address*/) {
  return record_count_ / 2;
}

TRZRecordAddress TRZDiskRecordManager::RecordAtRecNo(int32_t session_id, int64_t rec_no) {
  int32_t page_no = 0;
  int32_t index = 0;
  pages_.PageOfRecNo(session_id, rec_no - 1, page_no, index);
  TRZLoadedPage page(store_);
  LoadListedPage(page, session_id, page_no, -1);
  return TRZSmallRecordPage(*page, records_per_page_, stored_record_size_).RecordByIndex(index);
}

int64_t TRZDiskRecordManager::RecNoOfRecord(int32_t session_id, const TRZRecordAddress& address) {
  TRZLoadedPage page(store_);
  page.Load(session_id, address.page_no);
  const int32_t before =
      TRZSmallRecordPage(*page, records_per_page_, stored_record_size_).CountBefore(address.slot);
  page.Release();
  return pages_.RecNoOfPage(session_id, address.page_no, before) + 1;
}

}  // namespace rz
