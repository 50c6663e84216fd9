#pragma once

// The dataset over one local cursor: the framework asks for records,
// bookmarks, field values and edits, and each request goes to the cursor;
// the cursor's result codes of record writes become ERZEngineError.
//
// Record buffer. A buffer is the cursor's memory record, then the 6-byte
// bookmark (the record address: int32 page number, uint16 slot), one
// bookmark-flag byte (0 current, 1 BOF, 2 EOF, 3 inserted), then the
// framework's calculated-fields area. The cursor writes the bookmark of a
// record it inserts into that same place, so the buffer's layout up to the
// flag byte is the cursor's.
//
// Attachment. The dataset is attached to its database component while any
// of its DB flags is set (0 the cursor is open, 3 a table is managed, 4
// field definitions are read, 5 index definitions are read or changed);
// clearing the last flag releases the database through its session.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/adv_field_defs.h"
#include "engine/components/adv_index_defs.h"
#include "engine/components/database.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/local_blob_stream.h"
#include "platform/data/dataset.h"

namespace rz {

enum TRZDBFlag : int32_t {
  kDBFlagCursorOpen = 0,
  kDBFlagTableManagement = 3,
  kDBFlagFieldDefs = 4,
  kDBFlagIndexDefs = 5,
  kDBFlagCount = 16,
};

// The six key buffers of ranges and key searches.
enum TRZKeyIndex : int32_t {
  kKeyLookup = 0,
  kKeyRangeStart = 1,
  kKeyRangeEnd = 2,
  kKeyCurrentRangeStart = 3,
  kKeyCurrentRangeEnd = 4,
  kKeySaved = 5,
  kKeyBufferCount = 6,
};

// The engine's "Nil pointer occured" with the raise site's own code.
[[noreturn]] void RaiseNilPointer(int32_t code);

class TRZDataSet : public plat::TDataSet, public TRZAttachedDataSet, public TRZSessionUser {
 public:
  explicit TRZDataSet(plat::TComponent* owner = nullptr);
  // Frees a pending edit copy and closes for good.
  ~TRZDataSet() override;

  std::string CurrentVersion() const { return "4.81 "; }
  const std::string& DatabaseName() const { return database_name_; }
  // Inactive required; "Cannot perform this operation on an open database"
  // while still attached. InMemory follows the name ("MEMORY", any case).
  void SetDatabaseName(const std::string& name);
  const std::string& SessionName() const override { return session_name_; }
  void SetSessionName(const std::string& name) override;
  bool InMemory() const { return in_memory_; }
  // Inactive required; true also names the database "MEMORY".
  void SetInMemory(bool value);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }

  // The open cursor; null while closed.
  TRZLocalCursor* Cursor() const { return cursor_; }
  // The database component while any DB flag is set; null otherwise.
  TRZDatabase* Database() const { return database_; }
  // Attaches on the first flag set and releases on the last one cleared.
  virtual void SetDBFlag(int32_t flag, bool value);
  bool DBFlag(int32_t flag) const { return (db_flags_ & (1u << flag)) != 0; }

  // TRZAttachedDataSet.
  bool IsQuery() const override { return false; }
  void CloseAndRelease() override { Close(); }
  void DatabaseGone() override;

  // Cursor range reset, cursor on the active record, the named index (or
  // none) active, key fields recomputed.
  void SwitchToIndex(const std::string& index_name);
  int32_t KeyFieldCount() const { return static_cast<int32_t>(key_field_numbers_.size()); }
  // Whether the field is one of the active index's columns.
  bool GetIsIndexField(plat::TField* field) const;

  // Moves the cursor to the record number and re-reads around it.
  void SetRecNo(int32_t value) override;
  // A cursor that sees part of its table (a filter, a range, a live query's
  // condition) counts and numbers its records by marking each one.
  bool IsSequenced() override;
  int32_t CompareBookmarks(const plat::TBookmark& a, const plat::TBookmark& b) override;
  bool BookmarkValid(const plat::TBookmark& bookmark) override;
  bool Locate(const std::string& key_fields, const std::vector<plat::Variant>& key_values,
              plat::TLocateOptions options) override;
  std::vector<plat::Variant> Lookup(const std::string& key_fields,
                                    const std::vector<plat::Variant>& key_values,
                                    const std::string& result_fields) override;
  void SetFilterText(const std::string& text) override;
  void SetFiltered(bool value) override;
  void SetFilterOptions(plat::TFilterOptions options) override;
  void SetOnFilterRecord(TFilterRecordEvent handler) override;
  bool GetFieldData(plat::TField* field, void* buffer) override;
  void SetFieldData(plat::TField* field, const void* buffer) override;
  std::unique_ptr<plat::TStream> CreateBlobStream(plat::TField* field,
                                                  plat::TBlobStreamMode mode) override;

  // Whole values of the state's record for the SQL engine: field_no counts
  // the visible fields from 0, or with table_fields all fields of the
  // table (a BLOB field then goes through the visible field showing it).
  // BLOB contents move through a BLOB stream: an empty BLOB reads as NULL
  // of its type; a NULL value is written through the cursor.
  void GetFieldValue(TRZVariant& value, int32_t field_no, bool table_fields);
  void SetFieldValue(const TRZVariant& value, int32_t field_no, bool table_fields);
  // Restricts the open cursor to the named fields (shown under the aliases)
  // and reopens the dataset on that same cursor. When the reopening fails
  // the dataset is opened once more on the cursor and the failure raised.
  void SwitchToProjection(const std::vector<std::string>& field_names,
                          const std::vector<std::string>& alias_names);
  // A pushed-down search condition (owned by the caller) for the cursor.
  void SetQueryCondition(TRZExpression* condition);

  // The cursor's BLOB stream of the field on the active record (as for an
  // insert without one); null when the record is gone. Raises 10108 without
  // cursor and 10111 for a writing mode outside dsEdit and dsInsert.
  TRZLocalBLOBStream* OpenBlob(plat::TField* field, plat::TBlobStreamMode mode);
  // Writes a writing stream of the field back and frees its streams.
  void CloseBlob(plat::TField* field);
  // Re-reads the records when a BLOB stream found its record gone (once).
  void RefreshForMissingBlob();

 protected:
  // The cursor to open; null when the dataset has none to offer.
  virtual std::unique_ptr<TRZLocalCursor> CreateHandle() { return nullptr; }
  virtual void DestroyHandle();
  virtual void AfterOpenHook() {}
  // A cursor owned elsewhere, used but never freed.
  void SetHandedInCursor(TRZLocalCursor* cursor) { handed_in_cursor_ = cursor; }

  // TDataSet.
  plat::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(plat::TRecordBuffer& buffer) override;
  plat::TGetResult GetRecord(plat::TRecordBuffer buffer, plat::TGetMode mode,
                             bool do_check) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return cursor_ != nullptr; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalInitRecord(plat::TRecordBuffer buffer) override;
  void InternalInsert() override {}
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalAddRecord(plat::TRecordBuffer buffer, bool append) override;
  void InternalGotoBookmark(const plat::TBookmark& bookmark) override;
  void InternalSetToRecord(plat::TRecordBuffer buffer) override;
  void InternalRefresh() override;
  plat::TBookmark GetBookmarkData(plat::TRecordBuffer buffer) override;
  void SetBookmarkData(plat::TRecordBuffer buffer, const plat::TBookmark& bookmark) override;
  plat::TBookmarkFlag GetBookmarkFlag(plat::TRecordBuffer buffer) override;
  void SetBookmarkFlag(plat::TRecordBuffer buffer, plat::TBookmarkFlag flag) override;
  void ClearCalcFields(plat::TRecordBuffer buffer) override;
  int32_t GetRecordCount() override;
  int32_t GetRecNo() override;
  // A span of reads is a walk on the cursor's database: a table of a
  // shared file keeps the read lock of its first read to the span's end
  // (TRZDatabaseData::BeginWalkReads).
  void BeginReadSpan() override;
  void EndReadSpan() noexcept override;
  int32_t ReadSpanLetGo() override;
  bool GetCanModify() override { return !read_only_; }
  void OpenCursor() override;
  void CloseCursor() override;
  void InitRecord(plat::TRecordBuffer buffer) override;

  // Close, and where that raises (a Cancel, an event, the cursor) the
  // closing again without events, giving back the cursor and every DB flag
  // whatever fails on the way: afterwards the dataset is inactive and
  // attached to no database. Never raises. A destructor calls it while
  // what the cursor lives on still exists.
  void CloseForGood() noexcept;

  // The database through the session (connecting it), and its release.
  TRZDatabase& GetDatabase();
  void ReleaseDatabase(TRZDatabase& database);

  // Key buffers: a cursor memory record with the key information block
  // (modified, exclusive, field count: 0 means all) at the bookmark place.
  uint8_t* KeyBuffer(int32_t index);
  int32_t KeyBufferSize() const;
  void SetCurrentKeyBuffer(uint8_t* buffer) { current_key_buffer_ = buffer; }
  uint8_t* CurrentKeyBuffer() const { return current_key_buffer_; }
  static constexpr int32_t kKeyModified = 0;
  static constexpr int32_t kKeyExclusive = 1;
  static constexpr int32_t kKeyFieldCountAt = 2;
  uint8_t* KeyInfo(uint8_t* key_buffer) const;
  // Field numbers (1-based) of the active index's columns.
  const std::vector<uint16_t>& KeyFieldNumbers() const { return key_field_numbers_; }
  // Brings the cursor to the active record (after UpdateCursorPos).
  void SyncCursorToActiveRecord();

  plat::TFieldDefs& EditFieldDefs() { return FieldDefs(); }
  TRZAdvFieldDefs& AdvFieldDefs() { return adv_field_defs_; }
  TRZAdvIndexDefs& AdvIndexDefs() { return adv_index_defs_; }
  TRZFieldDefs& EngineFieldDefs() { return engine_field_defs_; }
  TRZIndexDefs& EngineIndexDefs() { return engine_index_defs_; }
  TRZConstraintDefs& ConstraintDefs() { return constraint_defs_; }
  TRZAdvFieldDefs& RestructureFieldDefs() { return restructure_field_defs_; }
  TRZAdvIndexDefs& RestructureIndexDefs() { return restructure_index_defs_; }
  // The framework and advanced field definitions from the cursor's.
  void ReadFieldDefsFrom(TRZLocalCursor& cursor);

 private:
  int32_t BookmarkOffset() const;
  uint8_t* StateBuffer();
  void SetBookmarkAddress(uint8_t* buffer, const TRZRecordAddress& address) const;
  TRZRecordAddress BookmarkAddress(const uint8_t* buffer) const;
  void ComputeKeyFields();
  // Forgets the key buffers (made again at their next use) and the range.
  void ResetKeyBuffers();
  void ActivateFilter();
  void DeactivateFilter();
  bool FilterCallback();
  void RequireCursor(int32_t code) const;
  // Runs `action` with the cursor's position and record buffer kept.
  void WithCursorKept(const std::function<void()>& action);
  bool LocateInTempBuffer(const std::string& key_fields,
                          const std::vector<plat::Variant>& key_values,
                          plat::TLocateOptions options);
  void CheckSessionBeforeAttach();
  // Frees the cursor (unless reopening on it) and clears DB flag 0.
  void ReleaseCursor();
  // The dataset field that shows a BLOB field by the numbering of
  // GetFieldValue; null for other fields.
  plat::TField* BlobFieldOf(int32_t field_no, bool table_fields) const;

  std::string current_version_;
  TRZLocalCursor* cursor_ = nullptr;
  std::unique_ptr<TRZLocalCursor> own_cursor_;
  TRZLocalCursor* handed_in_cursor_ = nullptr;
  std::string session_name_;
  uint8_t* filter_buffer_ = nullptr;
  std::vector<uint16_t> key_field_numbers_;
  int32_t key_size_ = 0;
  uint16_t db_flags_ = 0;
  TRZDatabase* database_ = nullptr;
  std::string database_name_;
  bool in_memory_ = false;
  bool read_only_ = false;
  std::vector<uint8_t> edit_copy_;
  TRZConstraintDefs constraint_defs_;
  TRZFieldDefs engine_field_defs_;
  TRZIndexDefs engine_index_defs_;
  TRZAdvIndexDefs adv_index_defs_;
  TRZAdvFieldDefs adv_field_defs_;
  TRZAdvIndexDefs restructure_index_defs_;
  TRZAdvFieldDefs restructure_field_defs_;
  std::vector<std::vector<uint8_t>> key_buffers_;
  uint8_t* current_key_buffer_ = nullptr;
  bool refreshing_ = false;
  // Closing keeps the cursor and the attachment (a reopen on the cursor).
  bool reopening_on_cursor_ = false;
  // The stored record a BLOB is read from while browsing.
  std::vector<uint8_t> blob_record_;
  // The running span of reads: its database and session.
  TRZDatabaseData* span_database_ = nullptr;
  int32_t span_session_ = -1;
};

}  // namespace rz
