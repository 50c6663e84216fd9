#include "engine/components/application_exceptions.h"

#include <cstdio>
#include <utility>

namespace rz {

namespace {

TRZApplicationExceptionHandler& InstalledHandler() {
  static TRZApplicationExceptionHandler handler;
  return handler;
}

}  // namespace

void SetApplicationExceptionHandler(TRZApplicationExceptionHandler handler) {
  InstalledHandler() = std::move(handler);
}

void HandleApplicationException(const std::exception& error) {
  try {
    if (InstalledHandler()) {
      InstalledHandler()(error);
      return;
    }
    std::fprintf(stderr, "%s\n", error.what());
  } catch (...) {
    // A failing handler must not break the operation that reported to it.
  }
}

}  // namespace rz
