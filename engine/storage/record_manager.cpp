/*
 * Answers requests for the current, next or prior record by applying one set of rules to the moves
 * a storage supplies through Navigator. On delivery Navigate leaves the new address in the request
 * and clears bof and eof, so a GetRecord built on it can be repeated by WalkRecords with the same
 * request.
 */
#include "engine/storage/record_manager.h"

namespace rz {

void TRZBaseRecordManager::WalkRecords(int32_t session_id, RecordRequest& request,
                                       const std::function<bool(const RecordRequest&)>& visit) {
  do {
    GetRecord(session_id, request);
  } while (request.result == kRecordDelivered && visit(request));
}

void TRZBaseRecordManager::Navigate(RecordRequest& request, Navigator& navigator) const {
  TRZRecordAddress& address = request.address;
  bool found = false;
  // Checked before the flags and the mode, so an empty table gives this answer even to prior from
  // bof.
  if (record_count_ == 0) {
    request.result = kNoRecordAfter;
    return;
  }
  if (request.bof || request.eof) {
    if (request.mode == kRequestCurrent) {
      request.result = kNoSuchRecord;
      return;
    }
    bool from_start = request.bof;
    bool toward_start = request.mode == kRequestPrior;
    // Prior from bof and next from eof lead out of the table; the flags stay set.
    if (from_start == toward_start) {
      request.result = from_start ? kNoRecordBefore : kNoRecordAfter;
      return;
    }
    address = from_start ? navigator.First() : navigator.Last();
    request.bof = false;
    request.eof = false;
    found = true;
  } else if (request.mode == kRequestCurrent) {
    found = navigator.Exists(address);
    if (!found) request.result = kNoSuchRecord;
  } else if (request.mode == kRequestNext) {
    found = navigator.Next(address);
    if (!found) request.result = kNoRecordAfter;
  } else {
    found = navigator.Prior(address);
    if (!found) request.result = kNoRecordBefore;
  }
  if (!found) return;
  request.record = request.in_place ? navigator.InPlace(address) : nullptr;
  if (request.record == nullptr) {
    navigator.Read(address, request.record_buffer);
    request.record = request.record_buffer;
  }
  request.result = kRecordDelivered;
}

}  // namespace rz
