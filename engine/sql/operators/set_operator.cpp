/*
 * Combines the rows of two operands into one stream for UNION, INTERSECT and EXCEPT. The
 * constructor opens both operands, pairs their columns and, unless the operation is a plain UNION
 * ALL, orders both sides by those pairs; InternalFirst and InternalNext then step the two result
 * tables. Rows are not copied while stepping: UseSide points the result columns at the side that
 * holds the current row. The merging kinds rely on both sides being sorted by the pairs in the
 * order in which CompareRows tests them.
 */
#include "engine/sql/operators/set_operator.h"

#include <algorithm>
#include <exception>

#include "engine/base/rz_exception.h"
#include "engine/sql/operators/read_locks.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

constexpr char kEmptyList[] = "Empty field list, item count = %d";

const TRZFieldDefs& ShownFields(TRZAO& operand) {
  return operand.ResultTable().Cursor()->VisibleFieldDefs();
}

int32_t FieldNumberOf(const TRZFieldDefs& fields, const std::string& name) {
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    if (plat::UpperCase(fields.GetFieldDef(i).Name()) == plat::UpperCase(name)) return i;
  }
  return -1;
}

// The operand's own names of the columns it shows under these names: a
// join's hidden column may carry a shown name as its own.
std::vector<std::string> SortNames(const TRZAO& operand, const std::vector<std::string>& shown) {
  std::vector<std::string> names;
  for (const std::string& name : shown) {
    const int32_t index = operand.ShownColumn(name);
    names.push_back(index < 0 ? name : operand.SortName(index));
  }
  return names;
}

}  // namespace

TRZAOUnion::TRZAOUnion(std::unique_ptr<TRZAO> left, std::unique_ptr<TRZAO> right, TRZSetKind kind,
                       ExprRelationalOperator* outer_op, ExprCursor* outer_cursor,
                       bool corresponding, bool distinct, const TRZFields* by_list)
    : TRZAO(std::move(left), std::move(right), "", ""), kind_(kind) {
  materialized_ = false;
  // True for INTERSECT and EXCEPT even without DISTINCT: here it means that the sides are merged
  // in sorted order, while the distinct argument alone decides on SetDistinct below.
  union_distinct_ = distinct || kind_ != TRZSetKind::kUnion;
  // The operands are computed now, while the tree is built and before the
  // statement locks its tables, so they hold their read locks themselves.
  TRZReadLocks locks(*this);
  left_->Open(false, outer_op, outer_cursor);
  right_->Open(false, outer_op, outer_cursor);
  locks.Release();
  const TRZFieldDefs& left_fields = ShownFields(*left_);
  const TRZFieldDefs& right_fields = ShownFields(*right_);
  if (by_list != nullptr) {
    if (by_list->empty()) throw ERZException::CreateFmt(10337, kEmptyList, 0);
    // A listed name that either operand lacks is passed over; 10339 follows only when no pair
    // remains.
    for (const TRZSelectListItem& item : *by_list) {
      const int32_t l = FieldNumberOf(left_fields, item.column_name);
      const int32_t r = FieldNumberOf(right_fields, item.column_name);
      if (l >= 0 && r >= 0) AddColumn(l, r);
    }
  } else if (corresponding) {
    // The left order decides: (A, B, C) against (C, A) gives the pairs (0, 1) and (2, 0), and B is
    // left out.
    for (int32_t l = 0; l < left_fields.GetCount(); ++l) {
      const int32_t r = FieldNumberOf(right_fields, left_fields.GetFieldDef(l).Name());
      if (r >= 0) AddColumn(l, r);
    }
  } else {
    // Paired by position, a missing partner would silently drop columns.
    if (left_fields.GetCount() != right_fields.GetCount()) {
      throw ERZException::CreateFmt(10338, "Error - different lists length. L1 = %d, L2 = %d",
                                    left_fields.GetCount(), right_fields.GetCount());
    }
    for (int32_t i = 0; i < left_fields.GetCount(); ++i) AddColumn(i, i);
  }
  if (columns_.empty()) throw ERZException::CreateFmt(10339, kEmptyList, 0);
  SetFieldListSet();
  if (union_distinct_) {
    left_->SetOrderBy(JoinFieldNames(SortNames(*left_, left_names_)), "", "");
    right_->SetOrderBy(JoinFieldNames(SortNames(*right_, right_names_)), "", "");
  }
  if (distinct) SetDistinct(JoinFieldNames(left_names_));
}

// A pair turned away for its types returns before anything is appended, so entry i of the columns,
// field numbers and names describes the same pair, as UseSide and CompareRows need. Name and type
// come from the left side, the size from the larger one: 10 and 20 give 20.
void TRZAOUnion::AddColumn(int32_t left_field, int32_t right_field) {
  const TRZFieldDef& l = ShownFields(*left_).GetFieldDef(left_field);
  const TRZFieldDef& r = ShownFields(*right_).GetFieldDef(right_field);
  if (union_distinct_ && (!IsComparableAdvancedType(l.AdvancedType()) ||
                          !IsComparableAdvancedType(r.AdvancedType()))) {
    return;
  }
  TRZFieldLink column;
  column.name = l.Name();
  column.display_name = l.Name();
  column.data_type = l.AdvancedType();
  column.size = std::max(l.Size(), r.Size());
  column.blob = l.Blob();
  column.source_dataset = &left_->ResultTable();
  column.source_index = left_field;
  column.visible_numbering = true;
  column.hidden = false;
  AppendColumn(std::move(column));
  visible_.push_back(static_cast<int32_t>(columns_.size()) - 1);
  left_fields_.push_back(left_field);
  right_fields_.push_back(right_field);
  left_names_.push_back(l.Name());
  right_names_.push_back(r.Name());
}

CompareCode TRZAOUnion::CompareRows() {
  for (size_t i = 0; i < left_fields_.size(); ++i) {
    TRZVariant left_value;
    TRZVariant right_value;
    left_->ResultTable().ReadValue(left_value, left_fields_[i], false);
    right_->ResultTable().ReadValue(right_value, right_fields_[i], false);
    CompareCode code;
    try {
      code = left_value.Compare(right_value, false, false, false);
    } catch (const std::exception& error) {
      throw ERZException::CreateFmt(10335, "Cannot compare values for fields: %s, %s. Error: %s",
                                    left_names_[i], right_names_[i], error.what());
    }
    if (code != CompareCode::kEqual) return code;
  }
  return CompareCode::kEqual;
}

// Only the source of each column changes, so names, types and sizes stay the same across both
// sides. current_left_ also decides which operand the next UNION step advances.
void TRZAOUnion::UseSide(bool left) {
  current_left_ = left;
  TRZAO& side = left ? *left_ : *right_;
  const std::vector<int32_t>& fields = left ? left_fields_ : right_fields_;
  for (size_t i = 0; i < fields.size(); ++i) {
    columns_[i].source_dataset = &side.ResultTable();
    columns_[i].source_index = fields[i];
  }
}

void TRZAOUnion::PickMergedRow() {
  // With one side used up, the other supplies the rest; the merge ends when both are.
  if (left_->Eof() || right_->Eof()) {
    end_ = left_->Eof() && right_->Eof();
    UseSide(!left_->Eof());
    return;
  }
  while (!right_->Eof() && CompareRows() == CompareCode::kEqual) right_->Next();
  // Repeated left rows survive the merge: left 1, 1, 2 with right 1, 3 gives 1, 1, 2, 3.
  UseSide(right_->Eof() || CompareRows() == CompareCode::kLess);
}

void TRZAOUnion::NextUnionAll() {
  if (current_left_) {
    left_->Next();
    // InternalFirst already put the right side on its first row, so it must not be advanced here.
    if (left_->Eof()) UseSide(false);
  } else {
    right_->Next();
  }
  end_ = !current_left_ && right_->Eof();
}

void TRZAOUnion::SeekMatching(bool want_match) {
  UseSide(true);
  // The first call tests the left row InternalFirst stopped at; stepping before that would lose
  // it.
  if (!first_step_) left_->Next();
  first_step_ = false;
  while (!left_->Eof()) {
    // With no right rows left, EXCEPT keeps each remaining left row and INTERSECT can find no
    // more.
    if (right_->Eof()) {
      if (!want_match) return;
      break;
    }
    const CompareCode code = CompareRows();
    if (code == CompareCode::kEqual) {
      // The right row stays in place, so an equal left row after it matches too: 2, 2, 3 INTERSECT
      // 2 gives 2, 2.
      if (want_match) return;
      left_->Next();
    } else if (code == CompareCode::kLess) {
      if (!want_match) return;
      left_->Next();
    } else {
      right_->Next();
    }
  }
  end_ = true;
}

void TRZAOUnion::InternalFirst() {
  left_->First();
  right_->First();
  end_ = false;
  first_step_ = true;
  switch (kind_) {
    case TRZSetKind::kUnion:
      if (union_distinct_) {
        PickMergedRow();
      } else {
        UseSide(!left_->Eof());
        end_ = left_->Eof() && right_->Eof();
      }
      return;
    case TRZSetKind::kIntersect:
    case TRZSetKind::kExcept:
      // Needs end_ and first_step_ as set above: with end_ still true from an earlier pass,
      // InternalNext would return without looking for a row.
      InternalNext();
      return;
  }
  throw ERZException::CreateFmt(10336, "Invalid union type = %d", static_cast<int32_t>(kind_));
}

void TRZAOUnion::InternalNext() {
  if (end_) return;
  switch (kind_) {
    case TRZSetKind::kUnion:
      if (!union_distinct_) {
        NextUnionAll();
        return;
      }
      (current_left_ ? left_ : right_)->Next();
      // Only the side that gave the last row has moved; the other still holds its waiting row.
      PickMergedRow();
      return;
    case TRZSetKind::kIntersect:
      SeekMatching(true);
      return;
    case TRZSetKind::kExcept:
      SeekMatching(false);
      return;
  }
  throw ERZException::CreateFmt(10336, "Invalid union type = %d", static_cast<int32_t>(kind_));
}

}  // namespace rz
