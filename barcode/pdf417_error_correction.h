#pragma once

#include <vector>

namespace barcode {

// The error-correction codewords of `data` at `level` (0 to 8): 2^(level+1)
// Reed-Solomon check symbols over GF(929), in the order they follow the data.
std::vector<int> PDF417ErrorCorrection(const std::vector<int>& data, int level);

}  // namespace barcode
