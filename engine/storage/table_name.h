#pragma once

#include <string_view>

namespace rz {

// The one rule by which table names match everywhere in the engine: the
// ASCII letters a-z match A-Z; every other character, Thai letters
// included, must be equal.
bool SameTableName(std::string_view a, std::string_view b);

}  // namespace rz
