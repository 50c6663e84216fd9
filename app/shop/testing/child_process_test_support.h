#pragma once

// Waiting for forked copies of a test process, time-limited; not part of
// the library.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace app {

// Waits for every child; one still running after `limit` is killed. Empty
// when all ended with exit code 0, else what went wrong.
inline std::string WaitForChildren(const std::vector<pid_t>& children,
                                   std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string failures;
  for (pid_t child : children) {
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        failures += "a copy did not finish in time; ";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failures += "a copy ended with status " + std::to_string(status) + "; ";
    }
  }
  return failures;
}

}  // namespace app
