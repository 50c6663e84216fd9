/*
 * Filters the records and searches them by field values. A filter has two independent parts, the
 * filter text evaluated by the cursor and the OnFilterRecord handler the cursor calls back; the
 * setters renew them on an open dataset and return to the first record. Locate and Lookup share
 * LocateInTempBuffer, which searches in the framework's temporary buffer. Locate then moves the
 * dataset to the found record, while Lookup puts the cursor back and reads its results from that
 * buffer.
 */
#include <cstring>

#include "engine/base/rz_exception.h"
#include "engine/components/application_exceptions.h"
#include "engine/components/rz_dataset.h"
#include "engine/values/rz_variant.h"

namespace rz {

using plat::TDataSetState;

// ---------------------------------------------------------------------------
// Filters

void TRZDataSet::ActivateFilter() {
  if (Filter().empty()) {
    cursor_->CancelFilter();
  } else {
    // The last argument is the reverse of foNoPartialCompare: with no options set the filter is
    // case-sensitive and partial compares are allowed.
    cursor_->SetFilter(Filter(), (FilterOptions() & plat::foCaseInsensitive) != 0,
                       (FilterOptions() & plat::foNoPartialCompare) == 0);
  }
  if (OnFilterRecord()) {
    cursor_->SetRecordTest([this] { return FilterCallback(); });
  } else {
    cursor_->SetRecordTest(nullptr);
  }
}

void TRZDataSet::DeactivateFilter() {
  cursor_->CancelFilter();
  cursor_->SetRecordTest(nullptr);
}

bool TRZDataSet::FilterCallback() {
  if (!Filtered() || !OnFilterRecord()) return true;
  // The handler's field reads must see the record under test, so StateBuffer is pointed at the
  // cursor's own buffer until the state is restored.
  filter_buffer_ = cursor_->RecordBuffer();
  const TDataSetState old = SetTempState(TDataSetState::dsFilter, filter_buffer_);
  // A handler that raises before it sets accept lets the record through.
  bool accept = true;
  try {
    OnFilterRecord()(this, accept);
  } catch (const std::exception& e) {
    // The scan goes on; the handler's failure is the application's to see.
    HandleApplicationException(e);
  }
  RestoreState(old);
  filter_buffer_ = nullptr;
  return accept;
}

void TRZDataSet::SetFiltered(bool value) {
  if (!Active()) {
    // A closed dataset has no cursor to set a filter on, so the value is only kept.
    plat::TDataSet::SetFiltered(value);
    return;
  }
  CheckBrowseMode();
  if (value != Filtered()) {
    plat::TDataSet::SetFiltered(value);
    if (value) {
      ActivateFilter();
    } else {
      DeactivateFilter();
    }
  }
  First();
}

void TRZDataSet::SetFilterText(const std::string& text) {
  plat::TDataSet::SetFilterText(text);
  if (Active() && Filtered()) {
    ActivateFilter();
    First();
  }
}

void TRZDataSet::SetFilterOptions(plat::TFilterOptions options) {
  plat::TDataSet::SetFilterOptions(options);
  if (Active() && Filtered()) {
    ActivateFilter();
    First();
  }
}

void TRZDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  const bool was_assigned = static_cast<bool>(OnFilterRecord());
  const bool assigned = static_cast<bool>(handler);
  plat::TDataSet::SetOnFilterRecord(std::move(handler));
  if (!Active()) return;
  // Replacing one handler by another needs no new record test, because FilterCallback asks for the
  // current handler at each call. The First below is still needed, as the new handler may accept
  // other records.
  if (was_assigned != assigned) {
    if (Filtered()) {
      ActivateFilter();
    } else {
      DeactivateFilter();
    }
  }
  if (Filtered()) First();
}

// ---------------------------------------------------------------------------
// Locate and Lookup

bool TRZDataSet::LocateInTempBuffer(const std::string& key_fields,
                                    const std::vector<plat::Variant>& key_values,
                                    plat::TLocateOptions options) {
  if (cursor_ == nullptr) RaiseNilPointer(10052);
  CheckBrowseMode();
  // The search moves the cursor off the active record, and the framework has to know that before
  // it next relies on the position.
  CursorPosChanged();
  std::vector<TRZVariant> values(key_values.size());
  for (size_t i = 0; i < key_values.size(); ++i) values[i].SetAsVariant(key_values[i]);
  const TDataSetState old = SetTempState(TDataSetState::dsFilter, TempBuffer());
  filter_buffer_ = TempBuffer();
  bool found = false;
  try {
    cursor_->SetRecordBuffer(TempBuffer());
    found = cursor_->Locate(key_fields, values, (options & plat::loCaseInsensitive) != 0,
                            (options & plat::loPartialKey) != 0);
  } catch (...) {
    // Both ways out undo the temporary state; otherwise later field reads would still go to the
    // temporary buffer.
    filter_buffer_ = nullptr;
    RestoreState(old);
    throw;
  }
  filter_buffer_ = nullptr;
  RestoreState(old);
  return found;
}

bool TRZDataSet::Locate(const std::string& key_fields, const std::vector<plat::Variant>& key_values,
                        plat::TLocateOptions options) {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  bool found = false;
  {
    // The search and the window read around the found record are one span
    // of reads: on a shared file the table is locked and the commit counter
    // read once for both, and no other copy commits between them. The span
    // ends before the controls and the handlers hear of the move.
    const ReadSpan reads(*this);
    found = LocateInTempBuffer(key_fields, key_values, options);
    if (found) ReadWindowAround(plat::rmExact | plat::rmCenter);
  }
  if (found) {
    DataEvent(plat::TDataEvent::deDataSetChange, 0);
    if (AfterScroll) AfterScroll(this);
  }
  return found;
}

std::vector<plat::Variant> TRZDataSet::Lookup(const std::string& key_fields,
                                              const std::vector<plat::Variant>& key_values,
                                              const std::string& result_fields) {
  std::vector<plat::TField*> fields = GetFieldList(result_fields);
  // A failed search returns one empty value for each result field, so the caller can index the
  // result either way.
  std::vector<plat::Variant> result(fields.size(), plat::Variant());
  bool found = false;
  // The dataset's own record stays where it is.
  WithCursorKept([&] { found = LocateInTempBuffer(key_fields, key_values, 0); });
  CursorPosChanged();
  if (!found) return result;
  const TDataSetState old = SetTempState(TDataSetState::dsCalcFields, TempBuffer());
  try {
    // Calculated fields are filled in first, so that result_fields may name them too.
    GetCalcFields(TempBuffer());
    for (size_t i = 0; i < fields.size(); ++i) result[i] = fields[i]->AsVariant();
  } catch (...) {
    RestoreState(old);
    throw;
  }
  RestoreState(old);
  return result;
}

}  // namespace rz
