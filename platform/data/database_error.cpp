/*
 * Throws EDatabaseError from two entry points; the formatting one ends in the plain one, so both
 * add the component's name in the same way.
 */
#include "platform/data/database_error.h"

#include "platform/data/component.h"

namespace plat {

void DatabaseError(std::string_view message, const TComponent* component) {
  if (component != nullptr && !component->Name().empty()) {
    throw EDatabaseError(component->Name() + ": " + std::string(message));
  }
  throw EDatabaseError(std::string(message));
}

void DatabaseErrorFmt(std::string_view format, std::initializer_list<FormatArg> args,
                      const TComponent* component) {
  DatabaseError(Format(format, args), component);
}

}  // namespace plat
