#include <unicode/uchar.h>

#include <climits>
#include <string>
#include <string_view>

#include "engine/expressions/expression_parser.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/node_errors.h"
#include "engine/values/value_buffer.h"
#include "platform/rtl/exception.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

constexpr int32_t kDefaultTextSize = 4096;
// The widest part of a MEMO's text a result shows as asked.
constexpr int32_t kLongestTextPart = 1 << 20;

// Characters with codes up to 32 are trimmed.
template <typename Text>
Text TrimText(const Text& text, bool start, bool end) {
  size_t first = 0;
  size_t last = text.size();
  while (start && first < last && static_cast<uint32_t>(text[first]) <= 32) ++first;
  while (end && last > first && static_cast<uint32_t>(text[last - 1]) <= 32) --last;
  return text.substr(first, last - first);
}

// Code page 874 has case only in its Latin letters.
std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::u16string WideCase(std::u16string text, bool upper) {
  for (char16_t& c : text) c = static_cast<char16_t>(upper ? u_toupper(c) : u_tolower(c));
  return text;
}

// Characters from start (counted from 1; below 1 counts as 1), at most
// length of them; empty past the end or for a negative length.
template <typename Text>
Text Cut(const Text& text, int32_t start, int32_t length) {
  if (start < 1) start = 1;
  if (length < 0 || static_cast<size_t>(start) > text.size()) return Text();
  return text.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(length));
}

// A start or length is a 32-bit integer: one beyond is refused as an
// integer result beyond its type is, never wrapped into another position.
int32_t PositionArgument(const TRZVariant& value) {
  const int64_t wide = value.GetAsLargeint();
  if (wide < INT32_MIN || wide > INT32_MAX) throw plat::EIntOverflow();
  return static_cast<int32_t>(wide);
}

// The types of the functions that give their operand's text back.
AdvancedFieldType TextResultType(AdvancedFieldType operand) {
  if (IsStringOrGuidAdvancedType(operand)) return operand;
  const BaseFieldType base = AdvancedToBaseFieldType(operand);
  if (base == BaseFieldType::kMemo) return AdvancedFieldType::kString;
  if (base == BaseFieldType::kWideMemo) return AdvancedFieldType::kWideString;
  return operand;
}

}  // namespace

TRZVariant& TRZExprNodeStringFunction::GetValue() {
  const ExprOperator op = Operator();
  if (op < ExprOperator::kConcat || op > ExprOperator::kSubstring) RaiseUnknownOperator(30131, op);
  if (op == ExprOperator::kPos) {
    const TRZVariant& text = Child(1).GetValue();
    const TRZVariant& part = Child(0).GetValue();
    size_t found;
    if (text.IsWideString()) {
      found = text.GetAsWideString().find(part.GetAsWideString());
    } else {
      found = text.GetAsString().find(part.GetAsString());
    }
    value_.SetAsInteger(found == std::string::npos ? 0 : static_cast<int32_t>(found) + 1);
    return value_;
  }
  const TRZVariant& operand = Child(0).GetValue();
  if (op == ExprOperator::kLength) {
    // Text referenced in a record may end before its field does.
    const size_t length = operand.IsNull()         ? 0
                          : operand.IsWideString() ? operand.GetAsWideString().size()
                                                   : operand.GetAsString().size();
    value_.SetAsInteger(static_cast<int32_t>(length));
    return value_;
  }
  const BaseFieldType operand_type = operand.DataType();
  if (op == ExprOperator::kSubstring &&
      (operand_type == BaseFieldType::kString || operand_type == BaseFieldType::kChar)) {
    // Narrow text is cut where it lies, without a copy of the whole operand.
    value_.Clear(operand_type);
    if (operand.IsNull()) return value_;
    const std::string_view text(reinterpret_cast<const char*>(operand.Data()),
                                TextLength(operand.Data(), false, operand.Size()));
    const std::string_view part = Cut(text, SubstringStart(), SubstringLength());
    // An empty part still points at text, as an empty std::string does.
    value_.SetAsString(part.empty() ? std::string_view("") : part);
    return value_;
  }
  value_.Assign(operand, true);
  if (!value_.IsString()) value_.ConvertTo(BaseFieldType::kString);
  if (op == ExprOperator::kConcat) {
    for (size_t i = 1; i < GetChildren().size(); ++i) value_.Add(Child(i).GetValue());
    return value_;
  }
  if (value_.IsNull()) return value_;
  const bool wide = value_.IsWideString();
  switch (op) {
    case ExprOperator::kUpper:
    case ExprOperator::kLower: {
      const bool upper = op == ExprOperator::kUpper;
      if (wide) {
        value_.SetAsWideString(WideCase(value_.GetAsWideString(), upper));
      } else {
        const std::string text = value_.GetAsString();
        value_.SetAsString(upper ? plat::UpperCase(text) : LowerCase(text));
      }
      break;
    }
    case ExprOperator::kTrim:
    case ExprOperator::kLTrim:
    case ExprOperator::kRTrim: {
      const bool start = op != ExprOperator::kRTrim;
      const bool end = op != ExprOperator::kLTrim;
      if (wide) {
        value_.SetAsWideString(TrimText(value_.GetAsWideString(), start, end));
      } else {
        value_.SetAsString(TrimText(value_.GetAsString(), start, end));
      }
      break;
    }
    default: {  // SUBSTRING
      const int32_t start = SubstringStart();
      const int32_t length = SubstringLength();
      if (wide) {
        value_.SetAsWideString(Cut(value_.GetAsWideString(), start, length));
      } else {
        value_.SetAsString(Cut(value_.GetAsString(), start, length));
      }
      break;
    }
  }
  return value_;
}

int32_t TRZExprNodeStringFunction::SubstringStart() {
  return PositionArgument(Child(1).GetValue());
}

int32_t TRZExprNodeStringFunction::SubstringLength() {
  return GetChildren().size() > 2 ? PositionArgument(Child(2).GetValue()) : INT32_MAX;
}

AdvancedFieldType TRZExprNodeStringFunction::GetDataType() {
  switch (Operator()) {
    case ExprOperator::kConcat:
      return TRZExprNode::GetDataType();
    case ExprOperator::kLength:
    case ExprOperator::kPos:
      return AdvancedFieldType::kInteger;
    default:
      return TextResultType(Child(0).GetDataType());
  }
}

int32_t TRZExprNodeStringFunction::GetDataSize() {
  switch (Operator()) {
    case ExprOperator::kConcat: {
      const AdvancedFieldType type = GetDataType();
      int32_t size = 0;
      for (auto& child : GetChildren()) {
        if (child->GetDataType() != type) {
          child = std::make_unique<TRZExprNodeCast>(type, Operands(std::move(child)));
        }
        size += child->GetDataSize();
      }
      return size;
    }
    case ExprOperator::kLength:
    case ExprOperator::kPos:
      return 0;
    default: {
      // A MEMO's text has no size of its own: its part or its changed text
      // is shown as wide as the part asked for, else as a cast shows it.
      const int32_t size = Child(0).GetDataSize();
      if (size != 0 || !IsStringOrGuidAdvancedType(GetDataType())) return size;
      const bool part = Operator() == ExprOperator::kSubstring && GetChildren().size() > 2;
      const int32_t length = part ? SubstringLength() : kDefaultTextSize;
      // A length longer than any text (the usual way to ask for the rest)
      // is shown as the rest without a length is.
      return length >= 0 && length <= kLongestTextPart ? length : kDefaultTextSize;
    }
  }
}

}  // namespace rz
