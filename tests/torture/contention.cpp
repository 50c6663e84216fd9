// Contention: processes with two connections each work on one ledger file
// (shop_ledger.h) for a fixed time; then the file must pass the ledger
// check (ledger_check.h): conserved total (a lost update breaks it), every
// acknowledged transaction present, unique keys and autoincrement values,
// sound indexes and pages. Every process runs under a time limit, so a
// wait that never ends fails the run instead of hanging it; a bounded wait
// must end as the engine's lock error.
//
//   rz_contention [work folder]
//   RZ_CONTENTION_SECONDS    how long the processes work (default 3)
//   RZ_CONTENTION_PROCESSES  how many (default 8)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/child_process.h"
#include "tests/torture/ledger_check.h"
#include "tests/torture/run_settings.h"
#include "tests/torture/shop_ledger.h"
#include "tests/torture/side_log.h"

namespace rz::torture {
namespace {

constexpr int32_t kConnectionsPerProcess = 2;
// Codes a process reports besides lock errors.
constexpr int32_t kCommitTag = 1;
constexpr int32_t kWaitTag = 2;
constexpr int32_t kLockErrorTag = 3;

using Clock = std::chrono::steady_clock;

int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Works until the deadline, logs acknowledged transactions in its side log
// and sends its figures as tagged values: commits, the longest step and
// lock errors by code.
int RunProcess(plat::ChildProcess& self, const std::string& folder, const std::string& file_name,
               int32_t number, int64_t seconds) {
  const std::string owner = Tagged('p', number);
  SideLog side_log(folder, owner);
  std::vector<std::unique_ptr<LedgerConnection>> connections;
  for (int32_t c = 0; c < kConnectionsPerProcess; ++c) {
    connections.push_back(std::make_unique<LedgerConnection>(
        file_name, c, owner, static_cast<uint32_t>(number * 7919 + c)));
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  int64_t commits = 0;
  int64_t longest = 0;
  std::map<int32_t, int32_t> lock_errors;
  for (int64_t step_number = 0; Clock::now() < deadline; ++step_number) {
    LedgerConnection& connection = *connections[step_number % kConnectionsPerProcess];
    const Clock::time_point start = Clock::now();
    LedgerStep step;
    try {
      step = connection.RunRandomStep();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "process %d: %s (code %d)\n", number, e.what(), ConflictCode(e));
      return 3;
    }
    longest = std::max(longest, MillisecondsSince(start));
    if (step.committed) ++commits;
    if (step.lock_error != 0) ++lock_errors[step.lock_error];
    if (!step.committed_txn.empty()) side_log.Append(step.committed_txn);
  }
  self.Send(kCommitTag);
  self.Send(static_cast<int32_t>(commits));
  self.Send(kWaitTag);
  self.Send(static_cast<int32_t>(longest));
  for (const auto& [code, count] : lock_errors) {
    self.Send(kLockErrorTag);
    self.Send(code);
    self.Send(count);
  }
  return 0;
}

int Main(int argc, char** argv) {
  const std::string folder = WorkFolder(argc, argv, "rz_contention");
  const int64_t seconds = EnvOr("RZ_CONTENTION_SECONDS", 3);
  const auto processes = static_cast<int32_t>(EnvOr("RZ_CONTENTION_PROCESSES", 8));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string file_name = folder + "/ledger.abs";
  CreateLedger(file_name);

  std::vector<std::unique_ptr<plat::ChildProcess>> children;
  for (int32_t p = 0; p < processes; ++p) {
    children.push_back(std::make_unique<plat::ChildProcess>(
        [&, p](plat::ChildProcess& self) {
          return RunProcess(self, folder, file_name, p, seconds);
        },
        static_cast<unsigned>(seconds + 60)));
  }
  int64_t violations = 0;
  int64_t commits = 0;
  int64_t longest = 0;
  std::map<int32_t, int64_t> lock_errors;
  for (int32_t p = 0; p < processes; ++p) {
    const int status = children[p]->Wait();
    if (status != 0) {
      std::printf("process %d ended with status %d\n", p, status);
      ++violations;
    }
    const std::vector<int32_t> values = children[p]->Received();
    for (size_t i = 0; i + 1 < values.size();) {
      switch (values[i]) {
        case kCommitTag:
          commits += values[i + 1];
          i += 2;
          break;
        case kWaitTag:
          longest = std::max<int64_t>(longest, values[i + 1]);
          i += 2;
          break;
        default:  // kLockErrorTag
          if (i + 2 < values.size()) lock_errors[values[i + 1]] += values[i + 2];
          i += 3;
          break;
      }
    }
  }
  const LedgerCheckResult result = CheckLedger(file_name, ReadSideLogs(folder));
  for (const std::string& violation : result.violations) std::printf("%s\n", violation.c_str());
  violations += static_cast<int64_t>(result.violations.size());
  std::printf(
      "processes %d x %d connections, %llds: commits %lld (%.1f/s), transactions %lld, "
      "documents %lld, longest step %lld ms, pages %d (leaked %d), lock errors:",
      processes, kConnectionsPerProcess, static_cast<long long>(seconds),
      static_cast<long long>(commits), static_cast<double>(commits) / seconds,
      static_cast<long long>(result.transactions), static_cast<long long>(result.documents),
      static_cast<long long>(longest), result.pages, result.leaked_pages);
  for (const auto& [code, count] : lock_errors) {
    std::printf(" %d x%lld", code, static_cast<long long>(count));
  }
  std::printf("\nviolations %lld\n", static_cast<long long>(violations));
  if (violations == 0 && argc <= 1) std::filesystem::remove_all(folder);
  return violations == 0 ? 0 : 1;
}

}  // namespace
}  // namespace rz::torture

int main(int argc, char** argv) { return rz::torture::Main(argc, argv); }
