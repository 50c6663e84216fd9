#pragma once

// Test helper: runs a body in a forked child whose heap may grow by no more
// than a given amount, so that a test sees an allocation sized from damaged
// data fail instead of quietly succeeding on a large machine. Header only;
// not part of the library.

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "platform/os/child_process.h"

namespace plat {

// The child's exit status: the body's result, 99 when it raised, 128 + the
// signal that ended it (a sanitizer's report of a refused allocation ends
// it too). The ceiling counts private writable mappings (RLIMIT_DATA), on
// top of those the process holds when it forks, sanitizer shadow included.
inline int RunUnderMemoryCeiling(int64_t megabytes, const std::function<int()>& body) {
  ChildProcess child([&](ChildProcess&) {
    std::ifstream status("/proc/self/status");
    int64_t held_kb = -1;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmData:", 0) == 0) held_kb = std::stoll(line.substr(7));
    }
    if (held_kb < 0) return 98;
    const auto limit = static_cast<rlim_t>((held_kb + megabytes * 1024) * 1024);
    const rlimit ceiling{limit, limit};
    if (::setrlimit(RLIMIT_DATA, &ceiling) != 0) return 98;
    return body();
  });
  return child.Wait();
}

}  // namespace plat
