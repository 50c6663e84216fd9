#pragma once

#include <cstdint>
#include <string>

namespace barcode {

inline constexpr const char* kPDF417Start = "11111111010101000";
inline constexpr const char* kPDF417Stop = "111111101000101001";

// The 17 modules of codeword `value` (0 to 928) in row cluster `cluster`
// (0, 1 or 2 for the standard's clusters 0, 3 and 6).
std::string PDF417CodewordModules(int cluster, int value);

}  // namespace barcode
