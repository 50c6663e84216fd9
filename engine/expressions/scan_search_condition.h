#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/schema/index_def.h"
#include "engine/schema/scan_condition_code.h"
#include "engine/values/value_buffer.h"

// Index-scan planning on the expression side. The table layer puts a scan's
// expressions and key ranges into a TRZScanSearchConditionArray, lets it
// derive key conditions from the expressions' conjuncts (comparisons of a
// column with a value, IS NULL, IS NOT NULL; AND passes through, anything
// else ends the walk), chooses up to two conditions and keeps them, then
// detaches the conjuncts those two stand for from their expressions for the
// scan and reattaches them afterwards, in every case. A key grows over
// further index columns only through "=" and IS NULL conjuncts that follow
// an equality prefix, so one B-tree range serves them all.
//
// NULL in keys: an index sorts NULL first and finds NULL equal to NULL,
// while an SQL comparison with NULL is never true. So a comparison with a
// NULL value derives no condition, and a condition derived from an SQL
// comparison tells the scan to pass over NULL keys (NullKeysExcluded); an
// IS NULL condition finds exactly them.
namespace rz {

class TRZExpression;
class TRZExprNode;

class TRZScanSearchCondition {
 public:
  explicit TRZScanSearchCondition(bool key_borrowed = false) : key_borrowed_(key_borrowed) {}
  ~TRZScanSearchCondition() { FreeKeyBuffer(); }
  TRZScanSearchCondition(const TRZScanSearchCondition&) = delete;
  TRZScanSearchCondition& operator=(const TRZScanSearchCondition&) = delete;

  // Everything but the borrowed flag; the key bytes are copied into a
  // buffer of this condition's own.
  void Assign(const TRZScanSearchCondition& other);
  // Drops the key buffer; a borrowed one is only forgotten.
  void FreeKeyBuffer();

  bool KeyBorrowed() const { return key_borrowed_; }
  // A condition with an expression is tested by evaluating it.
  TRZExpression* Expression() const { return expression_; }
  void SetExpression(TRZExpression* expression) { expression_ = expression; }
  TRZScanConditionCode Code() const { return code_; }
  void SetCode(TRZScanConditionCode code) { code_ = code; }
  // A record-shaped buffer holding the key values in the index columns'
  // fields.
  uint8_t* KeyBuffer() const { return key_buffer_; }
  int32_t KeySize() const { return key_size_; }
  // A zero-filled buffer of its own of the given size.
  void AllocateKeyBuffer(int32_t size);
  // Someone else's buffer, which must outlive the condition.
  void BorrowKeyBuffer(uint8_t* buffer, int32_t size);
  // How many leading index columns the key gives.
  int32_t KeyFieldCount() const { return key_field_count_; }
  void SetKeyFieldCount(int32_t count) { key_field_count_ = count; }
  int32_t IndexId() const { return index_id_; }
  void SetIndexId(int32_t id) { index_id_ = id; }
  bool Derived() const { return derived_; }
  void SetDerived(bool derived) { derived_ = derived; }
  bool NullKeysExcluded() const { return null_keys_excluded_; }
  void SetNullKeysExcluded(bool excluded) { null_keys_excluded_ = excluded; }

  // The conjuncts the key stands for, each with its expression.
  const std::vector<std::pair<TRZExpression*, TRZExprNode*>>& Covered() const { return covered_; }
  void AddCovered(TRZExpression* expression, TRZExprNode* node) {
    covered_.emplace_back(expression, node);
  }

 private:
  bool key_borrowed_;
  TRZExpression* expression_ = nullptr;
  TRZScanConditionCode code_ = TRZScanConditionCode::kNone;
  EngineBlock owned_key_;
  uint8_t* key_buffer_ = nullptr;
  int32_t key_size_ = 0;
  int32_t key_field_count_ = 0;
  int32_t index_id_ = -1;
  bool derived_ = false;
  bool null_keys_excluded_ = false;
  std::vector<std::pair<TRZExpression*, TRZExprNode*>> covered_;
};

class TRZScanSearchConditionArray {
 public:
  TRZScanSearchConditionArray();
  ~TRZScanSearchConditionArray();
  TRZScanSearchConditionArray(const TRZScanSearchConditionArray&) = delete;
  TRZScanSearchConditionArray& operator=(const TRZScanSearchConditionArray&) = delete;

  int32_t Count() const { return static_cast<int32_t>(conditions_.size()); }
  TRZScanSearchCondition& Item(int32_t position) const { return *conditions_[position]; }

  // Raises 10413 for a position outside the array.
  void Delete(int32_t position);
  // A condition tested by evaluating the (borrowed) expression.
  void AddExpression(TRZExpression* expression);
  // A copy of a condition with an expression or an index; raises 10388 for
  // any other.
  void AddCopy(const TRZScanSearchCondition& condition);
  void Add(std::unique_ptr<TRZScanSearchCondition> condition);

  // Derives key conditions from the conjuncts of the expressions present,
  // for every index def in order, then widens every key condition over
  // further columns of its index.
  void DeriveIndexConditions(const TRZIndexDefs& index_defs, int32_t session_id);
  // Widens the key condition at position by one column per pass while a
  // conjunct of the expressions can extend it (indexes of two columns or
  // more only).
  void ExtendMultiColumnCondition(int32_t position, const TRZIndexDef& index_def,
                                  const std::vector<TRZExpression*>& expressions);
  // Deletes every derived condition but those at first and second (-1:
  // none).
  void KeepChosenConditions(int32_t& first, int32_t& second);
  // Unlinks the conjuncts the conditions at first and second stand for from
  // the array's expressions and keeps them until reattached (freed with the
  // array otherwise). Raises 20059 when a conjunct is no operand of its
  // expression's root AND.
  void DetachCoveredConjuncts(int32_t first, int32_t second);
  // Puts every detached conjunct back: appended to its expression's root,
  // or the root when there is none.
  void ReattachCoveredConjuncts(int32_t first, int32_t second);

 private:
  std::vector<std::unique_ptr<TRZScanSearchCondition>> conditions_;
  std::vector<std::pair<TRZExpression*, std::unique_ptr<TRZExprNode>>> detached_;
};

}  // namespace rz
