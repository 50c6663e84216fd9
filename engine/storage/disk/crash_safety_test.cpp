#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/storage/disk/disk_test_support.h"
#include "platform/os/child_process.h"

namespace rz {
namespace {

constexpr int32_t kSlots = 10;

// Page contents: the value in the first data word, the slot + 1 in the
// second, so that the file can be read back without knowing which page
// numbers a writer got.
void WriteSlot(TRZPage& page, int32_t slot, int32_t value) {
  DiskTest::Fill(page, value);
  int32_t tag = slot + 1;
  std::memcpy(page.GetData() + 4, &tag, sizeof tag);
}

// One commit of a seeded history: some slots get the commit's number, and
// maybe one slot's page is freed and replaced by a new page.
struct Commit {
  std::vector<int32_t> changed;
  int32_t replaced = -1;
};

class History {
 public:
  explicit History(uint32_t seed) : random_(seed) {}
  Commit Next() {
    Commit commit;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
      if (random_() % 3 == 0) commit.changed.push_back(slot);
    }
    if (random_() % 3 == 0) commit.replaced = static_cast<int32_t>(random_() % kSlots);
    return commit;
  }

 private:
  std::minstd_rand random_;
};

// Slot values after the first commits of the history.
std::vector<int32_t> ValuesAfter(uint32_t seed, int32_t commits) {
  std::vector<int32_t> values(kSlots, 0);
  History history(seed);
  for (int32_t n = 1; n <= commits; ++n) {
    Commit commit = history.Next();
    for (int32_t slot : commit.changed) values[slot] = n;
    if (commit.replaced >= 0) values[commit.replaced] = n;
  }
  return values;
}

// Slot values after the one commit numbered 1 on a file of zeros.
std::vector<int32_t> ValuesAfterCommit(const Commit& commit) {
  std::vector<int32_t> values(kSlots, 0);
  for (int32_t slot : commit.changed) values[slot] = 1;
  if (commit.replaced >= 0) values[commit.replaced] = 1;
  return values;
}

class CrashSafetyTest : public DiskTest {
 protected:
  // A file whose slots hold 0; returns their pages.
  std::vector<int32_t> CreateSlots() {
    auto store = Create();
    std::vector<int32_t> pages;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
      TRZPage* page = store->AddPage(0, 10);
      WriteSlot(*page, slot, 0);
      pages.push_back(page->PageNumber());
      store->PutPage(page);
    }
    store->ApplyChanges(0);
    return pages;
  }

  // Makes the commit's changes in session 0 without committing them.
  static void Stage(TRZDiskPageManager& store, const Commit& commit, int32_t number,
                    std::vector<int32_t>& pages) {
    for (int32_t slot : commit.changed) {
      TRZPage* page = store.GetPage(0, pages[slot], kAnyPageType);
      WriteSlot(*page, slot, number);
      store.PutPage(page);
    }
    if (commit.replaced >= 0) {
      store.RemovePage(0, pages[commit.replaced]);
      TRZPage* page = store.AddPage(0, 10);
      WriteSlot(*page, commit.replaced, number);
      pages[commit.replaced] = page->PageNumber();
      store.PutPage(page);
    }
  }

  // Slot values of every live page of the file: tagged and not marked
  // freed. Fails the test when a slot has no page or two.
  static std::vector<int32_t> StoredValues(TRZDiskPageManager& store,
                                           std::vector<int32_t>* live_pages = nullptr) {
    std::map<int32_t, int32_t> by_slot;
    std::vector<uint8_t> raw(4096);
    for (int32_t p = 2; p < store.GetDatabaseHeader().PageCount(); ++p) {
      if (store.FreeSpace().IsMapPage(p)) continue;
      store.ReadPagePart(raw.data(), p, 4096, 0);
      int32_t version = LoadValue<int32_t>(raw.data() + 4);
      int32_t tag = LoadValue<int32_t>(raw.data() + 44);
      if (version == kFreedPageVersion || tag < 1 || tag > kSlots) continue;
      EXPECT_TRUE(by_slot.emplace(tag - 1, LoadValue<int32_t>(raw.data() + 40)).second)
          << "slot " << tag - 1 << " held by two pages";
      if (live_pages != nullptr) live_pages->push_back(p);
    }
    std::vector<int32_t> values;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
      EXPECT_TRUE(by_slot.count(slot) == 1) << "slot " << slot << " lost";
      values.push_back(by_slot[slot]);
    }
    return values;
  }

  // New pages never land on a live page.
  static void ExpectMapAgrees(TRZDiskPageManager& store, const std::vector<int32_t>& live) {
    for (int32_t i = 0; i < 4; ++i) {
      TRZPage* page = store.AddPage(0, 10);
      EXPECT_EQ(std::count(live.begin(), live.end(), page->PageNumber()), 0)
          << "page " << page->PageNumber() << " handed out twice";
      store.PutPage(page);
    }
    store.RollbackSession(0);
  }
};

// Children commit random changes and are killed at random moments; the
// file must then hold exactly the state after the last commit a child
// acknowledged or after the one it was running.
TEST_F(CrashSafetyTest, KilledWritersLeaveACommittedState) {
  const char* env = std::getenv("RZ_TORTURE_ITERATIONS");
  const int32_t iterations = env != nullptr ? std::atoi(env) : 150;
  std::minstd_rand random(20240601);
  CreateSlots();
  std::vector<int32_t> values(kSlots, 0);
  int32_t recovered_torn = 0;
  for (int32_t i = 0; i < iterations && !HasFailure(); ++i) {
    const uint32_t seed = static_cast<uint32_t>(random());
    std::vector<int32_t> pages;
    {
      std::vector<int32_t> live;
      auto store = Open();
      values = StoredValues(*store, &live);
      // Slot pages as the file holds them now.
      pages.assign(kSlots, -1);
      std::vector<uint8_t> raw(4096);
      for (int32_t p : live) {
        store->ReadPagePart(raw.data(), p, 4096, 0);
        pages[LoadValue<int32_t>(raw.data() + 44) - 1] = p;
      }
    }
    plat::ChildProcess child(
        [&](plat::ChildProcess& self) {
          auto store = Open();
          History history(seed);
          std::vector<int32_t> own_pages = pages;
          for (int32_t number = 1;; ++number) {
            Stage(*store, history.Next(), number, own_pages);
            store->ApplyChanges(0, false);
            self.Send(number);
          }
          return 0;
        },
        10);
    ::usleep(static_cast<useconds_t>(random() % 3000));
    child.Kill();
    child.Wait();
    std::vector<int32_t> acknowledged = child.Received();
    int32_t last = acknowledged.empty() ? 0 : acknowledged.back();

    auto store = Open();
    EXPECT_EQ(store->GetDatabaseHeader().State(), TRZDatabaseHeader::kStateConsistent);
    std::vector<int32_t> live;
    std::vector<int32_t> stored = StoredValues(*store, &live);
    // Values are commit numbers of this child's history; 0 and earlier
    // children's numbers stand for "unchanged".
    auto expected = [&](int32_t commits) {
      std::vector<int32_t> result = ValuesAfter(seed, commits);
      for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (result[slot] == 0) result[slot] = values[slot];
      }
      return result;
    };
    bool at_last = stored == expected(last);
    bool at_next = stored == expected(last + 1);
    EXPECT_TRUE(at_last || at_next) << "iteration " << i << ", last acknowledged " << last;
    if (at_next && !at_last) ++recovered_torn;
    ExpectMapAgrees(*store, live);
  }
  RecordProperty("finished_unacknowledged", recovered_torn);
}

// A write that fails part-way through a commit leaves the file as it was
// and the session with its changes, whichever write fails.
TEST_F(CrashSafetyTest, FailedWriteRollsBackAtOnce) {
  std::vector<int32_t> pages = CreateSlots();
  Commit commit{{0, 2, 3, 7}, 5};
  for (int32_t k = 0;; ++k) {
    auto store = Open();
    std::vector<int32_t> own_pages = pages;
    Stage(*store, commit, 1, own_pages);
    store->File().FailWritesAfter(k);
    int32_t code = NativeErrorOf([&] { store->ApplyChanges(0, true); });
    store->File().FailWritesAfter(-1);
    if (code == 0) {
      EXPECT_GT(k, 4) << "every page and the header were written";
      store.reset();
      EXPECT_EQ(StoredValues(*Open()), ValuesAfterCommit(commit));
      break;
    }
    EXPECT_TRUE(store->HasDirtyPages(0)) << k;
    {
      auto reader = Open({.read_only = true});
      EXPECT_EQ(StoredValues(*reader), std::vector<int32_t>(kSlots, 0)) << k;
    }
    store->ApplyChanges(0);
    store.reset();
    std::vector<int32_t> live;
    auto check = Open();
    EXPECT_EQ(StoredValues(*check, &live), ValuesAfterCommit(commit)) << "retried, " << k;
    ExpectMapAgrees(*check, live);
    check.reset();
    pages = CreateSlots();
  }
}

// The same for a commit many times the cache and the journal's share of
// memory, whose pages wait in spill files before and during the commit: a
// write failing anywhere (a spill file's, the journal's, in place) leaves
// the file as it was and the session with exactly its changes, encrypted
// or not; the retry commits them.
TEST_F(CrashSafetyTest, FailedWriteOfABigCommitRollsBackAtOnce) {
  constexpr int32_t kPages = 700;
  for (const TRZPassword& password : {TRZPassword{}, TRZPassword{"secret", 6}}) {
    SCOPED_TRACE(password.password.empty() ? "plain" : "encrypted");
    std::vector<int32_t> pages;
    auto stage = [&] {
      plat::FileDelete(name_);
      pages.clear();
      {
        auto store = Create(password);
        for (int32_t i = 0; i < kPages; ++i) pages.push_back(AddFilled(*store, -1));
        store->ApplyChanges(0);
      }
      auto store = Open({}, password);
      store->SetCachePages(64);
      for (int32_t i = 0; i < kPages; ++i) SetValue(*store, pages[i], i);
      pages.push_back(AddFilled(*store, kPages));
      return store;
    };
    // The added page is not the file's before the commit.
    auto values = [&](TRZDiskPageManager& store, size_t count) {
      std::vector<int32_t> found;
      for (size_t i = 0; i < count; ++i) found.push_back(ValueOf(store, pages[i]));
      return found;
    };
    std::vector<int32_t> changed(kPages + 1);
    std::iota(changed.begin(), changed.end(), 0);
    const std::vector<int32_t> unchanged(kPages, -1);
    auto committed = stage();
    const int32_t writes = WritesOf([&] { committed->ApplyChanges(0, true); });
    committed.reset();
    for (int32_t k : {0, writes / 4, writes / 2, writes - 1}) {
      SCOPED_TRACE(k);
      auto store = stage();
      store->File().FailWritesAfter(k);
      EXPECT_NE(NativeErrorOf([&] { store->ApplyChanges(0, true); }), 0);
      store->File().FailWritesAfter(-1);
      EXPECT_TRUE(store->HasDirtyPages(0));
      {
        auto reader = Open({.read_only = true}, password);
        EXPECT_EQ(values(*reader, kPages), unchanged);
      }
      EXPECT_EQ(values(*store, kPages + 1), changed);
      store->ApplyChanges(0);
      store.reset();
      EXPECT_EQ(values(*Open({}, password), kPages + 1), changed);
    }
  }
}

}  // namespace
}  // namespace rz
