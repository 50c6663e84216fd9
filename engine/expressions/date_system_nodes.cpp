/*
 * Evaluates date functions, the row number, the last generated autoincrement value and literals
 * that hold encoded bytes. Each GetValue fills the node's own value and returns a reference to it,
 * so the next evaluation overwrites the previous result. Date conversions share one formatter,
 * built from the picture at construction, which also supplies the result type and text length
 * without reading data. The autoincrement node opens its table on first need and keeps it.
 */
#include <cmath>
#include <ctime>

#include "engine/base/rz_exception.h"
#include "engine/crypto/text_formats.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/node_errors.h"
#include "platform/rtl/date_time.h"

namespace rz {
namespace {

// The local date and time now, to the second.
plat::TDateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0. A leap second, reported as 60, is held
  // at 59 to stay a valid time.
  return plat::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         plat::EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0);
}

}  // namespace

TRZExprNodeDateFunction::TRZExprNodeDateFunction(ExprOperator op, std::string picture,
                                                 Children children)
    : TRZExprNode(op, true, false, std::move(children)), picture_(std::move(picture)) {
  // Conversions from and to text use the formatter unchecked, so those operators need a picture
  // that is not empty.
  if (!picture_.empty()) formater_.emplace(picture_);
}

TRZVariant& TRZExprNodeDateFunction::GetValue() {
  switch (Operator()) {
    case ExprOperator::kSysDate:
      value_.SetAsDateTime(LocalNow());
      return value_;
    case ExprOperator::kCurrentDate:
      // Whole days are the integer part and the time of day is the fraction: 45000.75 becomes
      // 45000.
      value_.SetAsDate(std::floor(LocalNow()));
      return value_;
    case ExprOperator::kCurrentTime: {
      // The clock is read once, so the day taken off and the time kept belong to the same moment.
      const plat::TDateTime now = LocalNow();
      value_.SetAsTime(now - std::floor(now));
      return value_;
    }
    case ExprOperator::kToDate: {
      const TRZVariant& text = Child(0).GetValue();
      if (text.IsNull()) {
        // NULL text gives a NULL that still carries the date and time type.
        value_.Clear(BaseFieldType::kDateTime);
        return value_;
      }
      const plat::TDateTime parsed = formater_->ParseDateTime(text.GetAsString());
      value_.Clear();
      // The parsed number picks the value's type: 0.5 is a time, 45000 a date and 45000.25 both.
      // Exactly 0 falls to the date branch.
      if (std::trunc(parsed) == 0 && parsed != 0) {
        value_.SetAsTime(parsed);
      } else if (parsed == std::trunc(parsed)) {
        value_.SetAsDate(parsed);
      } else {
        value_.SetAsDateTime(parsed);
      }
      return value_;
    }
    case ExprOperator::kToString: {
      const TRZVariant& date = Child(0).GetValue();
      // Clearing to the string type first means that a NULL date yields a NULL string.
      value_.Clear(BaseFieldType::kString);
      if (!date.IsNull()) value_.SetAsString(formater_->FormatDateTime(date.GetAsDateTime()));
      return value_;
    }
    default:
      RaiseUnknownOperator(30130, Operator());
  }
}

AdvancedFieldType TRZExprNodeDateFunction::GetDataType() {
  switch (Operator()) {
    case ExprOperator::kSysDate:
      return AdvancedFieldType::kDateTime;
    case ExprOperator::kCurrentDate:
      return AdvancedFieldType::kDate;
    case ExprOperator::kCurrentTime:
      return AdvancedFieldType::kTime;
    case ExprOperator::kToDate:
      // The type follows from the picture alone, so it is known before any text has been parsed.
      return formater_->GetResultKind();
    case ExprOperator::kToString:
      return AdvancedFieldType::kString;
    default:
      RaiseUnknownOperator(30287, Operator());
  }
}

int32_t TRZExprNodeDateFunction::GetDataSize() {
  return Operator() == ExprOperator::kToString ? formater_->GetMaxTextLength() : 0;
}

std::string TRZExprNodeDateFunction::TreeLabel() const {
  std::string label = OperatorDebugName(Operator());
  if (!picture_.empty()) label += " '" + picture_ + "'";
  return label;
}

const TRZFieldDef& TRZExprNodeSystem::AutoincField() {
  // The field is looked up once and then reused; it belongs to table_, which therefore has to stay
  // open as long as the node uses it.
  if (field_ != nullptr) return *field_;
  if (query_ == nullptr) {
    throw plat::Exception("LASTAUTOINC reads a table of a query's database; there is no query");
  }
  // Kept even when the field is not found, so a repeated call searches again without reopening the
  // table.
  if (!table_) table_ = query_->OpenAutoincTable(table_name_, in_memory_);
  field_ = table_->FindFieldDef(field_name_);
  if (field_ == nullptr) {
    throw ERZException::CreateFmt(30337, "Field '%s' not found", field_name_);
  }
  return *field_;
}

TRZVariant& TRZExprNodeSystem::GetValue() {
  switch (Operator()) {
    case ExprOperator::kRowNum:
      // Counts evaluations: a second call for the same row returns the next number.
      value_.SetAsInteger(++row_number_);
      return value_;
    case ExprOperator::kLastAutoinc: {
      // Has to come first, because this call opens the table_ that is read below.
      const TRZFieldDef& field = AutoincField();
      value_.Clear(field.BaseType());
      value_.SetAsLargeint(table_->LastAutoincValue(field.FieldNo()));
      return value_;
    }
    default:
      RaiseUnknownOperator(30338, Operator());
  }
}

AdvancedFieldType TRZExprNodeSystem::GetDataType() {
  // Asking for the type can already open the table and raise its errors, before any value is read.
  if (Operator() == ExprOperator::kLastAutoinc) return AutoincField().AdvancedType();
  return AdvancedFieldType::kInteger;
}

std::string TRZExprNodeSystem::TreeLabel() const {
  std::string label = OperatorDebugName(Operator());
  if (Operator() == ExprOperator::kLastAutoinc) {
    label += " " + table_name_ + "." + field_name_ + (in_memory_ ? " MEMORY" : "");
  }
  return label;
}

TRZVariant& TRZExprNodeBlob::GetValue() {
  const std::string bytes =
      FindTextFormat(kDefaultTextFormat)->TextToBinary(Child(0).GetValue().GetAsString());
  // The size of a string value includes its terminator, so three decoded bytes are stored with
  // size 4. Passing the size explicitly keeps zero bytes inside the data.
  std::string text = bytes + '\0';
  value_.SetDataBuffer(text.data(), static_cast<int32_t>(text.size()), true,
                       BaseFieldType::kString);
  return value_;
}

}  // namespace rz
