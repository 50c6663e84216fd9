#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/component.h"
#include "platform/data/db_types.h"
#include "platform/data/field_defs.h"
#include "platform/data/fields.h"
#include "platform/rtl/stream.h"
#include "platform/rtl/variant.h"

namespace plat {

class TDataSource;

// The dataset protocol: navigation, editing, bookmarks, searching and the
// fields over records that a descendant supplies through record buffers.
//
// Buffer window. The dataset keeps BufferCount record buffers (the largest
// BufferCount of its data links, at least 1) holding consecutive records;
// BufferedCount of them are valid and ActiveRecord is the one the fields
// show. A descendant fills a buffer with GetRecord(buffer, gmCurrent /
// gmNext / gmPrior) relative to its cursor, which the dataset moves with
// InternalFirst, InternalLast and InternalSetToRecord (the buffer's
// bookmark). The dataset remembers which buffer the cursor sits on and puts
// it back (UpdateCursorPos) before it reads or changes; CursorPosChanged
// tells it that the descendant moved the cursor. One more buffer is the
// temporary buffer of searches; the calculated-fields buffer is whichever
// buffer OnCalcFields runs on.
//
// States. Inactive -> Browse by Open; Browse -> Edit (Edit), Insert (Insert,
// Append), back to Browse by Post or Cancel. Editing operations outside
// Browse raise EDatabaseError; Close cancels a pending edit. SetKey, Filter
// and CalcFields are states a descendant or OnCalcFields work in (the
// temporary states restore the previous one).
//
// Events go to data sources (and through them to data links) by DataEvent,
// except while DisableControls is in force: then only the fact that
// something changed is kept and EnableControls sends one dataset-changed
// event (and a state event if the state changed).
//
// A descendant's destructor calls Close: the buffers and the cursor are the
// descendant's, and the base destructor can no longer reach them.
class TDataSet : public TComponent {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet* dataset)>;
  using TFilterRecordEvent = std::function<void(TDataSet* dataset, bool& accept)>;
  using TDataSetErrorEvent =
      std::function<void(TDataSet* dataset, const std::exception& error, TDataAction& action)>;

  explicit TDataSet(TComponent* owner = nullptr);
  ~TDataSet() override;

  // Opening and closing.
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  // While loading, only remembered (applied in Loaded). Closing while
  // editing cancels the edit first.
  virtual void SetActive(bool value);
  TDataSetState State() const { return state_; }

  // Navigation. Each runs CheckBrowseMode (posting a pending edit) first.
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to `distance` records (negative: back); returns how many.
  int32_t MoveBy(int32_t distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return Active() && buffered_count_ == 0; }
  // 0 when inactive; otherwise the descendant's count (-1 when unknown).
  int32_t RecordCount();
  // 1-based position of the active record, -1 when unknown.
  int32_t RecNo();
  // By default moves by the difference to RecNo (nothing when unknown).
  virtual void SetRecNo(int32_t value);
  // Whether RecordCount and RecNo come without a pass over the records:
  // a grid numbers its scroll bar only then.
  virtual bool IsSequenced() { return true; }
  // Re-reads the window around the cursor's record (rmExact: that record
  // must still be there; rmCenter: it becomes the middle buffer).
  void Resync(TResyncMode mode);

  // Editing.
  void Insert();
  void Append();
  void Edit();
  // Required fields must have values ("Field '%s' must have a value").
  void Post();
  void Cancel();
  void Delete();
  void Refresh();
  // Posts a modified edit, cancels an unmodified one; requires an active
  // dataset.
  void CheckBrowseMode();
  void CheckActive() const;
  void CheckInactive() const;
  bool CanModify() { return GetCanModify(); }
  bool Modified() const { return modified_; }
  // Fills the new record with `values` in field order (Null skips) and
  // adds it through InternalAddRecord.
  void InsertRecord(const std::vector<Variant>& values) { AddRecord(values, false); }
  void AppendRecord(const std::vector<Variant>& values) { AddRecord(values, true); }

  // Bookmarks.
  TBookmark GetBookmark();
  // Raises EDatabaseError "Record not found" when it no longer leads to a
  // record.
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark);
  // < 0, 0, > 0 in record order; an empty bookmark counts as after every
  // other (two empty ones are equal).
  virtual int32_t CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // Searching. key_fields are names separated by ";", one value each.
  // Locate moves to the first matching record (true) or stays (false);
  // strings compare in the locale's order, with loCaseInsensitive without
  // regard to case and with loPartialKey as a prefix. Lookup reads
  // result_fields of the first matching record without moving; each value
  // is Null when none matches.
  virtual bool Locate(const std::string& key_fields, const std::vector<Variant>& key_values,
                      TLocateOptions options);
  virtual std::vector<Variant> Lookup(const std::string& key_fields,
                                      const std::vector<Variant>& key_values,
                                      const std::string& result_fields);

  // Filtering; the descendant applies it. Changing any of these on an active
  // dataset runs CheckBrowseMode first.
  const std::string& Filter() const { return filter_text_; }
  virtual void SetFilterText(const std::string& text);
  bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool value);
  TFilterOptions FilterOptions() const { return filter_options_; }
  virtual void SetFilterOptions(TFilterOptions options);
  const TFilterRecordEvent& OnFilterRecord() const { return on_filter_record_; }
  virtual void SetOnFilterRecord(TFilterRecordEvent handler);

  // Fields.
  TFields& Fields() { return fields_; }
  TField* FieldByName(const std::string& name) const { return fields_.FieldByName(name); }
  TField* FindField(const std::string& name) const { return fields_.FindField(name); }
  int32_t FieldCount() const { return fields_.Count(); }
  // Raises EDatabaseError "Field '%s' not found" for any missing name.
  std::vector<TField*> GetFieldList(const std::string& field_names) const;
  TFieldDefs& FieldDefs() { return field_defs_; }
  // Reads the field definitions (InternalInitFieldDefs) when out of date.
  void InitFieldDefs();
  bool AutoCalcFields() const { return auto_calc_fields_; }
  void SetAutoCalcFields(bool value) { auto_calc_fields_ = value; }
  // Clears every data field of the record being edited.
  void ClearFields();

  // Field data in native form (see TField), from the buffer the state
  // selects; false for Null. buffer nullptr asks only for null-ness.
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  // Stores native data (nullptr: Null). Implementations check the state,
  // call field->Validate(buffer) for data fields, store, and then send
  // DataEvent(deFieldChange, field) unless the state is CalcFields or Filter.
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  // A stream over a BLOB field's content of the active record.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

  // Reads that belong together: the records of one move, or one step of
  // a walk over the records (a report's counting step). A dataset over a
  // file shared with other processes may keep what it locks for one read
  // to the span's end, so the walk locks once: a span is short and asks
  // no question. Spans nest; the outermost one counts.
  //
  // A span whose read has to wait for a lock another process holds lets
  // go of what it kept first, so that a writer waiting for those locks
  // cannot wait on this read in turn (holding them through the wait could
  // deadlock two processes until a lock gives up). The reads before and
  // after the wait may then be of two commits. A caller that needs its
  // reads of several tables to be of one moment reads through Consistent,
  // which notices the letting go and reads again from the start: the
  // answer it returns comes from one run that held every lock it took to
  // its end, so no commit came between its reads.
  class ReadSpan {
   public:
    explicit ReadSpan(TDataSet& data) : data_(data) {
      if (data_.read_spans_ == 0) data_.BeginReadSpan();
      ++data_.read_spans_;
    }
    ~ReadSpan() {
      if (--data_.read_spans_ == 0) data_.EndReadSpan();
    }
    ReadSpan(const ReadSpan&) = delete;
    ReadSpan& operator=(const ReadSpan&) = delete;

    // Runs read in a span of data's reads and returns its answer; a run
    // during which the span let go of its locks runs again. read may run
    // more than once and must change nothing but what it answers.
    template <typename Read>
    static auto Consistent(TDataSet& data, Read read) {
      for (;;) {
        const ReadSpan span(data);
        const int32_t let_go = data.ReadSpanLetGo();
        auto answer = read();
        if (data.ReadSpanLetGo() == let_go) return answer;
      }
    }

   private:
    TDataSet& data_;
  };

  // Controls.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }
  // The master data source, when the dataset takes its records from one.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // Whether `source` leads back to this dataset through master sources (a
  // link from it would be circular).
  bool IsLinkedTo(const TDataSource* source) const;

  // Buffer window, for data links.
  int32_t BufferCount() const { return buffer_count_; }
  int32_t BufferedCount() const { return buffered_count_; }
  int32_t ActiveRecord() const { return active_record_; }
  // The active record's buffer; nullptr when there is none.
  TRecordBuffer ActiveBuffer() const;

  // Events.
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  // Errors of the edit operations: daFail raises, daAbort ends silently,
  // daRetry tries again.
  TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

  // Sends an event to the fields, the data sources and their links.
  virtual void DataEvent(TDataEvent event, intptr_t info);

 protected:
  // The record-buffer protocol a descendant implements.
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void InternalInsert() {}
  virtual void InternalEdit() {}
  virtual void InternalPost() = 0;
  virtual void InternalCancel() {}
  virtual void InternalDelete() = 0;
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void InternalRefresh() {}
  virtual TBookmark GetBookmarkData(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual void ClearCalcFields(TRecordBuffer) {}
  virtual int32_t GetRecordCount() { return -1; }
  // The outermost ReadSpan begins and ends; the end never raises.
  virtual void BeginReadSpan() {}
  virtual void EndReadSpan() noexcept {}
  // How often the running span let go of what it kept; 0 outside a span
  // and for a dataset whose spans keep nothing.
  virtual int32_t ReadSpanLetGo() { return 0; }
  // Resync's reads, without its span and its event: for a move whose own
  // reads and the window's are to be one span.
  void ReadWindowAround(TResyncMode mode);
  virtual int32_t GetRecNo() { return -1; }
  virtual bool GetCanModify() { return true; }
  // Opening: InternalOpen between the open events; override to attach.
  virtual void OpenCursor();
  virtual void CloseCursor();
  // Whether opening reads the first records into the buffers. Without, the
  // dataset opens at its end and reads at First.
  virtual bool ReadsRecordsOnOpen() const { return true; }
  // A fresh record for insert: InternalInitRecord, cleared calculated area,
  // flag bfInserted.
  virtual void InitRecord(TRecordBuffer buffer);
  virtual void DoOnNewRecord();
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  // Helpers for descendants.
  // Makes fields from the definitions when there are no persistent fields.
  bool DefaultFields() const { return default_fields_; }
  void CreateFields();
  // Gives calculated fields their offsets (CalcFieldsSize) and binds.
  void BindFields(bool binding);
  void DestroyFields();
  int32_t CalcFieldsSize() const { return calc_fields_size_; }
  // The buffer OnCalcFields is filling (in the CalcFields state).
  TRecordBuffer CalcBuffer() const { return calc_buffer_; }
  // Clears and computes the calculated fields of `buffer`.
  void GetCalcFields(TRecordBuffer buffer);
  TRecordBuffer TempBuffer() const { return buffers_.empty() ? nullptr : buffers_.back(); }
  // The buffer a temporary state reads (Filter: the record under test).
  TRecordBuffer FilterBuffer() const { return filter_buffer_; }
  // Enters a temporary state; RestoreState goes back without events.
  TDataSetState SetTempState(TDataSetState state, TRecordBuffer buffer = nullptr);
  void RestoreState(TDataSetState state);
  void SetState(TDataSetState state);
  void SetModified(bool value) { modified_ = value; }
  void CursorPosChanged() { current_record_ = -1; }
  void UpdateCursorPos();
  // The record matching key values into TempBuffer (cursor moved there);
  // used by Locate and Lookup.
  bool LocateRecord(const std::string& key_fields, const std::vector<Variant>& key_values,
                    TLocateOptions options);

 private:
  friend class TDataSource;
  friend class TDataLink;

  void SetBufferCount(int32_t count);
  void UpdateBufferCount();
  void ClearBuffers();
  void ReadRowsAfresh(const std::function<void()>& read);
  void ActivateBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  void GetNextRecords();
  void GetPriorRecords();
  void SetCurrentRecord(int32_t index);
  void MoveBuffer(int32_t from, int32_t to);
  void FreeBuffers();
  void BeginInsertAppend();
  void EndInsertAppend();
  void AddRecord(const std::vector<Variant>& values, bool append);
  void CheckRequiredFields();
  void DoInternalOpen();
  void DoInternalClose();
  // Runs `action`; on failure asks `error_event` whether to retry.
  void WithErrorEvent(const TDataSetErrorEvent& error_event, const std::function<void()>& action);
  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(this);
  }

  TDataSetState state_ = TDataSetState::dsInactive;
  bool streamed_active_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  bool auto_calc_fields_ = true;
  std::vector<TRecordBuffer> buffers_;  // buffer_count_ + 1 (the temporary buffer)
  int32_t buffer_count_ = 0;
  int32_t buffered_count_ = 0;
  int32_t active_record_ = 0;
  int32_t current_record_ = -1;
  TRecordBuffer calc_buffer_ = nullptr;
  TRecordBuffer filter_buffer_ = nullptr;
  int32_t calc_fields_size_ = 0;
  int32_t disable_count_ = 0;
  int32_t read_spans_ = 0;
  TDataSetState disable_state_ = TDataSetState::dsInactive;
  bool pending_change_ = false;
  std::string filter_text_;
  bool filtered_ = false;
  TFilterOptions filter_options_ = 0;
  TFilterRecordEvent on_filter_record_;
  TFields fields_;
  TFieldDefs field_defs_;
  bool default_fields_ = false;
  std::vector<std::unique_ptr<TField>> owned_fields_;
  std::vector<TDataSource*> data_sources_;
};

}  // namespace plat
