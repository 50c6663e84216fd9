#pragma once

// What a window's database component keeps for a use of its own (a table
// or statements read again and again): owned by the component, so it
// closes when the database closes, opens again at its next use and is
// freed with the database.

#include <string>

#include "engine/components/database.h"

namespace app {

// The component `name` that `database` owns, made at its first use by
// `make`, which returns a new T owned by `database`.
template <typename T, typename Make>
T& KeptBy(rz::TRZDatabase& database, const std::string& name, Make make) {
  if (auto* kept = dynamic_cast<T*>(database.FindComponent(name))) return *kept;
  T* made = make();
  made->SetName(name);
  return *made;
}

}  // namespace app
