#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/operators/relational_operator.h"

namespace rz {

enum class TRZSetKind : uint8_t { kUnion = 0, kIntersect = 1, kExcept = 2 };

// UNION, INTERSECT and EXCEPT over two operands, opened at construction
// because their result tables decide the columns. Columns pair by position,
// or by name with CORRESPONDING (only the listed names with BY). UNION ALL
// gives the left rows, then the right ones; the other kinds merge inputs
// read in ascending order of all result columns (NULL equal to NULL), so
// INTERSECT keeps every left row some right row equals and EXCEPT drops
// every left row some right row equals; DISTINCT drops repetitions when the
// rows are stored. BLOB columns are left out unless the operation is UNION
// ALL.
class TRZAOUnion : public TRZAO {
 public:
  // Raises 10337 for an empty BY list, 10338 for operands with different
  // numbers of columns paired by position, 10339 when no column pairs.
  TRZAOUnion(std::unique_ptr<TRZAO> left, std::unique_ptr<TRZAO> right, TRZSetKind kind,
             ExprRelationalOperator* outer_op, ExprCursor* outer_cursor, bool corresponding,
             bool distinct, const TRZFields* by_list);

  // The operands were computed while the tree was built: a condition stays
  // with the set operation, which tests it on every row it produces.
  ExprRelationalOperator* LeftOperand() const override { return nullptr; }
  ExprRelationalOperator* RightOperand() const override { return nullptr; }

 protected:
  void InternalFirst() override;
  void InternalNext() override;
  bool InternalEof() override { return end_; }

 private:
  void AddColumn(int32_t left_field, int32_t right_field);
  // The first non-equal code of the column pairs (kEqual when all equal);
  // 10335 when values cannot be compared.
  CompareCode CompareRows();
  void UseSide(bool left);
  // Makes the smaller of the two current rows current, dropping right rows
  // equal to the left one (UNION DISTINCT).
  void PickMergedRow();
  void NextUnionAll();
  // Moves to the next left row that a right row equals (INTERSECT) or that
  // none equals (EXCEPT).
  void SeekMatching(bool want_match);

  TRZSetKind kind_;
  bool union_distinct_ = false;
  std::vector<int32_t> left_fields_;
  std::vector<int32_t> right_fields_;
  std::vector<std::string> left_names_;
  std::vector<std::string> right_names_;
  bool end_ = false;
  bool first_step_ = false;
  bool current_left_ = true;
};

}  // namespace rz
