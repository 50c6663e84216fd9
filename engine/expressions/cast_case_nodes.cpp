/*
 * Evaluates CAST and CASE nodes and works out the type and text size of their results. A cast
 * converts its operand in its own value and then cuts text to the permitted length. A CASE takes
 * the result of the first branch that matches, while its type is the common type of all result
 * branches. Asking a CASE for its size also rewrites the tree: branches of another type are
 * wrapped in casts, so later evaluations deliver the common type.
 */
#include <algorithm>

#include "engine/base/rz_exception.h"
#include "engine/expressions/expression_parser.h"
#include "engine/expressions/function_nodes.h"
#include "engine/values/value_cast.h"

namespace rz {
namespace {

// Serves both as the length limit of a text cast without an explicit length and as the width
// reported for types 33 to 35.
constexpr int32_t kDefaultTextSize = 4096;

// How many characters a value of the type takes as text; the operand's own
// size for text and byte types.
int32_t TextWidth(AdvancedFieldType type, int32_t own_size) {
  // The labels are the numeric values of AdvancedFieldType, so renumbering that enum would
  // silently change the widths here.
  switch (static_cast<int>(type)) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 29:
    case 30:
    case 31:
    case 32:
      return own_size;
    case 5:
    case 13:
      return 4;
    case 6:
    case 14:
      return 6;
    case 7:
    case 12:
    case 15:
      return 11;
    case 8:
    case 16:
      return 20;
    case 9:
    case 17:
      return 3;
    case 10:
    case 18:
    case 23:
      return 5;
    case 11:
    case 19:
      return 10;
    case 20:
    case 21:
    case 22:
    case 25:
    case 26:
    case 27:
    case 28:
      return 26;
    case 24:
      return 21;
    case 33:
    case 34:
    case 35:
      return kDefaultTextSize;
    case 36:
      return 38;
    default:
      throw ERZException::CreateFmt(30466, "Unsupported data type '%s'",
                                    AdvancedFieldTypeName(type));
  }
}

}  // namespace

TRZVariant& TRZExprNodeCast::GetValue() {
  value_.Assign(Child(0).GetValue(), true);
  value_.ConvertTo(AdvancedToBaseFieldType(target_));
  if (!IsStringOrGuidAdvancedType(target_) || value_.IsNull()) return value_;
  // The optional second child is the length: with 3, 'abcdef' becomes 'abc'. Shorter text is left
  // as it is, never padded.
  const int32_t max_length =
      GetChildren().size() > 1 ? Child(1).GetValue().GetAsInteger() : kDefaultTextSize;
  if (value_.IsWideString()) {
    const std::u16string text = value_.GetAsWideString();
    if (text.size() > static_cast<size_t>(max_length))
      value_.SetAsWideString(text.substr(0, max_length));
  } else {
    const std::string text = value_.GetAsString();
    if (text.size() > static_cast<size_t>(max_length))
      value_.SetAsString(text.substr(0, max_length));
  }
  return value_;
}

int32_t TRZExprNodeCast::GetDataSize() {
  // An explicit length wins before the target type is looked at; only without one does the size
  // come from the operand.
  if (GetChildren().size() > 1) return Child(1).GetValue().GetAsInteger();
  if (!IsStringOrGuidAdvancedType(target_)) return 0;
  return TextWidth(Child(0).GetDataType(), Child(0).GetDataSize());
}

std::vector<size_t> TRZExprNodeCase::ResultPositions() const {
  std::vector<size_t> positions;
  // Conditions and results alternate. With FirstWhen() at 1, two WHENs and an ELSE, there are six
  // children and the positions are 2, 4 and 5.
  for (int32_t i = 0; i < WhenCount(); ++i) positions.push_back(FirstWhen() + 2 * i + 1);
  if (has_else_) positions.push_back(GetChildren().size() - 1);
  return positions;
}

bool TRZExprNodeCase::Matches(int32_t when, const TRZVariant* input) {
  const TRZVariant& candidate = When(when).GetValue();
  // Without an input the WHEN is itself a condition, and a NULL condition counts as not met.
  if (input == nullptr) return !candidate.IsNull() && candidate.GetAsBoolean() != 0;
  // Raw: NULL on either side is no match.
  return input->Compare(candidate, true, true, false) == CompareCode::kEqual;
}

TRZVariant& TRZExprNodeCase::GetValue() {
  // The input is evaluated once and its value is compared with each WHEN in turn; later conditions
  // and unchosen results are not evaluated.
  const TRZVariant* input = has_input_ ? &Child(0).GetValue() : nullptr;
  for (int32_t i = 0; i < WhenCount(); ++i) {
    if (!Matches(i, input)) continue;
    value_.Assign(Result(i).GetValue(), true);
    return value_;
  }
  if (has_else_) {
    value_.Assign(GetChildren().back()->GetValue(), true);
  } else {
    value_.Clear();
  }
  return value_;
}

AdvancedFieldType TRZExprNodeCase::GetDataType() {
  AdvancedFieldType type = AdvancedFieldType::kNone;
  for (size_t position : ResultPositions()) {
    const AdvancedFieldType result = Child(position).GetDataType();
    // A branch without a type of its own has no say; the error below is raised only when no branch
    // has one.
    if (result == AdvancedFieldType::kNone) continue;
    type =
        type == AdvancedFieldType::kNone ? result : GetCommonAdvancedFieldType(type, result, false);
  }
  if (type == AdvancedFieldType::kNone) {
    throw ERZException(30283, "Cannot determine expression type");
  }
  return type;
}

int32_t TRZExprNodeCase::GetDataSize() {
  const AdvancedFieldType type = GetDataType();
  int32_t size = 0;
  for (size_t position : ResultPositions()) {
    auto& result = GetChildren()[position];
    if (result->GetDataType() != type) {
      // The old branch is moved into the cast before the cast takes over its slot, so the child
      // count and the positions stay valid.
      result = std::make_unique<TRZExprNodeCast>(type, Operands(std::move(result)));
    }
    size = std::max(size, result->GetDataSize());
  }
  return size;
}

}  // namespace rz
