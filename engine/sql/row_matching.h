#pragma once

// Which row of a result computed again is which row of the result before:
// a query's refresh keeps the bookmarks of its rows with it.

#include <cstdint>
#include <string>
#include <vector>

namespace rz {

// The rows are given by their values (one text per row). Rows equal in
// every value are paired in order first, then anywhere; the rows left
// between two pairs are taken as changed rows and paired by position.
// Returns, for each row before, the index of its row after, or -1 when it
// is gone.
std::vector<int64_t> MatchRows(const std::vector<std::string>& before,
                               const std::vector<std::string>& after);

}  // namespace rz
