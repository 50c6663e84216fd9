#pragma once

// Tables of MEMORY and TEMP databases apply every change at once and keep
// no log a rollback could use, so a data-changing statement that fails on
// its k-th row would keep rows 1..k-1. The statement records what it
// changed here and, on failure, puts it back in reverse order. Disk tables
// need no log: their session rolls the statement's pages back.

#include <vector>

#include "engine/components/rz_table.h"
#include "engine/values/rz_variant.h"
#include "platform/data/dataset.h"

namespace rz {

// Opens table on the same stored table as source, with no condition, order
// or range of source's.
void OpenSameTable(TRZTable& table, const TRZTable& source);

class TRZStatementUndo {
 public:
  // Records only when the table's changes apply at once and no
  // transaction is running (inside one, changes stay part of it).
  explicit TRZStatementUndo(TRZTable& table);
  TRZStatementUndo(const TRZStatementUndo&) = delete;
  TRZStatementUndo& operator=(const TRZStatementUndo&) = delete;

  bool Active() const { return active_; }
  // After a successful Post of an insert, with the table on the new row.
  void RecordInsert();
  // Before the current row is edited or deleted.
  void RecordUpdate() { RecordCurrent(Kind::kUpdate); }
  void RecordDelete() { RecordCurrent(Kind::kDelete); }
  // Reverts every recorded change, newest first, and forgets them. A step
  // that cannot be reverted is skipped so the others still run; the
  // caller raises the statement's own failure afterwards. A restored
  // deleted row is appended to the stored order.
  void Undo() noexcept;

 private:
  enum class Kind { kInsert, kUpdate, kDelete };
  struct Change {
    Kind kind;
    plat::TBookmark row;
    // Every table field's value before the change (updates, deletes).
    std::vector<TRZVariant> values;
  };

  void RecordCurrent(Kind kind);
  // Through a table of its own: the statement's table may read through a
  // condition the changed rows no longer meet.
  static void Revert(TRZTable& writer, const Change& change);
  static void WriteValues(TRZTable& writer, const std::vector<TRZVariant>& values);

  TRZTable& table_;
  bool active_;
  std::vector<Change> changes_;
};

}  // namespace rz
