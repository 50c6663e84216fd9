#pragma once

// The table an operator reads from: a base table, or the temporary table
// an operator with operands stores its rows in. Operators walk it through
// its cursor with a record buffer of their own, so the dataset's buffering
// (and the buffer it hands the cursor) never moves an operator's row.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/components/rz_table.h"
#include "engine/sql/operators/kept_row_order.h"

namespace rz {

class TRZOperatorTable : public TRZTable {
 public:
  using TRZTable::AdvFieldDefs;

  // Opens the table's cursor, leaving the dataset without fields until
  // ShowColumns or MakeFields: a base table is opened before its select
  // list is known, and making a field of every column first would only
  // make them again for the columns shown.
  void OpenWithoutFields();
  // Gives the open dataset its fields when OpenWithoutFields left them out.
  void MakeFields();

  // Row walk over the open table in its index order. Next at the end stays
  // at the end; Prior at the start stays at the start.
  void RowFirst();
  void RowNext();
  bool RowEof();
  void RowLast();
  void RowPrior();
  bool RowBof();
  // Neither before the first row nor past the last: a row is current.
  bool HasRow();
  int64_t RowCount();
  // The current row's field (a table field number when table_fields is
  // set, else a visible one); NULL when no row is current. A BLOB field
  // gives its whole content, not its stored reference; empty is NULL.
  void ReadValue(TRZVariant& value, int32_t field_no, bool table_fields);
  TRZRecordAddress RowBookmark();
  void RowGoto(const TRZRecordAddress& bookmark);
  // Whether RowSeek serves: the walk follows an active index.
  bool CanSeek();
  // Moves along the active index to the first row whose table field holds
  // the value or more (NULL never does); false, at the end, when none does.
  bool RowSeek(int32_t field_no, const TRZVariant& value);
  // Reads the rows the cursor's condition keeps once, and from then on the
  // row walk visits them in the order an index over the lists would give
  // (see kept_row_order.h): ordering costs what the rows kept cost, not
  // what the table costs. The dataset's own cursor keeps its order. False
  // (nothing changed) when a name is no field of the table.
  // With `carried` (table field numbers) the keys and those fields are kept
  // with each row and read from there: the walk reads a row's record only
  // for another field, so a reader of these fields never visits the
  // table's pages out of order.
  bool OrderRows(const TRZIndexColumnLists& lists, const std::vector<int32_t>* carried = nullptr);

  // Inserts one record of the values (table field order); BLOB values are
  // stored into the table's own BLOB storage. With
  // check_unique the record is posted only when the table's constraints
  // accept it; answers whether it was posted. A refused post raises the
  // cursor's write error.
  // The cursor shows the named fields, in that order, under the display
  // names (a display name equal to the field's own name keeps it).
  void ShowColumns(const std::vector<std::string>& names, const std::vector<std::string>& displays);
  bool InsertValues(const std::vector<TRZVariant>& values, bool check_unique);
  // Whether this table's records and the other's are laid out alike in
  // memory (the same fields' kinds and sizes, in the same places) and hold
  // no BLOB, whose record part refers into its own table's storage: a
  // record of one is then a record of the other.
  bool SameRecordLayout(TRZOperatorTable& other);
  // The current row's whole record, read first where the ordered walk kept
  // only some of its values.
  const uint8_t* RowRecord();
  // Inserts one record given in this table's memory layout.
  void InsertRecord(const uint8_t* record);

 protected:
  // Operators read rows through their own buffer, and a statement that
  // walks the table as a dataset starts at First: a read at each open would
  // only cost a base table one more locked read per statement.
  bool ReadsRecordsOnOpen() const override { return false; }
  void InternalOpen() override;

 private:
  TRZLocalCursor& RowCursor();
  static void Step(TRZLocalCursor& cursor, bool forward);
  // The ordered walk: the row at the position, or before the first / past
  // the last.
  void VisitOrderedRow();

  // Reopens the open dataset so that its fields follow the cursor's.
  void ReopenFields();

  // The ordered walk's current record, read when a field not kept is.
  void ReadOrderedRecord();
  // The ordered walk's position of the row; -1 when it has none.
  int64_t OrderedPosition(const TRZRecordAddress& bookmark);

  std::vector<uint8_t> row_buffer_;
  bool fields_left_out_ = false;
  bool ordered_ = false;
  std::unique_ptr<TRZKeptRowOrder> ordered_rows_;
  // With kept values: each kept table field's number in the rows' values,
  // -1 for the others; and whether the current row's record is read.
  std::vector<int32_t> kept_values_;
  bool record_read_ = true;
  // The cursor stands on the ordered walk's row (not moved elsewhere by
  // RowGoto), so its kept values are the row's.
  bool at_kept_row_ = false;
  // Each row's position, made at the first RowGoto to a row away from the
  // current one.
  std::unordered_map<uint64_t, int64_t> ordered_positions_;
  // -1 before the first row, ordered_rows_->Count() past the last.
  int64_t ordered_at_ = -1;
};

}  // namespace rz
