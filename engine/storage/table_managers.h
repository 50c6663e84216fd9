#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/schema/constraint_def.h"
#include "engine/schema/field_def.h"
#include "engine/schema/index_def.h"

namespace rz {

class TRZCursor;

// The three managers a table owns besides its record manager. Each keeps
// its list of definitions; the storages implement the work on them.

class TRZBaseFieldManager {
 public:
  virtual ~TRZBaseFieldManager() = default;
  TRZFieldDefs& FieldDefs() { return field_defs_; }
  // Every autoincrement field starts again from its initial value.
  virtual void ResetAutoincs() = 0;

 private:
  TRZFieldDefs field_defs_;
};

// The column lists of an index search: names, "ASC"/"DESC", "CASE"/"NO_CASE".
struct TRZIndexColumnLists {
  std::vector<std::string> field_names;
  std::vector<std::string> directions;
  std::vector<std::string> case_options;
};

class TRZBaseIndexManager {
 public:
  virtual ~TRZBaseIndexManager() = default;
  TRZIndexDefs& IndexDefs() { return index_defs_; }
  // Adds the definition and builds the index from the table's records.
  virtual void AddIndex(const TRZIndexDef& def, TRZCursor& cursor) = 0;
  virtual void DropIndex(int32_t index_id, int32_t session_id) = 0;
  virtual void EmptyAllIndexes(int32_t session_id) = 0;
  // The ID of an index giving the order asked for, a temporary one built
  // when none exists.
  virtual int32_t FindOrCreateIndexByFields(TRZCursor& cursor,
                                            const TRZIndexColumnLists& columns) = 0;

 private:
  TRZIndexDefs index_defs_;
};

class TRZBaseConstraintManager {
 public:
  virtual ~TRZBaseConstraintManager() = default;
  TRZConstraintDefs& ConstraintDefs() { return constraint_defs_; }
  // Resolves the names of fields and indexes to their IDs and names the
  // unnamed constraints.
  virtual void ResolveConstraints() = 0;
  // The UNIQUE or PRIMARY KEY constraint an index implies, added or dropped.
  virtual void AddIndexConstraint(const TRZIndexDef& def) = 0;
  virtual void DropIndexConstraint(int32_t index_id) = 0;

 private:
  TRZConstraintDefs constraint_defs_;
};

}  // namespace rz
