#pragma once

#include <string>

namespace rz {

// The engine's password prompt ("Database authentication"), asked through
// the process's dialog service when a database refuses to connect for a
// wrong password: `name_line` above an empty "Password:" edit that hides
// what is typed. On OK the typed text becomes `password` and the result is
// true; on Cancel `password` is left as it was and the result is false.
bool AskDatabasePassword(std::string& password, const std::string& name_line);

}  // namespace rz
