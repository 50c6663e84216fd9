#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/sql/operators/relational_operator.h"

namespace rz {

// GROUP BY and aggregates over one operand read in ascending group-key
// order. Each output row is one group: the operand stands on the group's
// last row (which the non-aggregate columns show) and the aggregates of the
// select list and of the HAVING condition have seen every row of it. NULL
// keys form one group. Without GROUP BY list there is exactly one row, also
// for an empty input. A TOP above this operator cuts its result: the
// aggregates are computed here.
class TRZAOGroupBy : public TRZAO {
 public:
  // group_by null or empty: no GROUP BY list. A GROUP BY item that names no
  // column (directly or through a select-list alias of a non-aggregate)
  // raises 20245.
  TRZAOGroupBy(std::unique_ptr<TRZAO> operand, const TRZFields* group_by,
               const TRZFields& select_list, int32_t highest);

  // Never applies DISTINCT. A plain column raises 10341 when it is not
  // found and 10342 when it is no group key.
  void SetFieldList(TRZFields& items, int32_t highest, bool distinct) override;

 protected:
  void InternalFirst() override;
  void InternalNext() override;
  bool InternalEof() override { return end_; }
  int64_t InternalRecordCount() override { return left_ ? left_->RecordCount() : 0; }
  // The operand learns which of its columns the groups read.
  void BeforeOperandsOpened() override;

 private:
  void ResetAggregates();
  void AccumulateRow();
  // Without GROUP BY list, a lone MIN or MAX of a base table's column reads
  // its rows from the extreme end of a stored index on that column instead
  // of reading every row. False, with nothing accumulated, when the query
  // does not qualify or the index cannot settle the answer (the rows at the
  // extreme are equal but not identical); the caller then reads all rows.
  bool AccumulateExtremeFromIndex();
  // Every column of the result is an aggregate: no row of the operand is
  // shown.
  bool OnlyAggregatesShown() const;
  // Reads the group at the operand's row; the operand is left on its last
  // row, and the row after it is remembered.
  void ReadGroup();
  // The group key values of the operand's current row.
  std::vector<TRZVariant> GroupKeys();
  bool SameKeys(const std::vector<TRZVariant>& a, const std::vector<TRZVariant>& b) const;

  bool no_list_ = true;
  std::vector<int32_t> group_keys_;
  bool end_ = false;
  // Where the next group starts; empty when the input has ended.
  std::optional<TRZRecordAddress> next_group_;
};

}  // namespace rz
