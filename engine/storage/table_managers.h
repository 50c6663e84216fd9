#pragma once

// The three managers a table owns besides its record manager: its fields
// (autoincrement counters, defaults, record layouts), its indexes (the
// definitions and the open index objects, kept in step with every record
// change) and its constraints (NOT NULL, CHECK, PRIMARY KEY and UNIQUE). All
// run under the owning database's lock; they take none themselves.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/schema/constraint_def.h"
#include "engine/schema/field_def.h"
#include "engine/schema/index_def.h"
#include "engine/storage/cursor_session.h"
#include "engine/storage/record_manager.h"
#include "platform/rtl/stream.h"

namespace rz {

class TRZIndex;
class TRZPageManager;
class TRZTableData;
struct TRZIndexPositionCache;

class TRZBaseFieldManager {
 public:
  TRZBaseFieldManager() = default;
  virtual ~TRZBaseFieldManager() = default;
  TRZBaseFieldManager(const TRZBaseFieldManager&) = delete;
  TRZBaseFieldManager& operator=(const TRZBaseFieldManager&) = delete;

  // Advances the field's counter by its increment (1 when 0). Past a
  // non-zero maximum the counter cycles to the minimum, or without cycling
  // raises 20160. 30402 / 30403 for a field number beyond the fields / the
  // counters.
  virtual int64_t GetNextAutoincValue(int32_t field_no);
  // Every field with a non-NULL default takes the default's bytes.
  virtual void ApplyDefaultValues(TRZBaseSession& session, uint8_t* record);
  // NULL autoincrement fields get generated values; a supplied value raises
  // the counter to it (never lowers it) and becomes the session's last
  // value. Supplied values of signed types are read sign-extended.
  virtual void ApplyAutoincValues(TRZBaseSession& session, uint8_t* record);
  // The next value, remembered as the session's last value for the field.
  virtual int64_t GenerateAutoincValue(TRZBaseSession& session, int32_t field_no);
  // Raises 30012 when the session has no value for the field.
  virtual int64_t GetLastAutoincValue(const TRZBaseSession& session, int32_t field_no);
  // Raises the field's counter to `value`, never lowers it; whether it
  // moved. 30403 for a field number beyond the counters.
  bool RaiseAutoincCounter(int32_t field_no, int64_t value);

  // Reads the list, lays the records out and resets the counters.
  void LoadFieldDefsFromStream(plat::TStream& stream);
  void SaveFieldDefsToStream(plat::TStream& stream) const;
  // The counters image: int32 count, then the signed 64-bit counters,
  // little-endian, at offset, which moves past it. Loading raises 20035 when
  // the image does not fit the buffer.
  void LoadAutoincValues(const std::vector<uint8_t>& buffer, int32_t& offset);
  void SaveAutoincValues(std::vector<uint8_t>& buffer, int32_t& offset) const;
  // One counter per field: the initial value of an autoincrement field, 0
  // for the others.
  virtual void ResetAutoincValues();
  void CalcOffsets() { field_defs_.CalcOffsets(); }
  // Null bitmap, then each field's stored-size bytes from one layout's
  // offset to the other's; the rest of the target is zeroed.
  void ConvertStoredToMemoryRecord(const uint8_t* stored, uint8_t* memory) const;
  void ConvertMemoryToStoredRecord(const uint8_t* memory, uint8_t* stored) const;
  // Null bitmaps and every field's stored-size bytes are equal.
  bool RecordsEqual(const uint8_t* a, const uint8_t* b) const;
  // Whether the table has a BLOB field; raises 10421 for one of block size
  // 0.
  bool CheckBlobFields() const;

  TRZFieldDefs& FieldDefs() { return field_defs_; }
  const TRZFieldDefs& FieldDefs() const { return field_defs_; }
  const std::vector<int64_t>& AutoincCounters() const { return autoinc_counters_; }

 private:
  void ConvertRecord(const uint8_t* from, uint8_t* to, bool to_memory) const;

  TRZFieldDefs field_defs_;
  std::vector<int64_t> autoinc_counters_;
};

// The column lists of an index search: names, "ASC"/"DESC", "CASE"/"NO_CASE".
struct TRZIndexColumnLists {
  std::vector<std::string> field_names;
  std::vector<std::string> directions;
  std::vector<std::string> case_options;
};

class TRZBaseIndexManager {
 public:
  // Temporary indexes live in temporary_index_store (the table's own store
  // for TEMP and MEMORY tables); the others in the table's page store.
  TRZBaseIndexManager(TRZTableData& table, TRZPageManager& temporary_index_store);
  virtual ~TRZBaseIndexManager();
  TRZBaseIndexManager(const TRZBaseIndexManager&) = delete;
  TRZBaseIndexManager& operator=(const TRZBaseIndexManager&) = delete;

  // Temporary definitions are not written.
  virtual void LoadIndexDefsFromStream(plat::TStream& stream);
  virtual void SaveIndexDefsToStream(plat::TStream& stream) const;
  virtual void AssignIndexDefs(const TRZIndexDefs& defs);

  TRZPageManager& GetIndexPageManager(const TRZIndexDef& def) const;
  // An index whose leading columns give the order; -1 when none. Temporary
  // indexes count only for the session that made them.
  int32_t FindIndexByFields(const TRZIndexColumnLists& columns, const TRZFieldDefs& fields,
                            int32_t session_id) const;
  // A new temporary index "TEMPORARY_INDEX_<n>" of the cursor's session,
  // built from every record; its ID.
  int32_t CreateTemporaryIndex(TRZCursor& cursor, const TRZIndexColumnLists& columns);
  virtual int32_t FindOrCreateIndexByFields(TRZCursor& cursor, const TRZIndexColumnLists& columns);
  // A session's temporary index pages take effect, or are dropped, at once:
  // they are its own alone and never part of a statement or transaction on
  // the table's pages, which these leave as they are.
  void ApplyTemporaryIndexChanges(int32_t session_id);
  void RollbackTemporaryIndexChanges(int32_t session_id);
  void CreateAllIndexes(TRZCursor& cursor);
  // Appends a copy of the definition under a fresh object ID and builds it;
  // the new ID.
  virtual int32_t AddIndex(TRZCursor& cursor, const TRZIndexDef& def);
  // Builds the index from every record and records its root page in def;
  // on failure the definition is deleted and the failure raised again.
  void BuildIndex(TRZCursor& cursor, TRZIndexDef& def);
  TRZIndex* FindOpenIndex(int32_t index_id) const;
  // Raises 20018 for an ID without a definition.
  TRZIndex& OpenIndex(int32_t index_id);
  TRZIndex& GetIndex(int32_t index_id);
  void CloseIndex(int32_t index_id);
  // Frees the index's storage and drops its definition.
  virtual void DropIndex(int32_t session_id, int32_t index_id);
  void EmptyIndex(int32_t session_id, int32_t index_id);
  virtual void EmptyAllIndexes(int32_t session_id);
  // Re-reads the request's current record (unless at either end), then
  // lets the request's index move.
  void LocateRecordInIndex(int32_t session_id, RecordRequest& request, int32_t change_counter,
                           TRZIndexPositionCache* cache);
  void InsertRecordIntoIndexes(TRZCursor& cursor);
  void UpdateRecordInIndexes(TRZCursor& cursor);
  // Re-reads the stored record at the cursor's address into its record
  // buffer first, so that the stored key values go; nothing when it no
  // longer exists.
  void DeleteRecordFromIndexes(TRZCursor& cursor);
  // Rebuilds every temporary index whose change stamp lags the record
  // manager's change counter; not again from inside such a rebuild.
  void RebuildOutdatedTemporaryIndexes(TRZCursor& cursor);

  TRZIndexDefs& IndexDefs() { return index_defs_; }
  const TRZIndexDefs& IndexDefs() const { return index_defs_; }
  TRZTableData& Table() const { return table_; }

 private:
  TRZIndexDef& DefinitionOf(int32_t index_id);
  // Every index's change stamp moves on after a record change.
  void StampChange();

  TRZTableData& table_;
  TRZIndexDefs index_defs_;
  std::vector<std::unique_ptr<TRZIndex>> open_indexes_;
  TRZPageManager& temporary_index_store_;
  bool rebuilding_ = false;
};

class TRZBaseConstraintManager {
 public:
  explicit TRZBaseConstraintManager(TRZTableData& table) : table_(table) {}
  virtual ~TRZBaseConstraintManager() = default;
  TRZBaseConstraintManager(const TRZBaseConstraintManager&) = delete;
  TRZBaseConstraintManager& operator=(const TRZBaseConstraintManager&) = delete;

  void LoadConstraintDefsFromStream(plat::TStream& stream);
  void SaveConstraintDefsToStream(plat::TStream& stream) const;
  // Looks up the index and fields a constraint names and stores their IDs;
  // 30325/30326 for a missing index, 30331/30332/30027 for a missing field.
  void ResolveConstraint(TRZConstraintDef& constraint);
  virtual void ResolveAllConstraints();
  // Names unnamed NOT NULL and CHECK constraints "$C_NotNull$<table>$<field>"
  // and "$C_Check$..." (a random number appended while the name is taken);
  // 30038 for another unnamed kind.
  void GenerateConstraintNames();
  virtual void AddUniqueConstraintForIndex(const TRZIndexDef& def);
  // Deletes the first PRIMARY KEY or UNIQUE constraint of the index.
  virtual void DropConstraintsOfIndex(int32_t index_id);
  // Checks the record against every constraint in order. A violation raises
  // (30330, 30319, 30320, 30026, 30029, 30030) with raise set, else ends
  // the check with false. A PRIMARY KEY with some but not all columns NULL
  // passes the NULL test.
  bool CheckConstraints(int32_t session_id, const uint8_t* record, bool raise, bool is_insert,
                        const uint8_t* old_record);

  TRZConstraintDefs& ConstraintDefs() { return constraint_defs_; }

 private:
  // Whether an index of a PRIMARY KEY or UNIQUE constraint already holds
  // the record's key (for an update: a key that changed).
  bool KeyExistsForConstraint(int32_t session_id, const TRZConstraintDef& constraint,
                              const uint8_t* record, bool is_insert, const uint8_t* old_record);
  bool NameTaken(const std::string& name, const TRZConstraintDef& except) const;

  TRZTableData& table_;
  TRZConstraintDefs constraint_defs_;
  // Seeded when first needed: a seed from the system's random device costs
  // more than opening a table, and most tables never draw a number.
  std::optional<std::minstd_rand> random_;
};

}  // namespace rz
