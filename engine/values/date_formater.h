#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/values/data_types.h"
#include "platform/rtl/date_time.h"

namespace rz {

// One element of a compiled date picture; kinds 0-25 are the elements
// YYYY .. AMPM in this order, 26 a literal.
struct TDateFormatToken {
  uint8_t kind;
  std::string text;  // the picture characters as written, or the literal text
};

// A date picture such as "DD.MM.YYYY HH24:NN:SS", compiled once, then used
// to format and read date-time values.
class TDateFormater {
 public:
  static constexpr uint8_t kLiteral = 26;

  explicit TDateFormater(std::string_view picture);

  std::string FormatDateTime(plat::TDateTime value) const;
  // Raises EConvertError for text that is not a number where digits are
  // expected or denotes no real date or time; 30129 for a bad AM/PM word.
  plat::TDateTime ParseDateTime(std::string_view text) const;
  // The longest text FormatDateTime can produce.
  int32_t GetMaxTextLength() const;
  // The declared type the picture yields: DATE, TIME or DATETIME.
  AdvancedFieldType GetResultKind() const;

  const std::vector<TDateFormatToken>& Tokens() const { return tokens_; }

 private:
  std::vector<TDateFormatToken> tokens_;
};

}  // namespace rz
