// The memory of one UPDATE of every rental line: a file of the shop's
// shape (bench/shop_scale_data.h) with 250 000 and 1 000 000 lines, made
// once in a temporary folder, and a program of its own for each run (a
// child process, so that nothing the making left behind counts) that opens
// it with the page cache its size gives (64 MiB) and changes every line,
// outside a transaction and inside one that it commits. The counters are
// the child's resident set before the statement and its peak during the
// statement and its commit, in MiB.
//
// For a profiler: RZ_UPDATE_BENCH_FOLDER names a folder whose files are
// kept (and made there when missing), and RZ_UPDATE_BENCH_IN_PROCESS=1
// runs the update in the benchmark's own process.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/shop_bench_sides.h"
#include "bench/shop_scale_data.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"

namespace {

constexpr char kUpdate[] = "UPDATE v_rent SET STK_RET = 1, F_OK = '1'";

long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(key) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return 0;
}

// A data folder holding a database of `lines` rental lines and nothing
// else, made on first use and removed when the program ends.
class Files {
 public:
  ~Files() {
    std::error_code ignored;
    if (kept_ == nullptr) {
      for (const auto& [lines, folder] : folders_) std::filesystem::remove_all(folder, ignored);
    }
  }
  std::string Database(int lines) {
    std::string& folder = folders_[lines];
    if (kept_ != nullptr) {
      folder = std::string(kept_) + "/" + std::to_string(lines);
      if (std::filesystem::exists(folder + "/dat_rent.abs")) return folder + "/dat_rent.abs";
      std::filesystem::create_directories(folder);
    }
    if (folder.empty()) {
      folder = (std::filesystem::temp_directory_path() / "rz_update_bench_XXXXXX").string();
      if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    }
    if (!std::filesystem::exists(folder + "/dat_rent.abs")) {
      std::vector<shop::TableFill> fills;
      for (shop::TableFill& fill : shop_scale::Fills(shop_scale::Sizes{lines})) {
        if (std::string(fill.table) == "v_rent") fills.push_back(std::move(fill));
      }
      shop::EngineSide(RZ_APP_SCHEMA_SCRIPT, folder + "/dat_rent.abs", fills, {"v_rent"});
    }
    return folder + "/dat_rent.abs";
  }

 private:
  const char* kept_ = std::getenv("RZ_UPDATE_BENCH_FOLDER");
  std::map<int, std::string> folders_;
};

Files& TheFiles() {
  static Files files;
  return files;
}

struct Figures {
  double start_mib = 0;
  double peak_mib = 0;
  double seconds = 0;
};

// In the child: the update of every line, on the file anew.
Figures RunUpdate(const std::string& file, bool in_transaction) {
  rz::TRZDatabase database;
  database.SetDatabaseName("UpdateBench");
  database.SetDatabaseFileName(file);
  database.Open();
  rz::TRZQuery query;
  query.SetDatabaseName("UpdateBench");
  query.SetSQL(kUpdate);
  query.Prepare();
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  Figures figures;
  figures.start_mib = StatusKb("VmRSS") / 1024.0;
  const auto start = std::chrono::steady_clock::now();
  if (in_transaction) database.StartTransaction();
  query.ExecSQL();
  if (in_transaction) database.Commit(false);
  figures.seconds = shop::SecondsSince(start);
  figures.peak_mib = StatusKb("VmHWM") / 1024.0;
  database.Close();
  return figures;
}

void BM_UpdateEveryLine(benchmark::State& state) {
  const std::string file = TheFiles().Database(static_cast<int>(state.range(0)));
  const bool in_transaction = state.range(1) != 0;
  const char* in_process = std::getenv("RZ_UPDATE_BENCH_IN_PROCESS");
  for (auto _ : state) {
    if (in_process != nullptr && std::string(in_process) == "1") {
      const Figures figures = RunUpdate(file, in_transaction);
      state.counters["update_s"] = figures.seconds;
      continue;
    }
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_ends[0]);
      Figures figures;
      try {
        figures = RunUpdate(file, in_transaction);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        ::_exit(1);
      }
      const bool written = ::write(pipe_ends[1], &figures, sizeof(figures)) == sizeof(figures);
      ::_exit(written ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    Figures figures;
    const bool read = ::read(pipe_ends[0], &figures, sizeof(figures)) == sizeof(figures);
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the update failed");
      return;
    }
    state.counters["start_MiB"] = figures.start_mib;
    state.counters["peak_MiB"] = figures.peak_mib;
    state.counters["update_s"] = figures.seconds;
  }
}
BENCHMARK(BM_UpdateEveryLine)
    ->ArgNames({"lines", "in_transaction"})
    ->ArgsProduct({{250000, 1000000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
