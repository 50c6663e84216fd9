/*
 * Launches another process of the test program without waiting for it to end, and reads
 * whole-number settings from the environment.
 */
#include "tests/shop_day/copy_process.h"

#include <spawn.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace shop_day {

pid_t StartCopy(const std::string& folder, const std::string& log, const std::string& copy,
                const std::string& role, int seconds) {
  const std::string program = RZ_SHOP_DAY_COPY;
  const std::string length = std::to_string(seconds);
  // The array only borrows the strings' buffers, so the strings must outlive the spawn call; the
  // null marks its end.
  std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                             const_cast<char*>(folder.c_str()),
                             const_cast<char*>(log.c_str()),
                             const_cast<char*>(copy.c_str()),
                             const_cast<char*>(role.c_str()),
                             const_cast<char*>(length.c_str()),
                             nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, not -1.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  return pid;
}

int SettingOr(const char* name, int fallback) {
  const char* value = std::getenv(name);
  // Unset or empty gives the fallback, while text with no leading number, such as "abc", gives 0.
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

}  // namespace shop_day
