// Commits of the database file store beside SQLite doing the same work on
// the same machine in the same run (rollback journal, journal_mode=DELETE):
// one changed 4 KiB page per commit with and without flushing
// (synchronous=FULL and OFF for the peer), and a large commit of many
// pages. The counter "vs_sqlite" is our speed relative to SQLite (2: twice
// as fast). Beside them, the memory of one transaction far larger than the
// page cache: the peak resident set while it changes its pages and while it
// commits.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/page.h"
#include "platform/os/file.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPageBytes = 4096;

class Folder {
 public:
  Folder() : path_(plat::TempPath() + "rz_disk_bench_XXXXXX") { ::mkdtemp(path_.data()); }
  ~Folder() {
    for (const char* name : {"/ours.abs", "/ours.abs-journal", "/peer.db", "/peer.db-journal"}) {
      ::unlink((path_ + name).c_str());
    }
    ::rmdir(path_.c_str());
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Our store with pages pages of data, committed.
struct Ours {
  explicit Ours(const std::string& name, int pages) {
    store.CreateDatabaseFile(name, {});
    for (int i = 0; i < pages; ++i) {
      rz::TRZPage* page = store.AddPage(0, 10);
      numbers.push_back(page->PageNumber());
      store.PutPage(page);
    }
    store.ApplyChanges(0);
  }
  void Change(int first, int count, int value, bool flush) {
    for (int i = first; i < first + count; ++i) {
      rz::TRZPage* page = store.GetPage(0, numbers[i], rz::kAnyPageType);
      std::memset(page->GetData(), value, page->GetDataSize());
      page->SetDirty(true);
      store.PutPage(page);
    }
    store.ApplyChanges(0, flush);
  }
  rz::TRZDiskPageManager store{4096, int64_t{1} << 30};
  std::vector<int32_t> numbers;
};

// SQLite with rows rows of a 4 KiB blob, committed.
struct Peer {
  Peer(const std::string& name, int rows, bool full_sync) {
    sqlite3_open(name.c_str(), &db);
    Exec("PRAGMA page_size=4096; PRAGMA journal_mode=DELETE;");
    Exec(full_sync ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=OFF;");
    Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB);");
    Exec("BEGIN;");
    for (int i = 0; i < rows; ++i) {
      Exec(("INSERT INTO t VALUES(" + std::to_string(i) + ", zeroblob(3800));").c_str());
    }
    Exec("COMMIT;");
    sqlite3_prepare_v2(db, "UPDATE t SET v = ? WHERE id = ?", -1, &update, nullptr);
  }
  ~Peer() {
    sqlite3_finalize(update);
    sqlite3_close(db);
  }
  void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
  void Change(int first, int count, int value) {
    std::vector<uint8_t> blob(3800, static_cast<uint8_t>(value));
    if (count > 1) Exec("BEGIN;");
    for (int i = first; i < first + count; ++i) {
      sqlite3_bind_blob(update, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
      sqlite3_bind_int(update, 2, i);
      sqlite3_step(update);
      sqlite3_reset(update);
    }
    if (count > 1) Exec("COMMIT;");
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* update = nullptr;
};

// Runs ours and the peer alternately, count pages per commit.
void CompareCommits(benchmark::State& state, int pages, int per_commit, bool flush) {
  Folder folder;
  Ours ours(folder.File("ours.abs"), pages);
  Peer peer(folder.File("peer.db"), pages, flush);
  Clock::duration our_time{}, peer_time{};
  int value = 0;
  for (auto _ : state) {
    int first = (value * per_commit) % (pages - per_commit + 1);
    auto start = Clock::now();
    ours.Change(first, per_commit, value, flush);
    auto middle = Clock::now();
    peer.Change(first, per_commit, value);
    peer_time += Clock::now() - middle;
    our_time += middle - start;
    ++value;
  }
  double ours_s = std::chrono::duration<double>(our_time).count();
  double peer_s = std::chrono::duration<double>(peer_time).count();
  double items = static_cast<double>(state.iterations()) * per_commit;
  state.counters["ours_per_s"] = items / ours_s;
  state.counters["sqlite_per_s"] = items / peer_s;
  state.counters["vs_sqlite"] = peer_s / ours_s;
}

void BM_CommitOnePage(benchmark::State& state) {
  CompareCommits(state, 64, 1, state.range(0) != 0);
}
BENCHMARK(BM_CommitOnePage)->ArgName("flush")->Arg(0)->Arg(1)->UseRealTime();

void BM_LargeCommitPages(benchmark::State& state) { CompareCommits(state, 4000, 2000, true); }
BENCHMARK(BM_LargeCommitPages)->UseRealTime()->Iterations(10);

// The process's peak resident set in MiB since the last ResetPeak.
double PeakResidentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One transaction changing 100 MiB of pages with a 20 MiB page cache, on
// a file made by commits of a few pages each and opened anew, with the
// memory they left given back to the system.
void BM_BigTransactionMemory(benchmark::State& state) {
  constexpr int kPages = 25600;
  Folder folder;
  std::vector<int32_t> numbers;
  {
    Ours ours(folder.File("ours.abs"), 0);
    for (int i = 0; i < kPages; ++i) {
      rz::TRZPage* page = ours.store.AddPage(0, 10);
      numbers.push_back(page->PageNumber());
      ours.store.PutPage(page);
      if (i % 1000 == 999) ours.store.ApplyChanges(0, false);
    }
    ours.store.ApplyChanges(0);
  }
  rz::TRZDiskPageManager store{4096, int64_t{1} << 30};
  rz::TRZOpenOptions options;
  bool needs_repair = false;
  store.OpenDatabaseFile(folder.File("ours.abs"), {}, options, needs_repair);
  store.SetCachePages(5120);
  ::malloc_trim(0);
  for (auto _ : state) {
    ResetPeak();
    state.counters["start_MiB"] = PeakResidentMiB();
    for (int i = 0; i < kPages; ++i) {
      rz::TRZPage* page = store.GetPage(0, numbers[i], rz::kAnyPageType);
      std::memset(page->GetData(), i & 0xFF, page->GetDataSize());
      page->SetDirty(true);
      store.PutPage(page);
    }
    state.counters["update_peak_MiB"] = PeakResidentMiB();
    ResetPeak();
    auto start = Clock::now();
    store.ApplyChanges(0, true);
    state.counters["commit_s"] = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["commit_peak_MiB"] = PeakResidentMiB();
  }
}
BENCHMARK(BM_BigTransactionMemory)->UseRealTime()->Iterations(1);

}  // namespace
