#pragma once

#include <cstdint>

namespace plat {

// Physical memory the system can give without swapping, in bytes.
int64_t AvailablePhysicalMemory();

void Sleep(int32_t milliseconds);

}  // namespace plat
