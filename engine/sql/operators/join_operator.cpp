/*
 * Works out the whole join when the first row is asked for and keeps it as a list of bookmark
 * pairs; moving through the result only sends the two operands back to the bookmarked rows. The
 * constructor lays the left operand's columns before the right's and turns the keys into indexes
 * of that list, and each column remembers the operand it reads. Unless a key is a BLOB, the
 * constructor also asks both operands for key order, without which the merge would miss matches.
 * Opening may then push DISTINCT down or swap the operands, so from there on left and right mean
 * the current places, not those of the query text.
 */
#include "engine/sql/operators/join_operator.h"

#include <exception>

#include "engine/base/rz_exception.h"

namespace rz {

namespace {

constexpr char kDifferentLengths[] = "Error - different lists length. L1 = %d, L2 = %d";
constexpr char kInvalidJoinField[] =
    "Invalid field for join operation. Table name = '%s', FieldName = '%s', i = %d, FieldExists "
    "= %d";

}  // namespace

TRZAOJoin::TRZAOJoin(std::unique_ptr<TRZAO> left, std::unique_ptr<TRZAO> right, TRZJoinType type,
                     bool natural, const TRZFields& first_keys, const TRZFields& second_keys,
                     std::unique_ptr<TRZExpression> on_remainder)
    : TRZAO(std::move(left), std::move(right), "", ""),
      type_(type),
      on_remainder_(std::move(on_remainder)) {
  // NATURAL and CROSS joins do not read the given key lists, so their lengths matter only for the
  // other joins.
  if (type_ != TRZJoinType::kCross && !natural && first_keys.size() != second_keys.size()) {
    throw ERZException::CreateFmt(10330, kDifferentLengths, static_cast<int32_t>(first_keys.size()),
                                  static_cast<int32_t>(second_keys.size()));
  }
  for (TRZAO* operand : {left_.get(), right_.get()}) {
    const std::vector<TRZFieldLink>& source = operand->Columns();
    for (int32_t i = 0; i < static_cast<int32_t>(source.size()); ++i) {
      TRZFieldLink column = CopyColumn(source[i], operand, i);
      column.extra = 0;
      AppendColumn(std::move(column));
    }
  }
  // Keys are looked up by name before MakeUniqueFieldNames runs, so names changed there cannot
  // affect the lookup.
  if (type_ != TRZJoinType::kCross) ResolveKeys(natural, first_keys, second_keys);
  MakeUniqueFieldNames();
  materialized_ = false;
}

// Fills left_keys_ and right_keys_ with indexes into columns_, where pair k is one equality. A
// right operand's column r sits at left_count + r: with 3 left columns, right column 1 is number
// 4.
void TRZAOJoin::ResolveKeys(bool natural, const TRZFields& first_keys,
                            const TRZFields& second_keys) {
  const int32_t left_count = static_cast<int32_t>(left_->Columns().size());
  if (natural) {
    for (int32_t r = 0; r < static_cast<int32_t>(right_->Columns().size()); ++r) {
      const std::string name = right_->Columns()[r].name;
      // The scan does not stop at the first hit: a name found twice among the left columns gives
      // two pairs for the same right column.
      for (int32_t l = 0; l < left_count; ++l) {
        if (!SameName(left_->Columns()[l].name, name)) continue;
        left_keys_.push_back(l);
        right_keys_.push_back(left_count + r);
        // Both columns of a NATURAL pair are made visible, whatever their hidden flag was in the
        // operand.
        columns_[l].hidden = false;
        columns_[left_count + r].hidden = false;
        left_->FindFields(name, "", true, nullptr, false);
        right_->FindFields(name, "", true, nullptr, false);
      }
    }
  } else {
    auto resolve = [this](const TRZFields& keys, std::vector<int32_t>& into, int32_t code) {
      for (int32_t i = 0; i < static_cast<int32_t>(keys.size()); ++i) {
        const TRZSelectListItem& key = keys[i];
        const int32_t found = FindFields(key.column_name, key.table_name, true, &into, false);
        // A result of 0 means an unknown name and one above 1 an ambiguous one; both are refused,
        // since a key must stand for exactly one column.
        if (found != 1) {
          throw ERZException::CreateFmt(code, kInvalidJoinField, key.table_name, key.column_name, i,
                                        found);
        }
      }
    };
    resolve(first_keys, left_keys_, 10331);
    resolve(second_keys, right_keys_, 10332);
  }
  if (left_keys_.size() != right_keys_.size()) {
    throw ERZException::CreateFmt(10329, kDifferentLengths, static_cast<int32_t>(left_keys_.size()),
                                  static_cast<int32_t>(right_keys_.size()));
  }
  // A NATURAL join whose operands share no column name ends here, as does a keyed join given two
  // empty lists.
  if (left_keys_.empty()) {
    throw ERZException::CreateFmt(10333, "Empty field list, item count = %d", 0);
  }
  std::string left_names;
  std::string right_names;
  for (size_t k = 0; k < left_keys_.size(); ++k) {
    if (columns_[left_keys_[k]].source_op == columns_[right_keys_[k]].source_op) {
      throw ERZException::CreateFmt(
          10334,
          "Both join fields are from the same table. Field1 = '%s', Field2 = '%s', No1 = %d, No2 "
          "= %d.",
          columns_[left_keys_[k]].name, columns_[right_keys_[k]].name, left_keys_[k],
          right_keys_[k]);
    }
    // An equality may be written with either operand first. With 3 left columns, a condition
    // naming a right column first can resolve to 4 and 0; the swap makes it 0 and 4, so left_keys_
    // refers to the left operand only. The check above has already ruled out two columns of one
    // operand.
    if (columns_[left_keys_[k]].source_op == right_.get()) std::swap(left_keys_[k], right_keys_[k]);
    const char* separator = k == 0 ? "" : ";";
    // The sort lists use the operands' own column names, because those in columns_ belong to the
    // join. Both lists follow the pair order, as in "a;b" against "x;y", so that the two inputs
    // are sorted by corresponding keys.
    left_names += separator + left_->Columns()[columns_[left_keys_[k]].source_index].name;
    right_names += separator + right_->Columns()[columns_[right_keys_[k]].source_index].name;
  }
  // An index orders a BLOB column by where its value is kept, not by the
  // value: such keys are matched pair by pair instead of merged.
  if (BlobKeys()) return;
  left_->SetOrderBy(left_names, "", "");
  right_->SetOrderBy(right_names, "", "");
}

bool TRZAOJoin::BlobKeys() const {
  for (size_t k = 0; k < left_keys_.size(); ++k) {
    if (IsBlobAdvancedType(columns_[left_keys_[k]].data_type) ||
        IsBlobAdvancedType(columns_[right_keys_[k]].data_type)) {
      return true;
    }
  }
  return false;
}

bool TRZAOJoin::IsOuterJoin() const {
  return type_ == TRZJoinType::kLeft || type_ == TRZJoinType::kRight || type_ == TRZJoinType::kFull;
}

// The remainder is bound and DISTINCT pushed down before the base class opens the operator; an
// already materialized join skips both.
void TRZAOJoin::Open(bool open_cursor, ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) {
  if (!IsMaterialized()) {
    if (on_remainder_) on_remainder_->BindToAO(this, outer_op, outer_cursor);
    PushDistinctToOperands();
  }
  TRZAO::Open(open_cursor, outer_op, outer_cursor);
}

// Repeated operand rows would only lead to repeated join rows, which the DISTINCT of the join
// drops anyway, so removing them earlier saves matching work.
void TRZAOJoin::PushDistinctToOperands() {
  // Columns a condition or an expression reads may be hidden here, so the
  // operands' repeated rows could differ in them.
  if (!distinct_ || condition_ || on_remainder_) return;
  for (const TRZFieldLink& column : columns_) {
    if (column.owns_expression) return;
  }
  PushDistinctToOperand(*left_);
  PushDistinctToOperand(*right_);
}

void TRZAOJoin::PushDistinctToOperand(TRZAO& operand) {
  if (operand.IsBaseTable() || operand.IsDistinct() || operand.KeepsFirstRows()) return;
  std::vector<std::string> names;
  for (const TRZFieldLink& column : columns_) {
    if (column.hidden || column.source_op != &operand) continue;
    const TRZFieldLink& read = operand.Columns()[column.source_index];
    // The operand stores only its non-hidden columns.
    if (read.hidden) return;
    names.push_back(read.name);
  }
  // An operand with no visible column in the join gives an empty list and is left as it is.
  if (!names.empty()) operand.SetDistinct(JoinFieldNames(names));
}

void TRZAOJoin::AfterOperandsOpened() {
  // INNER and FULL treat both sides alike, so swapping the inputs keeps the same set of pairs.
  // LEFT and RIGHT preserve one particular side and must stay as written.
  if (type_ != TRZJoinType::kInner && type_ != TRZJoinType::kFull) return;
  // A base table read through a condition counts its unfiltered rows.
  for (const TRZAO* operand : {left_.get(), right_.get()}) {
    if (operand->IsBaseTable() && operand->Condition() != nullptr) return;
  }
  if (right_->RecordCount() >= left_->RecordCount()) return;
  // The columns keep their order and names: each still reads its operand,
  // wherever that operand now sits.
  std::swap(left_, right_);
  // The key lists move together with the operands; otherwise left_keys_ would read the right input
  // and less and greater would trade places in the merge.
  std::swap(left_keys_, right_keys_);
}

// Compares the rows both operands stand on, so callers must position them first. The first
// differing pair decides, as in a sort over several keys: (1, 5) against (1, 7) is equal on the
// first pair and less on the second. A NULL on either side gives a code other than kEqual, even
// when both are NULL.
CompareCode TRZAOJoin::CompareKeys() {
  for (size_t k = 0; k < left_keys_.size(); ++k) {
    TRZVariant left_value;
    TRZVariant right_value;
    GetFieldValue(left_value, left_keys_[k], true);
    GetFieldValue(right_value, right_keys_[k], true);
    CompareCode code;
    try {
      code = left_value.Compare(right_value, true, false, false);
    } catch (const std::exception& error) {
      throw ERZException::CreateFmt(10328, "Cannot compare values for fields: %s, %s. Error: %s",
                                    columns_[left_keys_[k]].name, columns_[right_keys_[k]].name,
                                    error.what());
    }
    if (code != CompareCode::kEqual) return code;
  }
  return CompareCode::kEqual;
}

// Evaluates the remainder on the operands' current rows, so it has a meaning only while both stand
// on the pair in question.
bool TRZAOJoin::RemainderAccepts() { return !on_remainder_ || on_remainder_->GetBooleanValue(); }

// Bookmarks the current row of each side that takes part. The address of an absent side keeps its
// default and is not read later, because PositionOnCurrentRow tests the flags first.
void TRZAOJoin::EmitPair(bool has_left, bool has_right) {
  OutputRow row;
  row.has_left = has_left;
  row.has_right = has_right;
  if (has_left) row.left = left_->ResultTable().RowBookmark();
  if (has_right) row.right = right_->ResultTable().RowBookmark();
  rows_.push_back(row);
}

void TRZAOJoin::CrossRows() {
  TRZOperatorTable& left = left_->ResultTable();
  TRZOperatorTable& right = right_->ResultTable();
  for (left.RowFirst(); !left.RowEof(); left.RowNext()) {
    for (right.RowFirst(); !right.RowEof(); right.RowNext()) EmitPair(true, true);
  }
}

// Needs no key order, at the price of comparing each left row with each right row. For a FULL join
// of left keys 1, 2 with right keys 2, 3 it gives 1 alone, the pair 2 and 2, then 3 alone, since
// unmatched right rows are known only after the last left row.
void TRZAOJoin::PairRows() {
  TRZOperatorTable& left = left_->ResultTable();
  TRZOperatorTable& right = right_->ResultTable();
  const bool keep_left = type_ == TRZJoinType::kLeft || type_ == TRZJoinType::kFull;
  const bool keep_right = type_ == TRZJoinType::kRight || type_ == TRZJoinType::kFull;
  std::vector<TRZRecordAddress> right_rows;
  for (right.RowFirst(); !right.RowEof(); right.RowNext()) {
    right_rows.push_back(right.RowBookmark());
  }
  std::vector<bool> right_matched(right_rows.size(), false);
  for (left.RowFirst(); !left.RowEof(); left.RowNext()) {
    bool matched = false;
    size_t r = 0;
    // r counts along with the right cursor, also when a pair is skipped by continue, so
    // right_matched[r] belongs to the row bookmarked in right_rows[r].
    for (right.RowFirst(); !right.RowEof(); right.RowNext(), ++r) {
      if (CompareKeys() != CompareCode::kEqual || !RemainderAccepts()) continue;
      EmitPair(true, true);
      matched = true;
      right_matched[r] = true;
    }
    if (!matched && keep_left) EmitPair(true, false);
  }
  for (size_t r = 0; r < right_rows.size() && keep_right; ++r) {
    if (right_matched[r]) continue;
    right.RowGoto(right_rows[r]);
    EmitPair(false, true);
  }
}

int32_t TRZAOJoin::SeekableRightKeyField() {
  // RIGHT and FULL joins must output every unmatched right row, so their merge may not jump over
  // any.
  if (IsOuterJoin() && type_ != TRZJoinType::kLeft) return -1;
  if (left_keys_.size() != 1 || !right_->IsBaseTable() || right_->Condition() != nullptr ||
      right_->IsDistinct() || !right_->ResultTable().CanSeek()) {
    return -1;
  }
  // A key of another type could be converted on the way into the index
  // and land past rows that match.
  const TRZFieldLink& left_key = columns_[left_keys_.front()];
  const TRZFieldLink& right_key = columns_[right_keys_.front()];
  if (left_key.data_type != right_key.data_type) return -1;
  return right_key.source_index;
}

void TRZAOJoin::MergeRows() {
  TRZOperatorTable& left = left_->ResultTable();
  TRZOperatorTable& right = right_->ResultTable();
  const bool keep_left = type_ == TRZJoinType::kLeft || type_ == TRZJoinType::kFull;
  const bool keep_right = type_ == TRZJoinType::kRight || type_ == TRZJoinType::kFull;
  // A few steps cost less than a search; a long run of right keys below
  // the left one (a small left input against a whole table) is passed by
  // searching the right table's index for the left key.
  constexpr int32_t kStepsBeforeSeek = 16;
  const int32_t seek_field = SeekableRightKeyField();
  int32_t right_steps = 0;
  left.RowFirst();
  right.RowFirst();
  // Each round moves the side with the lower key, since that row can no longer meet a partner.
  // With keys NULL, 2 on both sides, the left NULL is passed first, then the right NULL, and then
  // 2 meets 2.
  while (!left.RowEof() && !right.RowEof()) {
    const CompareCode code = CompareKeys();
    if (code == CompareCode::kLess || code == CompareCode::kLeftNull ||
        code == CompareCode::kBothNull) {
      if (keep_left) EmitPair(true, false);
      left.RowNext();
      right_steps = 0;
      continue;
    }
    if (code != CompareCode::kEqual) {
      if (keep_right) EmitPair(false, true);
      // Sixteen right rows in a row are stepped over and the seventeenth round searches instead.
      // The count starts again whenever the left row moves or a match is found. Rows jumped over
      // need no output, because a seekable field implies that keep_right is false.
      if (seek_field >= 0 && ++right_steps > kStepsBeforeSeek) {
        TRZVariant key;
        GetFieldValue(key, left_keys_.front(), true);
        right.RowSeek(seek_field, key);
        right_steps = 0;
      } else {
        right.RowNext();
      }
      continue;
    }
    right_steps = 0;
    // A group of equal keys: every left row of the key meets every right
    // row of it, found again by bookmark.
    std::vector<TRZRecordAddress> group;
    while (!right.RowEof() && CompareKeys() == CompareCode::kEqual) {
      group.push_back(right.RowBookmark());
      right.RowNext();
    }
    const bool right_ended = right.RowEof();
    // At the end of the right input there is no following row to bookmark, so the last row of the
    // group stands in for it and one step from there reaches the end again.
    const TRZRecordAddress after_group = right_ended ? group.back() : right.RowBookmark();
    std::vector<bool> matched(group.size(), false);
    // The first left row is already known to match the group's key, so the test comes after the
    // body. Two left rows and three right rows of one key give six pairs if the remainder accepts
    // them all.
    do {
      bool any = false;
      for (size_t g = 0; g < group.size(); ++g) {
        right.RowGoto(group[g]);
        if (!RemainderAccepts()) continue;
        EmitPair(true, true);
        matched[g] = true;
        any = true;
      }
      if (!any && keep_left) EmitPair(true, false);
      left.RowNext();
      // Right goes back to a row of the group so that the loop condition compares the next left
      // row with this group's key, not with whatever follows.
      right.RowGoto(group.front());
    } while (!left.RowEof() && CompareKeys() == CompareCode::kEqual);
    // A right row counts as unmatched only after the remainder has refused it for every left row
    // of the key.
    for (size_t g = 0; g < group.size() && keep_right; ++g) {
      if (matched[g]) continue;
      right.RowGoto(group[g]);
      EmitPair(false, true);
    }
    right.RowGoto(after_group);
    if (right_ended) right.RowNext();
  }
  // At most one input still has rows here, and none of them can find a partner.
  for (; keep_left && !left.RowEof(); left.RowNext()) EmitPair(true, false);
  for (; keep_right && !right.RowEof(); right.RowNext()) EmitPair(false, true);
}

void TRZAOJoin::PositionOnCurrentRow() {
  // Past the last row the operands and the null flags stay as the last row left them.
  if (current_ >= rows_.size()) return;
  const OutputRow& row = rows_[current_];
  left_null_ = !row.has_left;
  right_null_ = !row.has_right;
  if (row.has_left) left_->ResultTable().RowGoto(row.left);
  if (row.has_right) right_->ResultTable().RowGoto(row.right);
}

void TRZAOJoin::InternalFirst() {
  // Each call matches the inputs again from the start; nothing of an earlier pass is reused.
  rows_.clear();
  // The flags still describe the last row delivered, and matching reads keys and the remainder
  // from real operand rows, so they are cleared first.
  left_null_ = false;
  right_null_ = false;
  if (type_ == TRZJoinType::kCross) {
    CrossRows();
  } else if (BlobKeys()) {
    PairRows();
  } else {
    MergeRows();
  }
  current_ = 0;
  PositionOnCurrentRow();
}

void TRZAOJoin::InternalNext() {
  // The position stops at rows_.size(), so further calls after the end change nothing.
  if (current_ < rows_.size()) ++current_;
  PositionOnCurrentRow();
}

bool TRZAOJoin::InternalEof() { return current_ >= rows_.size(); }

// The count is that of the last InternalFirst and is 0 before it has run.
int64_t TRZAOJoin::InternalRecordCount() { return static_cast<int64_t>(rows_.size()); }

}  // namespace rz
