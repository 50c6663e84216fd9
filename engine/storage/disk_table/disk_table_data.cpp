#include "engine/storage/disk_table/disk_table_data.h"

#include <mutex>

#include "engine/base/first_failure.h"
#include "engine/base/rz_exception.h"
#include "engine/storage/disk_table/disk_database.h"
#include "engine/storage/table_managers.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

TRZDiskTableData::TRZDiskTableData(TRZDiskDatabaseData& database, std::string table_name,
                                   bool memory_only)
    : TRZTableData(database, std::move(table_name), memory_only), disk_database_(database) {
  SetSharedPageStore(database.DiskPageManager());
  FreeManagers();
}

TRZDiskTableData::~TRZDiskTableData() {
  // The managers refer to the temporary store; they go first.
  SetRecordManager(nullptr);
  blobs_.reset();
  SetIndexManager(nullptr);
}

TRZDiskPageManager& TRZDiskTableData::Store() const { return *disk_database_.DiskPageManager(); }

bool TRZDiskTableData::MultiUser() const {
  // A table being created is in no list yet: nobody else can reach it.
  return !creating_ && disk_database_.MultiUser() && disk_database_.LockManager() != nullptr;
}

bool TRZDiskTableData::ReadsUnderHeaderLock() const {
  // Stores of files other processes may write check their pages (MultiUser).
  return !creating_ && !disk_database_.MultiUser() && disk_database_.ReadOnly() &&
         !disk_database_.SoleUser() && Store().MultiUser();
}

TRZDiskRecordManager* TRZDiskTableData::DiskRecords() const {
  return static_cast<TRZDiskRecordManager*>(RecordManager());
}

void TRZDiskTableData::FreeManagers() {
  WriteUnwrittenCounters(unwritten_session_);
  ForgetCounters();
  SetRecordManager(nullptr);
  blobs_.reset();
  temporary_store_ = std::make_unique<TRZTemporaryPageManager>(MemoryOnly());
  SetFieldManager(std::make_unique<TRZBaseFieldManager>());
  SetIndexManager(std::make_unique<TRZBaseIndexManager>(*this, *temporary_store_));
  SetConstraintManager(std::make_unique<TRZBaseConstraintManager>(*this));
}

void TRZDiskTableData::CreateRecordManager() {
  ForgetCounters();
  auto records = std::make_unique<TRZDiskRecordManager>(
      Store(), FieldManager(), table_id_, GetMemoryRecordSize(),
      FieldManager().FieldDefs().GetStoredRecordSize());
  records->SetPageCheckSkipped([this] {
    return disk_database_.GetSkipPageCheck() || Store().GetDatabaseHeader().FormatVersion() < 2.99;
  });
  records->SetTableName([this] { return TableName(); });
  records->SetUnreadPageStep(
      [this](TRZUnreadPage page) { return disk_database_.StepOverUnreadPage(std::move(page)); });
  SetRecordManager(std::move(records));
  blobs_ = std::make_unique<TRZDiskBlobManager>(Store(), *RecordManager(), FieldManager());
}

void TRZDiskTableData::SetFieldDefs(const TRZFieldDefs& defs) {
  SetFieldManager(std::make_unique<TRZBaseFieldManager>());
  TRZTableData::SetFieldDefs(defs);
}

void TRZDiskTableData::SetIndexDefs(const TRZIndexDefs& defs) {
  temporary_store_ = std::make_unique<TRZTemporaryPageManager>(MemoryOnly());
  SetIndexManager(std::make_unique<TRZBaseIndexManager>(*this, *temporary_store_));
  TRZTableData::SetIndexDefs(defs);
}

void TRZDiskTableData::SetConstraintDefs(const TRZConstraintDefs& defs) {
  for (int32_t i = 0; i < defs.GetCount(); ++i) {
    switch (defs.GetConstraintDef(i).ConstraintType()) {
      case TRZConstraintType::kPrimaryKey:
      case TRZConstraintType::kUnique:
      case TRZConstraintType::kNotNull:
      case TRZConstraintType::kCheck:
        break;
      default:
        throw ERZException(30040, "Not implemented yet");
    }
  }
  SetConstraintManager(std::make_unique<TRZBaseConstraintManager>(*this));
  TRZTableData::SetConstraintDefs(defs);
}

void TRZDiskTableData::CommitSession(int32_t session_id, bool in_transaction) {
  // The writer holds the table's write lock already: the pages go straight
  // to the file, and the session's transaction locks stay its own.
  TRZTableData::CommitSession(session_id, in_transaction);
  if (temporary_store_) temporary_store_->ApplyChanges(session_id);
}

void TRZDiskTableData::RollbackSession(int32_t session_id, bool in_transaction) {
  ForgetCounters();
  catalog_current_ = false;
  // A store that fails part-way has dropped the session's pages all the
  // same: the counters are read again.
  TRZFirstFailure failure;
  failure.Run([&] { TRZTableData::RollbackSession(session_id, in_transaction); });
  if (!in_transaction) failure.Run([&] { ReloadAfterRollback(session_id); });
  if (temporary_store_) failure.Run([&] { temporary_store_->RollbackSession(session_id); });
  failure.Raise();
}

void TRZDiskTableData::ReloadAfterRollback(int32_t session_id) {
  DoubtCatalog();
  if (HasCounters()) ReadMostUpdated(session_id);
}

void TRZDiskTableData::RollBackChange(int32_t session_id) {
  ForgetCounters();
  catalog_current_ = false;
  // The counters are read again also when the store fails part-way; the
  // change's own failure is the one reported, not a second one.
  TRZFirstFailure unreported;
  unreported.Run([&] { Store().RollbackSession(session_id); });
  unreported.Run([&] { ReloadAfterRollback(session_id); });
}

}  // namespace rz
