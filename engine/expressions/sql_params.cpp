#include "engine/expressions/sql_params.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/text/collation.h"

namespace rz {

TRZSQLParam& TRZSQLParams::Items(int32_t index) const {
  if (index < 0 || index >= Count()) {
    throw plat::Exception(plat::Format("List index out of bounds (%d)", {index}));
  }
  return *params_[index];
}

TRZSQLParam& TRZSQLParams::Add() {
  params_.push_back(std::make_unique<TRZSQLParam>());
  return *params_.back();
}

TRZSQLParam* TRZSQLParams::FindParam(std::string_view name) const {
  const std::string wanted = plat::UpperCase(name);
  for (const auto& param : params_) {
    if (plat::UpperCase(param->Name()) == wanted) return param.get();
  }
  return nullptr;
}

}  // namespace rz
