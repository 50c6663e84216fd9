#pragma once

// Helpers for the tests of the database file; not part of the library.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/page.h"
#include "platform/os/child_process.h"
#include "platform/os/file.h"
#include "platform/os/file_observer.h"

namespace rz {

// A folder of its own for the files of one test, removed afterwards.
class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = plat::TempPath() + "rz_disk_XXXXXX";
    ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
    name_ = folder_ + "/dat_rent.abs";
  }
  void TearDown() override {
    plat::FileDelete(name_);
    plat::FileDelete(CommitJournalName(name_));
    ::rmdir(folder_.c_str());
  }

 public:
  // A store with retries of a few milliseconds.
  static std::unique_ptr<TRZDiskPageManager> NewStore() {
    auto store = std::make_unique<TRZDiskPageManager>(4096, 64 << 20);
    store->SetRetryPolicy({3, 1});
    return store;
  }

 protected:
  std::unique_ptr<TRZDiskPageManager> Create(const TRZPassword& password = {}) {
    auto store = NewStore();
    store->CreateDatabaseFile(name_, password);
    return store;
  }
  std::unique_ptr<TRZDiskPageManager> Open(TRZOpenOptions options = {},
                                           const TRZPassword& password = {}) {
    auto store = NewStore();
    bool needs_repair = false;
    store->OpenDatabaseFile(name_, password, options, needs_repair);
    return store;
  }

 public:
  // The first int32 of the page's data area as the session sees it.
  static int32_t ValueOf(TRZPageManager& store, int32_t page_number, int32_t session = 0) {
    TRZPage* page = store.GetPage(session, page_number, kAnyPageType);
    int32_t value;
    std::memcpy(&value, page->GetData(), sizeof value);
    store.PutPage(page);
    return value;
  }
  // Fills the page's data area with the value (uncommitted).
  static void SetValue(TRZPageManager& store, int32_t page_number, int32_t value,
                       int32_t session = 0) {
    TRZPage* page = store.GetPage(session, page_number, kAnyPageType);
    Fill(*page, value);
    store.PutPage(page);
  }
  static void Fill(TRZPage& page, int32_t value) {
    for (int32_t i = 0; i + 4 <= page.GetDataSize(); i += 4) {
      std::memcpy(page.GetData() + i, &value, sizeof value);
    }
    page.SetDirty(true);
  }
  // A new page filled with the value (uncommitted).
  static int32_t AddFilled(TRZPageManager& store, int32_t value, int32_t session = 0) {
    TRZPage* page = store.AddPage(session, 10);
    Fill(*page, value);
    int32_t number = page->PageNumber();
    store.PutPage(page);
    return number;
  }

 protected:
  std::string folder_;
  std::string name_;
};

// The read system calls this process has made so far, as the system counts
// them; -1 when it does not tell.
inline int64_t ReadCallsSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") return value;
  }
  return -1;
}

// The read system calls `work` makes, without those of the counting.
inline int64_t ReadCallsOf(const std::function<void()>& work) {
  const int64_t first = ReadCallsSoFar();
  const int64_t before = ReadCallsSoFar();
  const int64_t counting = before - first;
  work();
  return ReadCallsSoFar() - before - counting;
}

// The file writes run makes, whatever the file.
inline int32_t WritesOf(const std::function<void()>& run) {
  struct Counter : plat::FileObserver {
    int32_t writes = 0;
    bool Allow(const plat::FileEvent& event) override {
      writes += event.kind == plat::FileEvent::Kind::kWrite;
      return true;
    }
  } counter;
  plat::SetFileObserver(&counter);
  try {
    run();
  } catch (...) {
    plat::SetFileObserver(nullptr);
    throw;
  }
  plat::SetFileObserver(nullptr);
  return counter.writes;
}

// A child process that runs take and, when it returns true, tells the
// parent and holds whatever it took until it is killed. What holds the
// locks must outlive take: keep it in members of the fixture, of which the
// child has its own copy.
inline std::unique_ptr<plat::ChildProcess> HoldingChild(const std::function<bool()>& take) {
  auto child = std::make_unique<plat::ChildProcess>(
      [take](plat::ChildProcess& self) {
        if (!take()) return 1;
        self.SignalReady();
        ::pause();
        return 0;
      },
      20);
  EXPECT_TRUE(child->WaitReady());
  return child;
}

}  // namespace rz
