/*
 * Keeps a table's index definitions and the open index objects that work on them, tied together by
 * object id. GetIndex opens an index from its definition on first use and keeps it in
 * open_indexes_ until CloseIndex, so the definition must stay current for a later reopening.
 * Record changes go through each index in turn and then move the change stamps on. Temporary
 * indexes compare their stamp with the record manager's change counter to find out whether they
 * must be rebuilt.
 */
#include <algorithm>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/storage/btree/record_index.h"
#include "engine/storage/database_data.h"
#include "engine/storage/table_data.h"
#include "engine/storage/table_managers.h"

namespace rz {

TRZBaseIndexManager::TRZBaseIndexManager(TRZTableData& table, TRZPageManager& temporary_index_store)
    : table_(table), temporary_index_store_(temporary_index_store) {}

TRZBaseIndexManager::~TRZBaseIndexManager() = default;

// Open indexes were made from the definitions about to be replaced, so they are closed first.
void TRZBaseIndexManager::LoadIndexDefsFromStream(plat::TStream& stream) {
  open_indexes_.clear();
  index_defs_.LoadFromStream(stream);
}

void TRZBaseIndexManager::SaveIndexDefsToStream(plat::TStream& stream) const {
  index_defs_.SaveToStream(stream);
}

void TRZBaseIndexManager::AssignIndexDefs(const TRZIndexDefs& defs) {
  open_indexes_.clear();
  index_defs_.Assign(defs);
}

// The store is chosen by the definition alone. Both stores can be the same object, as they are for
// in-process tables.
TRZPageManager& TRZBaseIndexManager::GetIndexPageManager(const TRZIndexDef& def) const {
  return def.Temporary() ? temporary_index_store_ : *table_.PageStore();
}

int32_t TRZBaseIndexManager::FindIndexByFields(const TRZIndexColumnLists& columns,
                                               const TRZFieldDefs& fields,
                                               int32_t session_id) const {
  return index_defs_.FindIndexIdByFields(&columns.field_names, &columns.directions,
                                         &columns.case_options, session_id, &fields);
}

// Draws names until one is unused among the definitions. The stamp starts at the current change
// counter, so the new index counts as up to date and is not rebuilt at once.
int32_t TRZBaseIndexManager::CreateTemporaryIndex(TRZCursor& cursor,
                                                  const TRZIndexColumnLists& columns) {
  TRZIndexDef def;
  std::string name;
  do {
    name = MakeUniqueName("TEMPORARY_INDEX_");
  } while (index_defs_.FindIndexDef(name) != nullptr);
  def.SetName(name);
  def.SetTemporary(true);
  def.SetColumns(columns.field_names, columns.directions, columns.case_options);
  def.SetCreatorSessionId(cursor.SessionId());
  def.SetChangeStamp(table_.RecordManager()->ChangeCounter());
  return AddIndex(cursor, def);
}

// Returns an object id, not a position in index_defs_; -1 from the search means that no index
// fits.
int32_t TRZBaseIndexManager::FindOrCreateIndexByFields(TRZCursor& cursor,
                                                       const TRZIndexColumnLists& columns) {
  const int32_t found =
      FindIndexByFields(columns, table_.FieldManager().FieldDefs(), cursor.SessionId());
  return found != -1 ? found : CreateTemporaryIndex(cursor, columns);
}

void TRZBaseIndexManager::ApplyTemporaryIndexChanges(int32_t session_id) {
  temporary_index_store_.ApplyChanges(session_id);
}

void TRZBaseIndexManager::RollbackTemporaryIndexChanges(int32_t session_id) {
  temporary_index_store_.RollbackSession(session_id);
}

// Assigns no object ids, unlike AddIndex. A failed build removes its definition and rethrows,
// which ends the loop before the shortened list is used again.
void TRZBaseIndexManager::CreateAllIndexes(TRZCursor& cursor) {
  for (int32_t i = 0; i < index_defs_.GetCount(); ++i)
    BuildIndex(cursor, index_defs_.GetIndexDef(i));
}

int32_t TRZBaseIndexManager::AddIndex(TRZCursor& cursor, const TRZIndexDef& def) {
  TRZIndexDef& added = index_defs_.AddIndexDef();
  added.Assign(def);
  // Set after Assign, which would otherwise overwrite the new id with the one in def.
  added.SetObjectId(table_.Database().GetNextObjectId());
  const int32_t index_id = added.ObjectId();
  BuildIndex(cursor, added);
  return index_id;
}

// Builds through a local index object, so a later GetIndex opens its own from the definition. On
// failure the definition is deleted and def must not be used by the caller any more.
void TRZBaseIndexManager::BuildIndex(TRZCursor& cursor, TRZIndexDef& def) {
  const int32_t index_id = def.ObjectId();
  try {
    TRZBTreeRecordIndex index(*this);
    index.CreateIndex(&cursor, def);
  } catch (...) {
    CloseIndex(index_id);
    index_defs_.Delete(index_defs_.IndexOfObjectId(index_id));
    throw;
  }
}

// The list owns the result, which stays valid while other indexes are opened but not after
// CloseIndex for its id.
TRZIndex* TRZBaseIndexManager::FindOpenIndex(int32_t index_id) const {
  for (const auto& index : open_indexes_) {
    if (index->IndexDef().ObjectId() == index_id) return index.get();
  }
  return nullptr;
}

TRZIndexDef& TRZBaseIndexManager::DefinitionOf(int32_t index_id) {
  TRZIndexDef* def = index_defs_.FindByObjectId(index_id);
  if (def == nullptr) throw ERZException(20018, "Index not found");
  return *def;
}

TRZIndex& TRZBaseIndexManager::OpenIndex(int32_t index_id) {
  const TRZIndexDef& def = DefinitionOf(index_id);
  auto index = std::make_unique<TRZBTreeRecordIndex>(*this);
  // Opened before it joins the list, so a failure here leaves no half-open index behind.
  index->OpenIndex(def);
  open_indexes_.push_back(std::move(index));
  return *open_indexes_.back();
}

TRZIndex& TRZBaseIndexManager::GetIndex(int32_t index_id) {
  TRZIndex* open = FindOpenIndex(index_id);
  return open != nullptr ? *open : OpenIndex(index_id);
}

void TRZBaseIndexManager::CloseIndex(int32_t index_id) {
  std::erase_if(open_indexes_, [index_id](const std::unique_ptr<TRZIndex>& index) {
    return index->IndexDef().ObjectId() == index_id;
  });
}

// The storage goes first, because GetIndex needs the definition that is deleted last. An unknown
// id raises 20018 before anything changes.
void TRZBaseIndexManager::DropIndex(int32_t session_id, int32_t index_id) {
  GetIndex(index_id).DropIndexStorage(session_id);
  CloseIndex(index_id);
  index_defs_.Delete(index_defs_.IndexOfObjectId(index_id));
}

// Closing makes the next use open the index afresh from its definition.
void TRZBaseIndexManager::EmptyIndex(int32_t session_id, int32_t index_id) {
  GetIndex(index_id).EmptyIndex(session_id);
  CloseIndex(index_id);
}

void TRZBaseIndexManager::EmptyAllIndexes(int32_t session_id) {
  for (int32_t i = 0; i < index_defs_.GetCount(); ++i) {
    EmptyIndex(session_id, index_defs_.GetIndexDef(i).ObjectId());
  }
}

void TRZBaseIndexManager::LocateRecordInIndex(int32_t session_id, RecordRequest& request,
                                              int32_t change_counter,
                                              TRZIndexPositionCache* cache) {
  // The current record is read before the search unless the request stands at either end, where
  // there is none. The mode is switched only for that read and put back before the result is
  // checked, so the caller finds it unchanged even when the record is gone.
  if (!request.bof && !request.eof) {
    const uint8_t mode = request.mode;
    request.mode = kRequestCurrent;
    table_.RecordManager()->GetRecord(session_id, request);
    request.mode = mode;
    if (request.result == kNoSuchRecord) return;
  }
  GetIndex(request.index_id).LocateRecord(session_id, request, change_counter, cache);
}

// Adds one to every stamp, so it must run once per record change, in step with the change counter.
// If the counter goes from 7 to 8, a stamp of 7 becomes 8 and stays current, while a stale 5
// becomes 6 and still differs.
void TRZBaseIndexManager::StampChange() {
  for (int32_t i = 0; i < index_defs_.GetCount(); ++i) {
    TRZIndexDef& def = index_defs_.GetIndexDef(i);
    def.SetChangeStamp(def.ChangeStamp() + 1);
  }
}

void TRZBaseIndexManager::InsertRecordIntoIndexes(TRZCursor& cursor) {
  for (int32_t i = 0; i < index_defs_.GetCount(); ++i) {
    TRZIndexDef& def = index_defs_.GetIndexDef(i);
    TRZIndex& index = GetIndex(def.ObjectId());
    index.InsertRecordKey(cursor);
    // The insert may give the tree a new root, and the definition is what a later OpenIndex reads.
    def.SetRootPage(index.IndexDef().RootPage());
  }
  StampChange();
}

void TRZBaseIndexManager::UpdateRecordInIndexes(TRZCursor& cursor) {
  for (int32_t i = 0; i < index_defs_.GetCount(); ++i) {
    GetIndex(index_defs_.GetIndexDef(i).ObjectId()).UpdateRecordKey(cursor);
  }
  StampChange();
}

// Must run while the record is still stored. It reads the record into the cursor's own buffer
// before removing keys, and a missing record leaves both indexes and stamps untouched.
void TRZBaseIndexManager::DeleteRecordFromIndexes(TRZCursor& cursor) {
  RecordRequest request;
  request.address = cursor.CurrentAddress();
  request.record_buffer = cursor.RecordBuffer();
  table_.RecordManager()->GetRecord(cursor.SessionId(), request);
  if (request.result == kNoSuchRecord) return;
  for (int32_t i = 0; i < index_defs_.GetCount(); ++i) {
    GetIndex(index_defs_.GetIndexDef(i).ObjectId()).DeleteRecordKey(cursor);
  }
  StampChange();
}

// A call made while a rebuild is running returns at once, so a rebuild that reads through the
// cursor cannot start another. With the counter at 12, a temporary index stamped 9 is rebuilt and
// stamped 12, while one stamped 12 is skipped.
void TRZBaseIndexManager::RebuildOutdatedTemporaryIndexes(TRZCursor& cursor) {
  if (rebuilding_) return;
  const int32_t counter = table_.RecordManager()->ChangeCounter();
  for (int32_t i = 0; i < index_defs_.GetCount(); ++i) {
    TRZIndexDef& def = index_defs_.GetIndexDef(i);
    if (!def.Temporary() || def.ChangeStamp() == counter) continue;
    rebuilding_ = true;
    try {
      TRZIndex& index = GetIndex(def.ObjectId());
      index.RebuildIndex(cursor);
      def.SetRootPage(index.IndexDef().RootPage());
    } catch (...) {
      // Cleared on failure too, or later calls would all return early. The old stamp stays, so the
      // index is tried again next time.
      rebuilding_ = false;
      throw;
    }
    rebuilding_ = false;
    def.SetChangeStamp(counter);
  }
}

}  // namespace rz
