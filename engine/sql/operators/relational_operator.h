#pragma once

// The common base of a compiled query's operators. Every operator can be
// read row by row through its pipeline (InternalFirst, InternalNext,
// InternalEof); opening an operator that has operands runs that pipeline
// once and stores the rows, after its condition, DISTINCT and first row /
// TOP have been applied, in a temporary table of the TEMP database. From
// then on it is read from that table and its operands are freed, so every
// intermediate result of a query is a temporary table and opening is
// bottom-up. A base-table operator reads its table directly.
//
// Columns. Each column reads its value from a source: an operand's column,
// a dataset field, or its own expression. Hidden columns exist for name
// lookup and joins but are not part of the result; the visible list holds
// the select list's columns in order.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components/index_def_converters.h"
#include "engine/expressions/expr_bindings.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/select_list_item.h"
#include "engine/sql/operators/operator_table.h"
#include "engine/storage/table_managers.h"

namespace rz {

class TRZAO;

struct TRZFieldLink {
  std::string name;
  // The name the result shows (alias or the name as written); empty when
  // not set.
  std::string display_name;
  AdvancedFieldType data_type = AdvancedFieldType::kNone;
  int32_t extra = 0;
  int32_t size = 0;
  TRZBlobSettings blob;
  TRZAO* source_op = nullptr;
  TRZOperatorTable* source_dataset = nullptr;
  bool hidden = true;
  int32_t source_index = -1;
  // The source index counts the dataset's visible fields, not its table
  // fields (set-operation columns over their operands' results).
  bool visible_numbering = false;
  bool owns_expression = false;
  bool aggregate = false;
  std::shared_ptr<TRZExpression> expression;
  // The base table column a copied column reads, as a qualified reference
  // names it (the table's alias, or its name without one): kept once the
  // operands are gone, so a subquery run later still finds "A1.K".
  std::string origin_table;
  std::string origin_name;
};

// The select list and column-reference lists the statement builder hands
// over.
using TRZFields = std::vector<TRZSelectListItem>;

// The ';'-separated ORDER BY lists as index column lists: names trimmed and
// upper-cased, "DESC"/"ASC" and "NO_CASE"/"CASE" per column.
TRZIndexColumnLists OrderByStringsToLists(std::string_view columns, std::string_view descending,
                                          std::string_view case_insensitive);
// The reverse: columns, the "DESC" columns and the "NO_CASE" columns, each
// ';'-joined (empty when none).
void OrderByListsToStrings(const TRZIndexColumnLists& lists, std::string& columns,
                           std::string& descending, std::string& case_insensitive);

// Raises 30247: statements make their tables and never replace one that
// exists.
[[noreturn]] void RaiseTableExists(const std::string& table_name);

class TRZAO : public ExprRelationalOperator {
 public:
  // Takes the operands.
  TRZAO(std::unique_ptr<TRZAO> left, std::unique_ptr<TRZAO> right, std::string table_name,
        std::string alias);
  // Drops a temporary result table (failures ignored).
  ~TRZAO() override;
  TRZAO(const TRZAO&) = delete;
  TRZAO& operator=(const TRZAO&) = delete;

  // Reading: the result table once materialised, else the pipeline.
  void First();
  void Next();
  bool Eof();
  int64_t RecordCount();

  virtual void Open(bool open_cursor, ExprRelationalOperator* outer_op, ExprCursor* outer_cursor);
  // Applies the select list (highest index below 0: "*"). Raises 10305 for
  // a column that matches nothing. Non-aggregated expression items are
  // rewritten into references to the new columns.
  virtual void SetFieldList(TRZFields& items, int32_t highest, bool distinct);
  // Number of columns matching the name ("*" for all) and qualifier; the
  // matches are appended to found when given and made visible on request.
  virtual int32_t FindFields(std::string_view name, std::string_view table, bool make_visible,
                             std::vector<int32_t>* found, bool keep_hidden);
  // Each ';'-separated.
  void SetOrderBy(std::string_view columns, std::string_view descending,
                  std::string_view case_insensitive);
  // The columns a parent that walks every row in the ORDER BY order reads
  // of each: a base table then sorts its rows in memory with these values
  // after one read in page order, instead of following an index to every
  // row (a random page read per row once the table outgrows the cache).
  void SetColumnsRead(std::vector<int32_t> columns) { columns_read_ = std::move(columns); }
  void SetDistinct(std::string_view list);
  void SetDestination(bool in_memory, bool immediate, std::string table, std::string database);
  void Materialize();

  // Raise 10306 / 10307 for an index outside the columns.
  std::string GetFieldName(int32_t index, bool display) const;
  void GetFieldValue(TRZVariant& value, int32_t index, bool allow_hidden);
  // Raises 20243 with n + 1 outside the visible list.
  std::string GetOrderByFieldName(int32_t n) const;
  // The column of the n-th visible column (from 0); 20243 as above.
  int32_t GetVisibleFieldIndex(int32_t n) const;
  // The name an order over this operator's rows knows the column by: a
  // select-list item repeating a column sorts as that column.
  std::string SortName(int32_t index) const;
  // The shown column whose display name is the name, or -1: the name a
  // result shows means that column, even where a column the result does
  // not show carries it as its own name (a join of tables that share
  // column names).
  int32_t ShownColumn(std::string_view name) const;

  // Read locks of the statement: base tables open, locked (each tried
  // tries times, 10 to 19 ms apart), unlocked.
  virtual bool OpenTables();
  virtual bool LockTables(int32_t tries);
  virtual bool UnlockTables();

  const std::vector<TRZFieldLink>& Columns() const { return columns_; }
  const std::vector<int32_t>& VisibleColumns() const { return visible_; }
  TRZOperatorTable& ResultTable() { return *result_table_; }
  bool IsMaterialized() const { return materialized_; }
  bool IsBaseTable() const { return base_table_; }
  bool IsDistinct() const { return distinct_; }
  // A TOP operator keeps rows by their arrival, so what reaches it matters.
  bool KeepsFirstRows() const { return top_count_ >= 0 || first_row_ >= 0; }
  bool FieldListSet() const { return field_list_set_; }
  const std::string& TableName() const { return table_name_; }
  const std::string& Alias() const { return alias_; }
  // A derived table takes the name its FROM item gives it.
  void SetAlias(std::string alias) { alias_ = std::move(alias); }
  TRZAO* Left() const { return left_.get(); }
  TRZAO* Right() const { return right_.get(); }
  TRZExpression* Condition() const { return condition_.get(); }

  // ExprRelationalOperator: a name found several times binds to the first
  // match (in a join, the left operand's column).
  int32_t FindFields(std::string_view table_name, std::string_view field_name, bool exact,
                     int32_t& column) const override;
  AdvancedFieldType GetFieldType(int32_t column) const override;
  int32_t GetFieldSize(int32_t column) const override;
  int32_t GetFieldExtra(int32_t column) const override;
  const TRZVariant& GetFieldValue(int32_t column) const override;
  bool IsGroupBy() const override { return grouping_; }
  ExprRelationalOperator* LeftOperand() const override { return left_.get(); }
  ExprRelationalOperator* RightOperand() const override { return right_.get(); }
  bool IsOuterJoin() const override { return false; }
  // Conditions of several clauses may meet on one operator (ON and WHERE,
  // a derived table's query and the query over it): all of them hold.
  void SetCondition(std::unique_ptr<TRZExpression> condition) override;

 protected:
  virtual void InternalFirst() {}
  virtual void InternalNext() {}
  virtual bool InternalEof() { return false; }
  virtual int64_t InternalRecordCount();
  // Whether a name over this operator may mean a column of its operands
  // (their tables' columns through a join); a derived table's names are
  // the ones its query shows.
  virtual bool NamesReachOperands() const { return true; }
  // The grouping operator frees its look-ahead table here.
  virtual void AfterMaterialization() {}
  // Joins reorder their operands once these are open; grouping tells its
  // operand what it reads before.
  virtual void BeforeOperandsOpened() {}
  virtual void AfterOperandsOpened() {}

  // First row (1-based; negative means 1) and row count (-1 none).
  void SetTopRowCount(int64_t first_row, int64_t count);
  // The columns shown are the operator's own list (a set operation's
  // pairs): "*" means them.
  void SetFieldListSet() { field_list_set_ = true; }
  // Each column's name becomes its source's, made unique by "_1", "_12"...
  void MakeUniqueFieldNames();
  // The candidate, or the first of it with "_1", "_12", ... appended, that
  // is not taken.
  static std::string UniqueName(std::string candidate,
                                const std::function<bool(const std::string&)>& taken);
  // The name the visible column at the position shows: its name, or, when
  // a column before it shows that name already, the name followed by "_"
  // and the first of 1, 2, ... that none does (as a dataset names a
  // repeated field).
  std::string ShownName(const std::string& name, size_t position) const;
  // Whether one of the first `before` columns has the name.
  bool NameTaken(const std::string& name, size_t before) const;
  // A column of its own for a select-list item that names a column an
  // earlier item shows: it reads that column and carries its own name, so
  // each item keeps its place and name in the result. Returns its index.
  int32_t AddRepeatedColumn(int32_t index);
  // Cursor order of the result table follows the ORDER BY lists.
  void ApplyOrderByIndex(bool free_lists);
  // The ORDER BY lists in the left operand's names: the operand's table
  // knows a column by the operand's name for it, not by the name this
  // operator shows it under.
  TRZIndexColumnLists OperandOrder() const;
  // ORDER BY names that name no column but equal a shown column's display
  // name become its name.
  void RenameOrderByColumns();
  // The table fields of the columns a parent reads (SetColumnsRead) that
  // are plain fields of the result table.
  std::vector<int32_t> FieldsRead() const;
  // Whether a DISTINCT column holds MEMO or BLOB values.
  bool DistinctOverBlobs() const;
  // A column copied from an operand column: hidden, no expression.
  static TRZFieldLink CopyColumn(const TRZFieldLink& source, TRZAO* operand, int32_t index);
  void AppendColumn(TRZFieldLink column) { columns_.push_back(std::move(column)); }
  void RequireColumn(int32_t index, int32_t code) const;
  // Releases a held read lock, closes the result table and drops it when
  // temporary; failures are ignored. Safe to run twice.
  void ReleaseResultTable();
  static bool SameName(std::string_view a, std::string_view b);
  // Whether a column qualifier names this operator: its alias, or its
  // table's name when it has no alias.
  bool QualifierNamesThis(std::string_view table) const;

  std::vector<TRZFieldLink> columns_;
  std::vector<int32_t> visible_;
  std::unique_ptr<TRZOperatorTable> result_table_;
  std::unique_ptr<TRZAO> left_;
  std::unique_ptr<TRZAO> right_;
  std::unique_ptr<TRZExpression> condition_;
  std::optional<TRZIndexColumnLists> order_by_;
  std::optional<std::vector<int32_t>> columns_read_;
  bool materialized_ = true;
  bool base_table_ = false;
  bool grouping_ = false;
  bool open_cursor_ = false;
  bool left_null_ = false;
  bool right_null_ = false;
  bool distinct_ = false;
  std::vector<int32_t> distinct_columns_;
  std::string distinct_list_;
  int64_t top_count_ = -1;
  int64_t first_row_ = -1;
  bool disable_temp_files_ = false;
  bool locked_ = false;
  // False while the statement's reads keep the lock (LockForStatement).
  bool release_lock_ = true;

 private:
  void CreateResultTable(std::vector<std::string>& names, std::vector<std::string>& displays);
  void FillResultTable();
  // Every row shown is a whole row of one base table, kept in its layout
  // (a read-only SELECT * of the table): rows are then copied record by
  // record instead of value by value.
  bool CopiesWholeRecords();
  void FinishMaterialization(const std::vector<std::string>& names,
                             const std::vector<std::string>& displays);
  // Each column copied from an operand takes its base table origin
  // before the operands go.
  void KeepOrigins();
  // Makes the column visible unless keep_hidden; appends it to found.
  void MarkFound(int32_t index, bool make_visible, bool keep_hidden, std::vector<int32_t>* found);
  void FindInOperand(TRZAO* operand, std::string_view name, std::string_view table,
                     bool make_visible, std::vector<int32_t>* found, int32_t& count);

  std::string table_name_;
  std::string alias_;
  bool field_list_set_ = false;
  std::string destination_table_;
  std::string destination_database_;
  bool destination_in_memory_ = false;
  bool immediate_ = false;
  mutable std::vector<TRZVariant> value_cache_;
  // An operand its parent opens and walks through the operator table (not
  // the root, whose table a dataset or an import reads in index order).
  bool read_by_parent_ = false;
};

}  // namespace rz
