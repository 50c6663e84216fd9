#include "engine/components/engine_error.h"

#include <string>

namespace rz {
namespace {

std::string ErrorTextOf(int32_t code, std::string_view message) {
  switch (code) {
    case -1:
      return "Error adding record";
    case -2:
      return "Error updating record";
    case -3:
      return "Error deleting record";
    case -4:
      return "Error updating record - record was modified by other process";
    case -5:
      return "Error deleting record - record was modified by other process";
    case -6:
      return "Error updating record - record was deleted by other process";
    case -7:
      return "Error deleting record - record was deleted by other process";
    case -8:
      return std::string(message);
    case -9:
      return "Cannot update record in temporary mode";
    case -10:
      return "Cannot delete record in temporary mode";
    case -11:
      return "Cannot cancel operation in temporary mode";
    case -12:
      return "Record is locked";
    case -13:
      return "Table is locked";
    default:
      return "";
  }
}

}  // namespace

ERZEngineError::ERZEngineError(int32_t code, std::string_view message)
    : ERZEngineError(code, ErrorTextOf(code, message)) {}

ERZEngineError::ERZEngineError(int32_t code, std::string error_text)
    : plat::EDatabaseError("Rurazuro Engine Error # " + std::to_string(code) + " " + error_text),
      error_code_(code),
      error_text_(std::move(error_text)) {}

void RaiseEngineError(int32_t code, std::string_view message) {
  throw ERZEngineError(code, message);
}

void RaiseEngineResult(int32_t code, std::string_view message) {
  if (code != 0) RaiseEngineError(code, message);
}

}  // namespace rz
