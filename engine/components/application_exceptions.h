#pragma once

#include <exception>
#include <functional>

// The application-level handler of exceptions that an event handler raised
// where the engine must go on (a filter callback in the middle of a scan, a
// BLOB stream's change notice while it is freed). The program installs its
// handler once at start; until then the message goes to standard error.
namespace rz {

using TRZApplicationExceptionHandler = std::function<void(const std::exception& error)>;

// Installs the handler (an empty one restores the default).
void SetApplicationExceptionHandler(TRZApplicationExceptionHandler handler);
// Hands the exception to the installed handler; never raises.
void HandleApplicationException(const std::exception& error);

}  // namespace rz
