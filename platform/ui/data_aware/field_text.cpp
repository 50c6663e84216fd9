/*
 * Turns a field's value into the text a control shows, choosing the formatter by the field's data
 * type. A null value or an empty format is settled first, so a formatter is reached only with a
 * value and a picture.
 */
#include "platform/ui/data_aware/field_text.h"

#include "platform/data/date_time_format.h"
#include "platform/data/field.h"
#include "platform/rtl/format_float.h"

namespace plat::ui {

QString FieldDisplayText(TField& field, const std::string& format) {
  if (format.empty() || field.IsNull()) return ToQString(field.DisplayText());
  if (IsNumericFieldType(field.DataType())) {
    return ToQString(FormatFloat(format, field.AsFloat()));
  }
  switch (field.DataType()) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return ToQString(FormatDateTime(format, field.AsDateTime()));
    default:
      return ToQString(field.DisplayText());
  }
}

}  // namespace plat::ui
