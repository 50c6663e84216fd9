/*
 * Turns the filters of a table scan into conditions on index keys and manages the array that holds
 * both kinds. DeriveIndexConditions adds a condition for each index a filter term can use, then
 * lengthens those on indexes of several columns. Once up to two of them are chosen,
 * KeepChosenConditions drops the other derived ones, and DetachCoveredConjuncts takes the terms
 * they stand for out of the filters. ReattachCoveredConjuncts puts those terms back, so the
 * filters are whole again afterwards.
 */
#include "engine/expressions/scan_search_condition.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/base/rz_exception.h"
#include "engine/expressions/expression.h"

namespace rz {
namespace {

// The comparisons, IS NULL, IS NOT NULL, LIKE and BETWEEN reached from the
// root through ANDs, in order, until visit returns true; returns whether it
// did.
bool WalkConjuncts(TRZExprNode* node, const std::function<bool(TRZExprNode&)>& visit) {
  if (node == nullptr) return false;
  const ExprOperator op = node->Operator();
  if (op == ExprOperator::kAnd) {
    for (auto& operand : node->GetChildren()) {
      if (WalkConjuncts(operand.get(), visit)) return true;
    }
    return false;
  }
  if (IsComparisonOperator(op) || op == ExprOperator::kIsNull || op == ExprOperator::kIsNotNull ||
      op == ExprOperator::kLike || op == ExprOperator::kBetween) {
    return visit(*node);
  }
  // Terms under OR or NOT are not visited: with "a = 1 OR b = 2" a row may pass although a is not
  // 1, so neither term may narrow the scan alone.
  return false;
}

}  // namespace

void TRZScanSearchCondition::FreeKeyBuffer() {
  // Releases memory only when this condition owns it; a borrowed buffer is merely forgotten. Size
  // and borrowed flag are left for the caller to set.
  owned_key_.reset();
  key_buffer_ = nullptr;
}

void TRZScanSearchCondition::AllocateKeyBuffer(int32_t size) {
  FreeKeyBuffer();
  owned_key_ = NewEngineBlock(size);
  // Key bytes that are not written later are therefore zero.
  std::memset(owned_key_.get(), 0, static_cast<size_t>(size));
  key_buffer_ = owned_key_.get();
  key_size_ = size;
  key_borrowed_ = false;
}

// The buffer stays the caller's and must outlive its use here.
void TRZScanSearchCondition::BorrowKeyBuffer(uint8_t* buffer, int32_t size) {
  FreeKeyBuffer();
  key_buffer_ = buffer;
  key_size_ = size;
  key_borrowed_ = true;
}

// The copy owns its key even where the source borrowed one, so it does not depend on the lender.
// The source must be a different object, because the old key is freed before the new one is
// copied.
void TRZScanSearchCondition::Assign(const TRZScanSearchCondition& other) {
  code_ = other.code_;
  key_field_count_ = other.key_field_count_;
  index_id_ = other.index_id_;
  expression_ = other.expression_;
  derived_ = other.derived_;
  null_keys_excluded_ = other.null_keys_excluded_;
  FreeKeyBuffer();
  key_size_ = other.key_size_;
  if (other.key_buffer_ != nullptr) {
    AllocateKeyBuffer(other.key_size_);
    std::memcpy(key_buffer_, other.key_buffer_, static_cast<size_t>(key_size_));
  }
  covered_ = other.covered_;
}

TRZScanSearchConditionArray::TRZScanSearchConditionArray() = default;
TRZScanSearchConditionArray::~TRZScanSearchConditionArray() = default;

// Later conditions move down by one, so positions held elsewhere must be adjusted, as
// KeepChosenConditions does.
void TRZScanSearchConditionArray::Delete(int32_t position) {
  if (position < 0 || position >= Count()) {
    throw ERZException(10413, "Invalid item number - ItemNo = %d, ItemCount = %d");
  }
  if (!conditions_[position]) throw ERZException(10414, "Nil pointer occured");
  conditions_.erase(conditions_.begin() + position);
}

void TRZScanSearchConditionArray::AddExpression(TRZExpression* expression) {
  auto condition = std::make_unique<TRZScanSearchCondition>();
  condition->SetExpression(expression);
  Add(std::move(condition));
}

void TRZScanSearchConditionArray::AddCopy(const TRZScanSearchCondition& condition) {
  // A condition needs a filter or an index to be of use; -1 stands for no index.
  if (condition.Expression() == nullptr && condition.IndexId() == -1) {
    throw ERZException::CreateFmt(10388, "Invalid scan condition - indexID = %d, count = %d",
                                  condition.IndexId(), Count());
  }
  auto copy = std::make_unique<TRZScanSearchCondition>();
  copy->Assign(condition);
  Add(std::move(copy));
}

void TRZScanSearchConditionArray::Add(std::unique_ptr<TRZScanSearchCondition> condition) {
  conditions_.push_back(std::move(condition));
}

void TRZScanSearchConditionArray::DeriveIndexConditions(const TRZIndexDefs& index_defs,
                                                        int32_t session_id) {
  // Fixed before the loop because AddScanConditions appends to this same array; what it adds is
  // not walked again.
  const int32_t present = Count();
  for (int32_t i = 0; i < present; ++i) {
    TRZExpression* expression = Item(i).Expression();
    if (expression == nullptr) continue;
    WalkConjuncts(expression->Root(), [&](TRZExprNode& node) {
      for (int32_t d = 0; d < index_defs.GetCount(); ++d) {
        const TRZIndexDef& index_def = index_defs.GetIndexDef(d);
        if (node.CanUseIndex(0, TRZScanConditionCode::kNone, session_id, index_def)) {
          node.AddScanConditions(*this, index_def, expression);
        }
      }
      // Returning false keeps the walk going, so each term meets every index. A term on a column
      // that leads two indexes can thus yield two conditions.
      return false;
    });
  }
  std::vector<TRZExpression*> expressions;
  for (const auto& condition : conditions_) {
    if (condition->Expression() != nullptr) expressions.push_back(condition->Expression());
  }
  if (expressions.empty()) return;
  for (int32_t i = 0; i < Count(); ++i) {
    // Items with an expression are filters; the others belong to an index and may gain further key
    // columns.
    if (Item(i).Expression() != nullptr) continue;
    if (const TRZIndexDef* index_def = index_defs.FindByObjectId(Item(i).IndexId())) {
      ExtendMultiColumnCondition(i, *index_def, expressions);
    }
  }
}

void TRZScanSearchConditionArray::ExtendMultiColumnCondition(
    int32_t position, const TRZIndexDef& index_def,
    const std::vector<TRZExpression*>& expressions) {
  if (index_def.GetColumnCount() < 2) return;
  TRZScanSearchCondition& condition = Item(position);
  bool extended = true;
  // Starts over after each extension, since the term for the next column may stand earlier in the
  // filter. For an index on A, B, C and "C = 3 AND B = 2 AND A = 1", a key on A first takes B, and
  // only the next round can take C. The loop ends when a full round finds no term that fits.
  while (extended) {
    extended = false;
    for (TRZExpression* expression : expressions) {
      extended = WalkConjuncts(expression->Root(), [&](TRZExprNode& node) {
        // KeyFieldCount doubles as the zero-based number of the next column: a key of one field
        // asks for column 1, the second.
        if (condition.KeyFieldCount() >= index_def.GetColumnCount() ||
            !node.CanUseIndex(condition.KeyFieldCount(), condition.Code(), -1, index_def)) {
          return false;
        }
        node.ExtendScanCondition(condition, index_def, expression);
        return true;
      });
      if (extended) break;
    }
  }
}

// Filters given from outside stay, since only derived conditions are removed. Both positions
// follow their items: with item 0 a filter, items 1 to 4 derived and 2 and 4 chosen, deleting 1
// makes them 1 and 3, and deleting the new item 2 makes them 1 and 2. A position of -1 matches
// nothing and stays unchanged.
void TRZScanSearchConditionArray::KeepChosenConditions(int32_t& first, int32_t& second) {
  for (int32_t i = 0; i < Count();) {
    if (!Item(i).Derived() || i == first || i == second) {
      ++i;
      continue;
    }
    Delete(i);
    if (first > i) --first;
    if (second > i) --second;
    i = 0;
  }
}

void TRZScanSearchConditionArray::DetachCoveredConjuncts(int32_t first, int32_t second) {
  std::vector<TRZExpression*> expressions;
  for (const auto& condition : conditions_) {
    if (condition->Expression() != nullptr) expressions.push_back(condition->Expression());
  }
  for (int32_t position : {first, second}) {
    if (position < 0 || position >= Count()) continue;
    for (const auto& [expression, node] : Item(position).Covered()) {
      // A term is taken only from an expression that is still among this array's filters.
      if (std::find(expressions.begin(), expressions.end(), expression) == expressions.end()) {
        continue;
      }
      // Two chosen conditions may stand for the same conjunct.
      const bool taken =
          std::any_of(detached_.begin(), detached_.end(),
                      [node = node](const auto& d) { return d.second.get() == node; });
      // Ownership of the node moves into detached_, which keeps it alive and remembers the
      // expression it must return to.
      if (!taken) detached_.emplace_back(expression, expression->TakeConjunct(node));
    }
  }
}

// The positions are not needed, because detached_ pairs each node with its expression; conditions
// may have moved or gone meanwhile, but the expressions must still exist. A second call finds the
// list empty and does nothing.
void TRZScanSearchConditionArray::ReattachCoveredConjuncts(int32_t, int32_t) {
  for (auto& [expression, node] : detached_) expression->RestoreConjunct(std::move(node));
  detached_.clear();
}

}  // namespace rz
