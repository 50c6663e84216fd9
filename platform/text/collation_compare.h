#pragma once

#include <string_view>

#include "platform/text/collation_table.h"

namespace plat {

// Three-way comparison (< 0, 0, > 0) of code page 874 texts in exactly
// ICU's order (see collation_table.h), from the tables alone. Never raises.
int CompareWithTable(const CollationTable& table, std::string_view left, std::string_view right,
                     bool ignore_case);
// CompareCutText (collation.h) from the tables alone.
int ComparePrimariesWithTable(const CollationTable& table, std::string_view left, bool left_cut,
                              std::string_view right, bool right_cut);

}  // namespace plat
