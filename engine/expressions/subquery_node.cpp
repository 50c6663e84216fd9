/*
 * Evaluates a subquery inside an expression as a scalar, an existence test, a membership test or a
 * quantified comparison. All of these take their rows from Rows(), which runs the query with the
 * operator, cursor and record set by the binding methods. IsBoundTo works out whether the rows may
 * be kept from one call to the next.
 */
#include "engine/base/rz_exception.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/predicate_nodes.h"

namespace rz {

// Kept rows are reused only while the subquery is uncorrelated; a correlated one runs again on
// each call, as its outer record may have changed. result_ is set only after the checks pass, so a
// failed check leaves nothing to reuse.
ExprSubqueryResult& TRZExprNodeSubquery::Rows() {
  if (result_ && !correlated_) return *result_;
  result_.reset();
  cache_valid_ = false;
  auto result = query_->RunSubquery(ExprSubqueryRequest{place_, operator_, cursor_, record_});
  if (single_column_ && result->FieldCount() != 1) {
    throw ERZException::CreateFmt(
        20246, "Subquery must have only one result field, but subquery's FieldCount=%d",
        result->FieldCount());
  }
  if (single_row_ && result->RecordCount() == 0) {
    throw ERZException(20249, "Subquery must have one row, but it contains 0 rows");
  }
  if (single_row_ && result->RecordCount() > 1) {
    throw ERZException(20247, "Subquery must have only one row");
  }
  result_ = std::move(result);
  return *result_;
}

TRZVariant& TRZExprNodeSubquery::GetValue() {
  Rows().FindInFirstColumn([this](const TRZVariant& column) {
    value_.Assign(column, true);
    return true;
  });
  return value_;
}

bool TRZExprNodeSubquery::Exists() { return Rows().RecordCount() > 0; }

bool TRZExprNodeSubquery::Contains(const TRZVariant& value) {
  ExprSubqueryResult& rows = Rows();
  // Rows() has to run before this test: a fresh run clears cache_valid_, so an answer found in
  // earlier rows is not given again.
  if (cache_valid_ && value.Compare(cached_value_, false, false, false) == CompareCode::kEqual) {
    return cached_answer_;
  }
  const bool found = rows.FindInFirstColumn([&value](const TRZVariant& column) {
    return value.Compare(column, true, false, false) == CompareCode::kEqual;
  });
  if (!correlated_) {
    cached_value_.Assign(value, true);
    cached_answer_ = found;
    cache_valid_ = true;
  }
  return found;
}

// With rows 3 and 7, 5 > ALL stops at 7, where the comparison fails, and gives false; 5 > ANY
// stops at 3 and gives true. Without rows nothing is found, so ALL is true and ANY is false.
bool TRZExprNodeSubquery::QuantifiedTest(const TRZExprNodeComparison& comparison,
                                         const TRZVariant& value) {
  const bool all = comparison.GetQuantifier() == Quantifier::kAll;
  // ALL looks for a row where the comparison fails, ANY for one where it
  // holds.
  const bool found = Rows().FindInFirstColumn(
      [&](const TRZVariant& column) { return comparison.Holds(value, column) != all; });
  return all ? !found : found;
}

void TRZExprNodeSubquery::BindToAO(ExprRelationalOperator* op, ExprRelationalOperator*,
                                   ExprCursor*) {
  operator_ = op;
}

void TRZExprNodeSubquery::BindToCursor(ExprCursor* cursor, ExprRelationalOperator*, ExprCursor*) {
  cursor_ = cursor;
  record_ = cursor != nullptr ? cursor->CurrentRecordBuffer() : nullptr;
}

void TRZExprNodeSubquery::SetRecordBuffer(const uint8_t* buffer, bool) { record_ = buffer; }

bool TRZExprNodeSubquery::IsBoundTo(ExprRelationalOperator* op, ExprRelationalOperator*,
                                    ExprCursor*) {
  // A subquery that is simple with op but not without an operator depends on op, hence correlated.
  // With a null op or a failed test, correlated_ keeps its earlier value.
  const bool simple = query_->IsSubquerySimple(place_, op);
  if (simple && op != nullptr) {
    correlated_ = !query_->IsSubquerySimple(place_, nullptr);
  }
  return simple;
}

AdvancedFieldType TRZExprNodeSubquery::GetDataType() { return query_->SubqueryFieldType(place_); }

int32_t TRZExprNodeSubquery::GetDataSize() { return query_->SubqueryFieldSize(place_); }

}  // namespace rz
