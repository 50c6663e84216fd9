#pragma once

// The records of a table in the database file: fixed-size slots on record
// pages (record_page.h), the pages listed with their record counts in the
// table's record-page tree. A page exists while it holds a record. Pages
// are read through the session's page copies, and a page counts as the
// table's only when its header says so (type 10, the table's ID as owner,
// a live version stamp), so a stale address never reaches another table's
// record.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/database_data.h"
#include "engine/storage/disk_table/loaded_page.h"
#include "engine/storage/disk_table/page_index.h"
#include "engine/storage/page_manager.h"
#include "engine/storage/record_manager.h"
#include "engine/values/value_buffer.h"
#include "platform/rtl/stream.h"

namespace rz {

class TRZBaseFieldManager;
class TRZPage;

class TRZDiskRecordManager : public TRZBaseRecordManager {
 public:
  // Lays the table out (SetRecordLayout); 20174 when a stored record does
  // not fit a page. The store and the field manager are borrowed.
  TRZDiskRecordManager(TRZPageManager& store, TRZBaseFieldManager& fields, int32_t table_id,
                       int32_t memory_record_size, int32_t stored_record_size);

  // While it answers true every page is taken as the table's (tables being
  // copied, files of old formats).
  void SetPageCheckSkipped(std::function<bool()> skipped) { page_check_skipped_ = skipped; }
  // The table's name, for the errors that report a damaged page.
  void SetTableName(std::function<std::string()> name) { table_name_ = std::move(name); }
  // Asked with a listed record page that cannot be read, or with a page of
  // the list itself: true lets a walk step over the record page to the next
  // one the table lists, and over the list to the record pages whose
  // headers name the table, as a salvage does.
  using TRZUnreadPageStep = std::function<bool(TRZUnreadPage page)>;
  void SetUnreadPageStep(TRZUnreadPageStep step) { unread_page_step_ = std::move(step); }

  void CreateStorage() { pages_.CreateStorage(kSystemSessionId); }
  void DropStorage(int32_t session_id);
  // The tree's root in the table's metadata stream.
  void SaveRoot(plat::TStream& stream) const { pages_.SaveRoot(stream); }
  void LoadRoot(plat::TStream& stream) { pages_.LoadRoot(stream); }
  // The change counter and the record count as two int32 at offset, which
  // moves past them. Loading raises 20164 when they do not fit the buffer
  // or the count is negative.
  void SaveCounters(std::vector<uint8_t>& buffer, int32_t& offset) const;
  void LoadCounters(const std::vector<uint8_t>& buffer, int32_t& offset);
  // The address of the 1-based rec_no-th record in page order (20113 past
  // the end) and the 1-based number of the record at address.
  TRZRecordAddress RecordAtRecNo(int32_t session_id, int64_t rec_no);
  int64_t RecNoOfRecord(int32_t session_id, const TRZRecordAddress& address);

  void RemoveAllRecords(int32_t session_id) override;
  // Never raises: on false the manager's own changes (the slot, a new page)
  // are undone and the counts are as before.
  bool InsertRecord(int32_t session_id, const uint8_t* record, TRZRecordAddress& address) override;
  // False, changing nothing, for an empty slot or a page that is not the
  // table's.
  bool UpdateRecord(int32_t session_id, const uint8_t* record,
                    const TRZRecordAddress& address) override;
  bool DeleteRecord(int32_t session_id, TRZRecordAddress& address) override;
  void GetRecord(int32_t session_id, RecordRequest& request) override;
  void WalkRecords(int32_t session_id, RecordRequest& request,
                   const std::function<bool(const RecordRequest&)>& visit) override;
  // The pages that hold the table's records (by their headers) are cached;
  // none while the page check is skipped.
  void ReadAheadRecords(int32_t session_id,
                        const std::vector<TRZRecordAddress>& addresses) override;
  int32_t CompareRecordAddresses(const TRZRecordAddress& a, const TRZRecordAddress& b) override;
  int64_t GetApproxRecNo(int32_t session_id, const TRZRecordAddress& address) override;

  int32_t RecordsPerPage() const { return records_per_page_; }
  int32_t StoredRecordSize() const { return stored_record_size_; }
  TRZBTreeRecordPageIndex& Pages() { return pages_; }
  // Whether the loaded page holds records of this table.
  bool IsValidPage(const TRZPage& page) const;
  // Loads a page the record-page tree lists with `listed` records (-1 when
  // not known) and raises unless it is a sound record page of the table:
  // 20153 when its header is not a live record page of the table, 20140
  // when its bitmap marks another number of records or a slot past the
  // last, 30446 when it fails its checksum; each message names the table.
  // While the page check is skipped the header is not tested.
  TRZPage& LoadListedPage(TRZLoadedPage& page, int32_t session_id, int32_t page_no,
                          int32_t listed) const;

 private:
  class PageNavigator;

  void SetRecordLayout(int32_t stored_record_size);
  bool StepOverUnreadPage(int32_t page_no, int32_t records, const std::string& reason) const;
  // Once the list of record pages could not be read (why), and a salvage
  // steps over it: the table's record pages, found by their headers, in
  // page order, which is the list's order. False when no salvage runs.
  bool FindPagesByHeader(int32_t session_id, const std::string& reason);
  bool PageCheckSkipped() const { return page_check_skipped_ && page_check_skipped_(); }
  std::string TableName() const { return table_name_ ? table_name_() : std::string(); }

  TRZBTreeRecordPageIndex pages_;
  TRZPageManager& store_;
  TRZBaseFieldManager& fields_;
  int32_t records_per_page_ = 0;
  int32_t stored_record_size_ = 0;
  EngineBlock stored_record_;
  int32_t table_id_;
  std::function<bool()> page_check_skipped_;
  std::function<std::string()> table_name_;
  TRZUnreadPageStep unread_page_step_;
  struct FoundPage {
    int32_t page_no;
    int32_t records;
  };
  // Empty until FindPagesByHeader; a salvage only reads, so they stay the
  // table's pages while it lasts.
  std::optional<std::vector<FoundPage>> found_pages_;
};

}  // namespace rz
