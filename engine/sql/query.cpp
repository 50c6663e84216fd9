#include "engine/sql/query.h"

#include "engine/base/rz_exception.h"
#include "engine/values/data_types.h"

namespace rz {

namespace {

constexpr int32_t kDBFlagCount = 16;

// Replaces every occurrence of from in text by to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

plat::TDataSet* TRZQueryDataLink::DetailDataSet() const { return &query_; }

void TRZQueryDataLink::ActiveChanged() {
  if (query_.Active()) RefreshParams();
}

void TRZQueryDataLink::RecordChanged(plat::TField* field) {
  if (field == nullptr && query_.Active()) RefreshParams();
}

void TRZQueryDataLink::CheckBrowseMode() {
  if (query_.Active()) query_.CheckBrowseMode();
}

void TRZQueryDataLink::RefreshParams() {
  query_.DisableControls();
  try {
    plat::TDataSet* master = DataSet();
    if (master != nullptr && master->Active() && master->State() != plat::TDataSetState::dsSetKey) {
      query_.Close();
      query_.Open();
    }
  } catch (...) {
    query_.EnableControls();
    throw;
  }
  query_.EnableControls();
}

TRZQuery::TRZQuery(plat::TComponent* owner) : TRZDataSet(owner) {
  sql_.OnChange = [this] { SQLChanged(); };
}

TRZQuery::~TRZQuery() {
  try {
    CloseAndRelease();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void TRZQuery::SetSQL(const std::string& text) {
  if (text == sql_.Text()) return;
  CloseAndRelease();
  sql_.BeginUpdate();
  sql_.SetText(text);
  sql_.EndUpdate();
}

void TRZQuery::SQLChanged() {
  CloseAndRelease();
  if (!param_check_) return;
  plat::TParams fresh;
  // A quoted colon is text, not a parameter mark.
  fresh.ParseSQL(ReplaceAll(sql_.Text(), "\":\"", "<cut colon>"), true);
  fresh.AssignValues(params_);
  params_.Clear();
  params_.Assign(fresh);
}

void TRZQuery::Prepare() {
  SetDBFlag(kDBFlagPrepared, true);
  SetPrepared(true);
}

void TRZQuery::UnPrepare() {
  SetPrepared(false);
  SetDBFlag(kDBFlagPrepared, false);
}

void TRZQuery::CloseAndRelease() {
  Close();
  UnPrepare();
}

void TRZQuery::SetDBFlag(int32_t flag, bool value) {
  if (!value && DBFlag(flag)) {
    bool others = false;
    for (int32_t f = 0; f < kDBFlagCount; ++f) others = others || (f != flag && DBFlag(f));
    if (!others) SetPrepared(false);
  }
  TRZDataSet::SetDBFlag(flag, value);
}

void TRZQuery::SetPrepared(bool value) {
  if (Cursor() != nullptr) {
    if (value) throw ERZException(30141, "Cannot perform this operation on an open dataset");
    query_cursor_ = nullptr;
    SetHandedInCursor(nullptr);
  }
  if (prepared_ == value) return;
  if (value) {
    cached_rows_affected_ = -1;
    rows_valid_ = true;
    const std::string text = sql_.Text();
    if (text.size() < 2) throw ERZException(30142, "No SQL statement available");
    settings_.database_name = DatabaseName();
    settings_.session_name = SessionName();
    settings_.in_memory = InMemory();
    settings_.database = Database();
    processor_ = std::make_unique<TRZLocalSQLProcessor>(settings_);
    processor_->SetRequestLive(request_live_);
    processor_->SetSQLText(text);
  } else {
    if (rows_valid_ && processor_) cached_rows_affected_ = RowsAffected();
    processor_.reset();
  }
  prepared_ = value;
}

int32_t TRZQuery::RowsAffected() const {
  return processor_ ? static_cast<int32_t>(processor_->RowsAffected()) : cached_rows_affected_;
}

void TRZQuery::TakeMasterParams() {
  plat::TDataSet* master = link_.DataSet();
  if (master == nullptr) return;
  master->FieldDefs().Update();
  for (int32_t i = 0; i < params_.Count(); ++i) {
    plat::TParam& param = params_[i];
    if (param.Bound()) continue;
    param.AssignField(master->FieldByName(param.Name()));
    param.SetBound(false);
  }
}

void TRZQuery::CopyParams() {
  TRZSQLParams& target = processor_->Params();
  target.Clear();
  for (int32_t i = 0; i < params_.Count(); ++i) {
    const plat::TParam& param = params_[i];
    TRZSQLParam& value = target.Add();
    value.SetName(param.Name());
    if (param.DataType() == plat::TFieldType::ftUnknown) continue;
    // A typed NULL is a value of the field's kind: it clears the field.
    value.Clear(AdvancedToBaseFieldType(FieldTypeToAdvancedFieldType(param.DataType())));
    if (param.IsNull()) continue;
    if (param.DataType() == plat::TFieldType::ftTime) {
      value.SetAsTime(param.AsDateTime());
    } else {
      value.SetAsVariant(param.Value());
    }
  }
}

TRZLocalCursor* TRZQuery::CreateCursor(bool open) {
  if (sql_.Count() == 0) throw ERZException(20034, "No SQL statement available");
  SetPrepared(true);
  settings_.database = Database();
  TakeMasterParams();
  if (params_.Count() > 0) CopyParams();
  TRZLocalCursor* cursor = nullptr;
  if (open) {
    cursor = processor_->Execute();
    SetReadOnly(processor_->ReadOnly() || (Database() != nullptr && Database()->ReadOnly()));
  } else {
    processor_->ExecuteNoCursor();
  }
  rows_valid_ = cursor == nullptr;
  return cursor;
}

void TRZQuery::ExecSQL() {
  CheckInactive();
  SetDBFlag(kDBFlagExecSQL, true);
  try {
    CreateCursor(false);
  } catch (...) {
    SetDBFlag(kDBFlagExecSQL, false);
    throw;
  }
  SetDBFlag(kDBFlagExecSQL, false);
}

void TRZQuery::OpenCursor() {
  // The database is attached before the statements run, so they see the
  // connection's transaction.
  SetDBFlag(kDBFlagCursorOpen, true);
  try {
    if (query_cursor_ == nullptr) {
      TRZDatabase* database = Database();
      const bool silent = database->SilentMode();
      database->SetSilentMode(true);
      try {
        query_cursor_ = CreateCursor(true);
      } catch (...) {
        database->SetSilentMode(silent);
        throw;
      }
      database->SetSilentMode(silent);
      SetHandedInCursor(query_cursor_);
    }
    TRZDataSet::OpenCursor();
  } catch (...) {
    query_cursor_ = nullptr;
    SetDBFlag(kDBFlagCursorOpen, false);
    throw;
  }
}

void TRZQuery::InternalRefresh() {
  if (!ReadOnly()) {
    TRZDataSet::InternalRefresh();
    return;
  }
  Close();
  Open();
  InternalFirst();
}

void TRZQuery::DestroyHandle() {
  TRZDataSet::DestroyHandle();
  query_cursor_ = nullptr;
}

}  // namespace rz
