#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sql/operators/relational_operator.h"

namespace rz {

enum class TRZJoinType : uint8_t { kCross = 0, kInner = 1, kLeft = 2, kRight = 3, kFull = 4 };

// Joins two operands. Keyed joins merge inputs read in ascending key order
// (NULLs first), going back by bookmark over a group of equal keys; a NULL
// key never matches. The ON remainder (what is left of ON after the key
// equalities) decides, with the keys, which pairs match: an unmatched row of
// the preserved side of an outer join appears once with NULLs on the other
// side. CROSS joins, and joins on a BLOB key, are a left-major nested loop.
class TRZAOJoin : public TRZAO {
 public:
  // Key lists are (table, column) references; NATURAL pairs the columns of
  // equal name. Raises 10330 for given lists of different length, 10331 and
  // 10332 for a key found 0 or several times, 10329 for resolved lists of
  // different length, 10333 without key pair and 10334 for a pair within
  // one operand.
  TRZAOJoin(std::unique_ptr<TRZAO> left, std::unique_ptr<TRZAO> right, TRZJoinType type,
            bool natural, const TRZFields& first_keys, const TRZFields& second_keys,
            std::unique_ptr<TRZExpression> on_remainder);

  void Open(bool open_cursor, ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;
  bool IsOuterJoin() const override;

 protected:
  // An INNER or FULL join reads the smaller input as its left one.
  void AfterOperandsOpened() override;
  void InternalFirst() override;
  void InternalNext() override;
  bool InternalEof() override;
  int64_t InternalRecordCount() override;

 private:
  // One output row: the operands' rows by bookmark, or NULLs for a side.
  struct OutputRow {
    bool has_left = false;
    bool has_right = false;
    TRZRecordAddress left;
    TRZRecordAddress right;
  };

  // A DISTINCT join lets an operand that is not a base table drop repeated
  // rows of the columns the join reads from it, when nothing else (a
  // condition, the ON remainder, a computed column) reads that operand.
  void PushDistinctToOperands();
  void PushDistinctToOperand(TRZAO& operand);
  void ResolveKeys(bool natural, const TRZFields& first_keys, const TRZFields& second_keys);
  // The first non-equal raw comparison code of the key pairs (0 all equal);
  // 10328 when values cannot be compared.
  CompareCode CompareKeys();
  bool RemainderAccepts();
  // The right operand's table field of the key when the merge may search
  // for a key instead of stepping: an INNER or LEFT join on one key, whose
  // right operand is a whole base table read along an index and whose key
  // columns have one type; -1 otherwise.
  int32_t SeekableRightKeyField();
  void MergeRows();
  // Whether a key pair reads a BLOB column: its inputs are in no key order.
  bool BlobKeys() const;
  // Every left row against every right row, the pairs whose keys are equal
  // and that the ON remainder accepts, as the merge would give them.
  void PairRows();
  void CrossRows();
  void EmitPair(bool has_left, bool has_right);
  void PositionOnCurrentRow();

  TRZJoinType type_;
  std::vector<int32_t> left_keys_;
  std::vector<int32_t> right_keys_;
  std::unique_ptr<TRZExpression> on_remainder_;
  std::vector<OutputRow> rows_;
  size_t current_ = 0;
};

}  // namespace rz
