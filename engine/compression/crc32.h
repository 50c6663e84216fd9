#pragma once

#include <cstdint>

namespace rz {

// The engine's checksum of BLOB blocks, pages and the password check block:
// the reflected IEEE CRC-32 without the usual initial and final inversion.
// Callers start from 0 and store the value as it comes, so "abc" gives
// 0xCA6598D0. A null buffer or a size of 0 or less leaves crc unchanged.
uint32_t CalcCRC32(uint32_t crc, const void* buffer, int32_t size);

}  // namespace rz
