#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace rz {

// A record's place: a 32-bit page (or slot) number and a 16-bit slot.
struct TRZRecordAddress {
  int32_t page_no = 0;
  uint16_t slot = 0;
  bool operator==(const TRZRecordAddress&) const = default;
};

enum : uint8_t { kRequestCurrent = 0, kRequestNext = 1, kRequestPrior = 2 };
enum : uint8_t {
  kRecordDelivered = 0,
  kNoRecordBefore = 1,
  kNoRecordAfter = 2,
  kNoSuchRecord = 3,
};

// The table layer's request for one record, answered by a record manager or
// an index.
struct RecordRequest {
  uint8_t mode = kRequestCurrent;
  int32_t index_id = -1;
  TRZRecordAddress address;
  uint8_t* record_buffer = nullptr;
  bool bof = false;  // before the first record: next yields the first
  bool eof = false;  // after the last record: prior yields the last
  uint8_t result = kNoSuchRecord;
  // The address of a current request comes from one of the table's own
  // indexes, not from a cursor that may have stood there since: a record
  // missing there is damage, which a store that can tell raises.
  bool listed = false;
  // Set by a walk: a delivered record may be left where the storage keeps
  // it when its bytes there are the memory layout, and `record` then
  // points there (valid until the walk moves on) instead of at the buffer.
  bool in_place = false;
  // Where the delivered record can be read: the buffer, or its bytes in
  // the storage for an in-place walk.
  const uint8_t* record = nullptr;
};

// Given each record a scan keeps: its address and its record (memory layout).
using TRZMatchVisit = std::function<void(const TRZRecordAddress&, const uint8_t*)>;

// The record store of a table: whole memory records under record addresses.
class TRZBaseRecordManager {
 public:
  explicit TRZBaseRecordManager(int32_t record_size) : record_size_(record_size) {}
  virtual ~TRZBaseRecordManager() = default;
  TRZBaseRecordManager(const TRZBaseRecordManager&) = delete;
  TRZBaseRecordManager& operator=(const TRZBaseRecordManager&) = delete;

  virtual void RemoveAllRecords(int32_t session_id) = 0;
  // Never raises: a failure returns false and leaves the counts unchanged.
  virtual bool InsertRecord(int32_t session_id, const uint8_t* record,
                            TRZRecordAddress& address) = 0;
  virtual bool UpdateRecord(int32_t session_id, const uint8_t* record,
                            const TRZRecordAddress& address) = 0;
  // The address may be changed (see the storage).
  virtual bool DeleteRecord(int32_t session_id, TRZRecordAddress& address) = 0;
  // Answers the request: result 0 with the record copied into the buffer,
  // 1 nothing before, 2 nothing after (or no records), 3 no such record or
  // a mode that does not fit the flags. The address is written back always.
  virtual void GetRecord(int32_t session_id, RecordRequest& request) = 0;
  // GetRecord repeated with the request's mode while records come and
  // `visit` wants more: a scan's walk, which a storage may serve without
  // looking up each record's page again, and with the request's in_place
  // without copying each record (RecordRequest::record).
  virtual void WalkRecords(int32_t session_id, RecordRequest& request,
                           const std::function<bool(const RecordRequest&)>& visit);
  // A scan about to read the records at these addresses (an index range's,
  // scattered over the table) says so: a storage that reads several pages
  // in one go faster than one by one gets their pages in together. Only a
  // hint: each record is still read and checked as it is asked for.
  virtual void ReadAheadRecords(int32_t /*session_id*/,
                                const std::vector<TRZRecordAddress>& /*addresses*/) {}
  // The sign of a - b in the storage's record order.
  virtual int32_t CompareRecordAddresses(const TRZRecordAddress& a, const TRZRecordAddress& b) = 0;
  // 1-based approximate position; -1 for an address without a record.
  virtual int64_t GetApproxRecNo(int32_t session_id, const TRZRecordAddress& address) = 0;

  int64_t RecordCount() const { return record_count_; }
  int32_t ChangeCounter() const { return change_counter_; }
  int32_t RecordSize() const { return record_size_; }

 protected:
  // The answer table every storage follows; the storage supplies the moves.
  class Navigator {
   public:
    virtual ~Navigator() = default;
    virtual TRZRecordAddress First() = 0;
    virtual TRZRecordAddress Last() = 0;
    virtual bool Exists(const TRZRecordAddress& address) = 0;
    // Move to the next (prior) record; false when there is none.
    virtual bool Next(TRZRecordAddress& address) = 0;
    virtual bool Prior(TRZRecordAddress& address) = 0;
    virtual void Read(const TRZRecordAddress& address, uint8_t* buffer) = 0;
    // The record's bytes where the storage keeps them, when they are the
    // memory layout and stay put until the next move; nullptr when the
    // record must be read into a buffer.
    virtual const uint8_t* InPlace(const TRZRecordAddress& /*address*/) { return nullptr; }
  };
  void Navigate(RecordRequest& request, Navigator& navigator) const;

  int64_t record_count_ = 0;
  int32_t change_counter_ = 0;

 private:
  int32_t record_size_;
};

}  // namespace rz
