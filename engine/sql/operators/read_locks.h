#pragma once

// The read locks a query holds on its base tables while it computes its
// result. They are taken together: every base table under the operator is
// opened and read-locked (2 tries, 20 ms); when one lock is refused, the
// locks of that pass are released and the whole set is tried again 100 ms
// later, up to 900 passes. A statement that has waited as long as a table
// lock request waits before it queues (table_lock_turns.h) tries each
// table long enough to take a place in its queue, so that requests that
// came later do not pass it again and again. Set operations compute their
// operands while the tree is built, before the statement locks, so they
// take these locks for their operands themselves; the statement then
// locks every table of its FROM lists first (see TRZSQLCursorCommand::
// Execute), so that what the operands read is the commit the rest reads.

#include <vector>

#include "engine/sql/operators/relational_operator.h"

namespace rz {

class TRZDatabase;
class TRZDatabaseData;

// One statement's span on its database (TRZDatabaseData::
// BeginStatementReads): what its tables take for its reads as they open
// is kept to End, so that they lock and check the file once.
class TRZStatementReads {
 public:
  // Nothing for a query without a connected database.
  explicit TRZStatementReads(TRZDatabase* database);
  ~TRZStatementReads() { End(); }
  TRZStatementReads(const TRZStatementReads&) = delete;
  TRZStatementReads& operator=(const TRZStatementReads&) = delete;

  void End() noexcept;
  // See TRZDatabaseData::YieldStatementReads.
  void Yield() noexcept;

 private:
  TRZDatabaseData* data_ = nullptr;
  int32_t session_id_ = -1;
};

class TRZReadLocks {
 public:
  // Raises 20225 "Table is locked" when a table cannot be opened or stays
  // locked, 20226 "Cannot unlock table" when a pass cannot release. The
  // statement's reads, when given, let go of what they keep before the
  // first wait.
  explicit TRZReadLocks(TRZAO& op, TRZStatementReads* reads = nullptr);
  // The base tables under each of the operators, together.
  TRZReadLocks(std::vector<TRZAO*> ops, TRZStatementReads* reads);
  // Releases what Release did not, without raising.
  ~TRZReadLocks();
  TRZReadLocks(const TRZReadLocks&) = delete;
  TRZReadLocks& operator=(const TRZReadLocks&) = delete;

  // Raises 20227 "Cannot unlock table" when a lock cannot be released.
  void Release();

 private:
  bool OpenTables();
  bool LockTables(int32_t tries);
  bool UnlockTables();

  std::vector<TRZAO*> ops_;
  bool held_ = false;
};

}  // namespace rz
