#include "platform/ui/data_aware/field_text.h"

#include "platform/data/date_time_format.h"
#include "platform/data/field.h"
#include "platform/rtl/format_float.h"
#include "platform/text/code_page_874.h"

namespace plat::ui {

QString FromCp874(const std::string& text) {
  const std::u16string wide = Cp874ToUtf16(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string ToCp874(const QString& text) {
  return Utf16ToCp874(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<size_t>(text.size())));
}

QString FieldDisplayText(TField& field, const std::string& format) {
  if (format.empty() || field.IsNull()) return FromCp874(field.DisplayText());
  switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      return FromCp874(FormatFloat(format, field.AsFloat()));
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return FromCp874(FormatDateTime(format, field.AsDateTime()));
    default:
      return FromCp874(field.DisplayText());
  }
}

}  // namespace plat::ui
