// Crash torture: worker processes run random transactions on a ledger file
// (shop_ledger.h, with the crash work: sorting reads and refused drops
// inside transactions, rollbacks on purpose, flushed commits, scratch
// tables made, restructured and dropped) and are killed with SIGKILL at random moments,
// or have the k-th write of their file fail; after every round the file
// must pass the ledger check (ledger_check.h) with every transaction a
// worker acknowledged in its side log, and each scratch table as its
// worker noted it last or before (scratch_table.h).
//
//   rz_crash_torture [work folder]
//   RZ_TORTURE_KILLS     SIGKILLs in the first mode (default 50)
//   RZ_TORTURE_FAILURES  rounds with a failing write (default 6)
//   RZ_TORTURE_SEED      the supervisor's seed (default 1)
//   RZ_TORTURE_DOCUMENTS    documents a document transaction posts (default 1)
//   RZ_TORTURE_CACHE_PAGES  pages each connection's file caches (default: the
//                           engine's choice); with many documents and few
//                           pages the transactions spill, and the summary
//                           counts the commits that did

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/disk_table/disk_database.h"
#include "platform/os/child_process.h"
#include "tests/torture/ledger_check.h"
#include "tests/torture/run_settings.h"
#include "tests/torture/shop_ledger.h"
#include "tests/torture/side_log.h"

namespace rz::torture {
namespace {

constexpr int32_t kWorkers = 3;
constexpr char kScratchLog[] = ".scratch";
// A worker lives far shorter; the limit only ends a hung one.
constexpr unsigned kWorkerTimeLimitSeconds = 60;

struct WorkerPlan {
  int32_t number = 0;
  int32_t round = 0;
  uint32_t seed = 0;
  int32_t connections = 1;
  // The first connection's file fails its write after that many; -1 never.
  int32_t fail_writes_after = -1;
  int32_t documents = 1;
  int32_t cache_pages = 0;
};

// What a worker sends for a committed transaction that spilled; failure
// codes (the engine's, some negative) are the other values.
constexpr int32_t kSpilledCommit = std::numeric_limits<int32_t>::min();

// Runs random steps until killed. In failing-write mode the injected
// failure surfaces as an engine error of a step (its code goes to the
// supervisor) and the connection keeps working after it; an id handed out
// again ends the worker in both modes.
int RunWorker(plat::ChildProcess& self, const std::string& folder, const std::string& file_name,
              const WorkerPlan& plan) {
  const std::string owner = Tagged('r', plan.round) + Tagged('w', plan.number);
  SideLog side_log(folder, Tagged('w', plan.number));
  SideLog scratch_log(folder, owner, kScratchLog);
  std::vector<std::unique_ptr<LedgerConnection>> connections;
  for (int32_t c = 0; c < plan.connections; ++c) {
    connections.push_back(
        std::make_unique<LedgerConnection>(file_name, c, owner, plan.seed + c, &scratch_log));
    connections.back()->SetTransactionSize(plan.documents, plan.cache_pages);
  }
  if (plan.fail_writes_after >= 0) {
    auto& disk = dynamic_cast<TRZDiskDatabaseData&>(
        *connections[0]->Database().SessionObject()->DatabaseData());
    disk.DiskPageManager()->File().FailWritesAfter(plan.fail_writes_after);
  }
  std::minstd_rand random(plan.seed);
  for (;;) {
    LedgerConnection& connection = *connections[random() % connections.size()];
    try {
      LedgerStep step = connection.RunRandomStep();
      if (!step.committed_txn.empty()) side_log.Append(step.committed_txn);
      if (step.spilled) self.Send(kSpilledCommit);
    } catch (const std::exception& e) {
      if (plan.fail_writes_after < 0 || dynamic_cast<const std::logic_error*>(&e) != nullptr) {
        std::fprintf(stderr, "worker %d: %s\n", plan.number, e.what());
        return 3;
      }
      self.Send(ConflictCode(e));
    }
  }
}

struct Totals {
  int64_t kills = 0;
  int64_t failing_rounds = 0;
  // Failures of the failing-write mode that reached a worker as errors.
  int64_t injected_failures = 0;
  int64_t spilled_commits = 0;
  int64_t rounds = 0;
  int64_t violations = 0;
};

class Supervisor {
 public:
  Supervisor(std::string folder, uint32_t seed, int32_t documents, int32_t cache_pages)
      : folder_(std::move(folder)),
        file_name_(folder_ + "/ledger.abs"),
        random_(seed),
        documents_(documents),
        cache_pages_(cache_pages) {}

  void Prepare() {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    CreateLedger(file_name_);
  }

  // Starts the workers and ends each by SIGKILL at its own random moment
  // (failing_write: one worker's k-th write fails, and all are killed).
  void RunRound(bool failing_write) {
    ++totals_.rounds;
    std::vector<std::unique_ptr<plat::ChildProcess>> workers;
    for (int32_t w = 0; w < kWorkers; ++w) {
      WorkerPlan plan;
      plan.number = w;
      plan.round = static_cast<int32_t>(totals_.rounds);
      plan.seed = static_cast<uint32_t>(random_());
      plan.connections = 1 + static_cast<int32_t>(random_() % 2);
      plan.documents = documents_;
      plan.cache_pages = cache_pages_;
      if (failing_write && w == 0) plan.fail_writes_after = static_cast<int32_t>(random_() % 60);
      workers.push_back(std::make_unique<plat::ChildProcess>(
          [&, plan](plat::ChildProcess& self) {
            return RunWorker(self, folder_, file_name_, plan);
          },
          kWorkerTimeLimitSeconds));
    }
    for (auto& worker : workers) {
      ::usleep(static_cast<useconds_t>(100000 + random_() % 500000));
      worker->Kill();
      const int status = worker->Wait();
      if (status != 128 + SIGKILL) {
        Report("a worker ended by itself with status " + std::to_string(status));
      }
      for (int32_t value : worker->Received()) {
        ++(value == kSpilledCommit ? totals_.spilled_commits : totals_.injected_failures);
      }
      if (!failing_write) ++totals_.kills;
    }
    if (failing_write) ++totals_.failing_rounds;
    Check();
  }

  void Check() {
    const LedgerCheckResult result =
        CheckLedger(file_name_, ReadSideLogs(folder_), ReadLogLines(folder_, kScratchLog));
    for (const std::string& violation : result.violations) Report(violation);
    last_ = result;
    // Each round's connections make scratch tables of their own names.
    if (result.violations.empty()) {
      DropScratchTables(file_name_);
      RemoveLogs(folder_, kScratchLog);
    }
  }

  void PrintSummary() const {
    std::printf(
        "rounds %lld, kills %lld, failing-write rounds %lld (failures seen %lld), transactions "
        "%lld (spilled %lld), documents %lld, pages %d (leaked %d), violations %lld\n",
        static_cast<long long>(totals_.rounds), static_cast<long long>(totals_.kills),
        static_cast<long long>(totals_.failing_rounds),
        static_cast<long long>(totals_.injected_failures),
        static_cast<long long>(last_.transactions),
        static_cast<long long>(totals_.spilled_commits), static_cast<long long>(last_.documents),
        last_.pages, last_.leaked_pages, static_cast<long long>(totals_.violations));
  }

  const Totals& totals() const { return totals_; }

 private:
  void Report(const std::string& text) {
    ++totals_.violations;
    std::printf("round %lld: %s\n", static_cast<long long>(totals_.rounds), text.c_str());
    std::fflush(stdout);
  }

  std::string folder_;
  std::string file_name_;
  std::minstd_rand random_;
  int32_t documents_;
  int32_t cache_pages_;
  Totals totals_;
  LedgerCheckResult last_;
};

int Main(int argc, char** argv) {
  const std::string folder = WorkFolder(argc, argv, "rz_crash_torture");
  const int64_t kills = EnvOr("RZ_TORTURE_KILLS", 50);
  const int64_t failing_rounds = EnvOr("RZ_TORTURE_FAILURES", 6);
  Supervisor supervisor(folder, static_cast<uint32_t>(EnvOr("RZ_TORTURE_SEED", 1)),
                        static_cast<int32_t>(EnvOr("RZ_TORTURE_DOCUMENTS", 1)),
                        static_cast<int32_t>(EnvOr("RZ_TORTURE_CACHE_PAGES", 0)));
  supervisor.Prepare();
  while (supervisor.totals().kills < kills) supervisor.RunRound(false);
  while (supervisor.totals().failing_rounds < failing_rounds) supervisor.RunRound(true);
  supervisor.PrintSummary();
  const bool clean = supervisor.totals().violations == 0;
  if (clean && argc <= 1) std::filesystem::remove_all(folder);
  return clean ? 0 : 1;
}

}  // namespace
}  // namespace rz::torture

int main(int argc, char** argv) { return rz::torture::Main(argc, argv); }
