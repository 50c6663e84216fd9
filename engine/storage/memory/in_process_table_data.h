#pragma once

// What TEMP and MEMORY tables share: their records and indexes live only in
// this process, in a store that cannot undo.
//
// They are not transactional. A rollback could drop index pages but never
// records, leaving records and indexes at odds; so every change of such a
// table applies at once for its session, also inside a transaction, and a
// rollback leaves the table as it is, consistent. Other sessions see a
// change as soon as it is made, the session that made it included.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/compression/compressed_blob_stream.h"
#include "engine/storage/page_manager.h"
#include "engine/storage/table_data.h"

namespace rz {

class TRZInProcessTableData : public TRZTableData {
 public:
  TRZInProcessTableData(TRZDatabaseData& database, std::string table_name, bool memory_only,
                        std::unique_ptr<TRZPageManager> store);

  void SetFieldDefs(const TRZFieldDefs& defs) override;
  void SetIndexDefs(const TRZIndexDefs& defs) override;
  void SetConstraintDefs(const TRZConstraintDefs& defs) override;
  // Lays the table out, builds its indexes; raises NoFieldsError without
  // fields.
  void CreateTable(TRZCursor& cursor, const TRZFieldDefs& field_defs,
                   const TRZIndexDefs& index_defs,
                   const TRZConstraintDefs& constraint_defs) override;
  // The base check, then the table object frees itself (unless forced
  // while cursors remain): the caller must not touch it afterwards.
  void DeleteTable(TRZCursor* cursor, bool force) override;
  void AddCursor(TRZCursor& cursor) override;
  void AddIndex(const TRZIndexDef& def, TRZCursor& cursor) override;
  void DropIndex(int32_t index_id, TRZCursor* cursor) override;
  // Changes are applied as they are made: nothing waits for the end of a
  // transaction, and nothing is undone.
  void CommitSession(int32_t session_id, bool in_transaction) override;
  void RollbackSession(int32_t session_id, bool in_transaction) override;
  int64_t GetRecordIdLimit(int32_t session_id) override;
  int64_t GetPhysicalRecordCount(TRZCursor& cursor) override;
  // Stores the cursor's record buffer as a new record at the cursor's
  // new current address and in every index; false when the store refused.
  bool InsertRecord(TRZCursor& cursor) override;
  std::unique_ptr<TRZLocalBLOBStream> OpenBlobStream(int32_t session_id, const uint8_t* record,
                                                     bool is_new, uint8_t mode,
                                                     int32_t field_no) override;
  void WriteBlob(uint8_t* record, int32_t field_no, TRZLocalBLOBStream& stream) override;

 protected:
  // The store writes the session's pages at once.
  void ApplyChanges(int32_t session_id);
  // The record is in the store and the indexes: the bitmap and position
  // follow, and the change is applied.
  void FinishRecordChange(TRZCursor& cursor);
  virtual void CheckHasFields(const TRZCursor& cursor) = 0;
  // Called after the record manager exists, before the indexes are built.
  virtual void AfterLayout() {}
  // The stored value of a non-NULL BLOB field: its blocks into data, its
  // block count and size into descriptor.
  virtual void LoadBlob(const uint8_t* field, plat::TStream& data,
                        TRZBLOBDescriptor& descriptor) = 0;
  // Keeps a non-empty value and writes where it lies into the field.
  virtual void StoreBlob(uint8_t* field, TRZLocalBLOBStream& value) = 0;
  // A new record's address in the cursor (MEMORY writes slot 0).
  virtual bool StoreNewRecord(TRZCursor& cursor);
};

}  // namespace rz
