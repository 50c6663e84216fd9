/*
 * Keeps each parameter's upper-cased name beside the given one, so a lookup folds only the wanted
 * name once and then compares plain strings in list order.
 */
#include "engine/expressions/sql_params.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

// The locale's upper-casing; ASCII names, which parameter names nearly
// always are, take the short way with the same result.
std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    // One non-ASCII byte drops the partial result; the platform call gets the whole untouched
    // name.
    if (static_cast<unsigned char>(c) >= 0x80) return plat::UpperCase(name);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

void TRZSQLParam::SetName(std::string_view name) {
  name_ = name;
  upper_name_ = UpperName(name);
}

TRZSQLParam& TRZSQLParams::Items(int32_t index) const {
  if (index < 0 || index >= Count()) {
    throw plat::Exception(plat::Format("List index out of bounds (%d)", index));
  }
  return *params_[index];
}

TRZSQLParam& TRZSQLParams::Add() {
  // Each parameter has its own heap object, so references from earlier calls survive the vector's
  // growth, until Clear.
  params_.push_back(std::make_unique<TRZSQLParam>());
  return *params_.back();
}

TRZSQLParam* TRZSQLParams::FindParam(std::string_view name) const {
  const std::string wanted = UpperName(name);
  for (const auto& param : params_) {
    if (param->upper_name_ == wanted) return param.get();
  }
  return nullptr;
}

}  // namespace rz
