#pragma once

#include <cstdint>
#include <vector>

namespace rz {

// The first count 32-bit words of the fractional part of pi in hexadecimal
// (0x243F6A88, 0x85A308D3, ...), computed exactly.
std::vector<uint32_t> PiFractionWords(int count);

}  // namespace rz
