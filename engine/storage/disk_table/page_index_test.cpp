#include "engine/storage/disk_table/page_index.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/storage/disk/disk_test_support.h"

namespace rz {
namespace {

constexpr int32_t kSession = 0;

class PageIndexTest : public DiskTest {
 protected:
  void SetUp() override {
    DiskTest::SetUp();
    store_ = Create();
    records_ = std::make_unique<TRZBTreeRecordPageIndex>(*store_);
    records_->CreateStorage(kSession);
  }
  void TearDown() override {
    records_.reset();
    store_->RollbackSession(kSession);
    store_.reset();
    DiskTest::TearDown();
  }
  uint16_t ValueOfPage(int32_t page_no) {
    TRZKeyPath path;
    if (!records_->FindPage(kSession, page_no, path)) return 0;
    return records_->GetValue(kSession, path);
  }

  std::unique_ptr<TRZDiskPageManager> store_;
  std::unique_ptr<TRZBTreeRecordPageIndex> records_;
};

TEST_F(PageIndexTest, EntriesLiveWhileTheirPageHoldsRecords) {
  records_->SetRecordsPerPage(2);
  records_->AddRecord(kSession, 7);
  EXPECT_EQ(ValueOfPage(7), 1);
  records_->AddRecord(kSession, 7);
  EXPECT_EQ(ValueOfPage(7), 2);
  int32_t page = 0;
  EXPECT_FALSE(records_->FindPageWithFreeSlot(kSession, page)) << "a full page is never offered";
  EXPECT_EQ(NativeErrorOf([&] { records_->AddRecord(kSession, 7); }), 20106);
  records_->RemoveRecord(kSession, 7);
  records_->RemoveRecord(kSession, 7);
  TRZKeyPath path;
  EXPECT_FALSE(records_->FindPage(kSession, 7, path));
  EXPECT_FALSE(records_->FirstPage(kSession, page));
}

TEST_F(PageIndexTest, SearchForRoomTriesTheLastLeafBackwardsThenTheFirstForwards) {
  records_->SetRecordsPerPage(2);
  // 10 full, 11 with room: the backward pass answers at once.
  records_->AddRecord(kSession, 10);
  records_->AddRecord(kSession, 10);
  records_->AddRecord(kSession, 11);
  int32_t page = 0;
  ASSERT_TRUE(records_->FindPageWithFreeSlot(kSession, page));
  EXPECT_EQ(page, 11);
  // 10 with room, 11 full: the forward pass finds 10.
  records_->AddRecord(kSession, 11);
  records_->RemoveRecord(kSession, 10);
  TRZKeyPath found;
  ASSERT_TRUE(records_->FindPageWithFreeSlot(kSession, page, &found));
  EXPECT_EQ(page, 10);
  // A path that leads to another page's entry is not taken for this one.
  TRZKeyPath at_eleven;
  ASSERT_TRUE(records_->FindPage(kSession, 11, at_eleven));
  records_->AddRecord(kSession, 10, &at_eleven);
  EXPECT_EQ(ValueOfPage(10), 2);
  EXPECT_EQ(ValueOfPage(11), 2);
}

// Each delete runs in a session of its own and is rolled back once before
// it is committed: a delete that merges its leaf away changes that leaf
// first, and after the rollback the committed entry is found all the same.
TEST_F(PageIndexTest, ARolledBackDeleteLeavesTheCommittedTreeWhole) {
  constexpr int32_t kPages = 1000;
  for (int32_t page = 1; page <= kPages; ++page) records_->AddRecord(kSession, page);
  store_->ApplyChanges(kSession, false);
  std::vector<int32_t> lost;
  for (int32_t page = 1; page <= kPages * 3 / 4; ++page) {
    records_->RemoveRecord(kSession, page);
    store_->RollbackSession(kSession);
    if (ValueOfPage(page) != 1) lost.push_back(page);
    records_->RemoveRecord(kSession, page);
    store_->ApplyChanges(kSession, false);
  }
  EXPECT_EQ(lost, std::vector<int32_t>{});
}

TEST_F(PageIndexTest, BlobPagesTakeAnItemOnlyBelowTheDataSizeLessTwo) {
  TRZBTreeBlobPageIndex blobs(*store_);
  blobs.CreateStorage(kSession);
  ASSERT_EQ(store_->DataSize(), 4056);
  blobs.AddAmount(kSession, 4000, 30);
  int32_t page = 0;
  EXPECT_FALSE(blobs.FindPageWithRoom(kSession, 60, page));
  ASSERT_TRUE(blobs.FindPageWithRoom(kSession, 50, page));
  EXPECT_EQ(page, 30);
  EXPECT_EQ(NativeErrorOf([&] { blobs.AddAmount(kSession, 60, 30); }), 20106);
  blobs.SubtractAmount(kSession, 4000, 30);
  EXPECT_FALSE(blobs.FindPageWithRoom(kSession, 1, page));
}

TEST_F(PageIndexTest, RecordNumbersCountThroughThePagesInOrder) {
  records_->SetRecordsPerPage(10);
  for (int i = 0; i < 3; ++i) records_->AddRecord(kSession, 5);
  for (int i = 0; i < 2; ++i) records_->AddRecord(kSession, 9);
  struct Case {
    int64_t rec_no;
    int32_t page;
    int32_t index;
  };
  for (const Case& c : {Case{0, 5, 0}, Case{3, 9, 0}, Case{4, 9, 1}}) {
    int32_t page = 0, index = -1;
    records_->PageOfRecNo(kSession, c.rec_no, page, index);
    EXPECT_EQ(page, c.page) << c.rec_no;
    EXPECT_EQ(index, c.index) << c.rec_no;
  }
  int32_t page = 0, index = 0;
  EXPECT_EQ(NativeErrorOf([&] { records_->PageOfRecNo(kSession, 5, page, index); }), 20113);
  EXPECT_EQ(records_->RecNoOfPage(kSession, 9, 1), 4);
  EXPECT_EQ(NativeErrorOf([&] { records_->RecNoOfPage(kSession, 6, 0); }), 20114);
  EXPECT_EQ(NativeErrorOf([&] { records_->NextPage(kSession, 6, page); }), 20104);
  EXPECT_TRUE(records_->NextPage(kSession, 5, page));
  EXPECT_EQ(page, 9);
  EXPECT_FALSE(records_->NextPage(kSession, 9, page));
}

TEST_F(PageIndexTest, SubtractingRefusesWhatTheTreeDoesNotHold) {
  records_->SetRecordsPerPage(10);
  records_->AddRecord(kSession, 5);
  // More than the page's count would wrap to a huge 16-bit value.
  EXPECT_EQ(NativeErrorOf([&] { records_->SubtractAmount(kSession, 2, 5); }), 20028);
  EXPECT_EQ(ValueOfPage(5), 1);
  EXPECT_EQ(NativeErrorOf([&] { records_->RemoveRecord(kSession, 6); }), 20111);
  TRZBTreeRecordPageIndex rootless(*store_);
  EXPECT_EQ(NativeErrorOf([&] { rootless.RemoveRecord(kSession, 5); }), 20110);
  EXPECT_EQ(NativeErrorOf([&] { rootless.AddRecord(kSession, 5); }), 20118);
  int32_t page = 0;
  EXPECT_EQ(NativeErrorOf([&] { rootless.FirstPage(kSession, page); }), 20115);
}

// Thousands of pages spread the entries over several leaves; the tree must
// agree with a plain map through splits and merges.
TEST_F(PageIndexTest, ManyPagesAgreeWithAMap) {
  records_->SetRecordsPerPage(3);
  std::map<int32_t, int32_t> model;
  std::mt19937 random(7);
  for (int step = 0; step < 6000; ++step) {
    const int32_t page = static_cast<int32_t>(random() % 2500) - 100;
    const bool add = model[page] == 0 || (model[page] < 3 && random() % 2 == 0);
    int32_t with_room = 0;
    TRZKeyPath found;
    if (add && random() % 2 == 0 && records_->FindPageWithFreeSlot(kSession, with_room, &found)) {
      // Where the search for room points, through the path it left.
      records_->AddRecord(kSession, with_room, &found);
      ++model[with_room];
    } else if (add) {
      records_->AddRecord(kSession, page);
      ++model[page];
    } else {
      records_->RemoveRecord(kSession, page);
      --model[page];
    }
  }
  std::erase_if(model, [](const auto& entry) { return entry.second == 0; });
  int64_t rec_no = 0;
  int32_t page = 0;
  ASSERT_TRUE(records_->FirstPage(kSession, page));
  for (const auto& [expected_page, count] : model) {
    ASSERT_EQ(page, expected_page);
    ASSERT_EQ(ValueOfPage(page), count);
    // Each look-up adds up the leaves back to the first page, or from it.
    ASSERT_EQ(records_->RecNoOfPage(kSession, page, count - 1), rec_no + count - 1);
    int32_t at = 0, index = 0;
    records_->PageOfRecNo(kSession, rec_no + count - 1, at, index);
    ASSERT_EQ(at, page);
    ASSERT_EQ(index, count - 1);
    rec_no += count;
    if (expected_page != model.rbegin()->first) {
      ASSERT_TRUE(records_->NextPage(kSession, page, page));
    }
  }
  int32_t found = 0, index = 0;
  records_->PageOfRecNo(kSession, rec_no - 1, found, index);
  EXPECT_EQ(found, model.rbegin()->first);
  EXPECT_EQ(index, model.rbegin()->second - 1);
}


// A tree far larger than the cache grows in one transaction, in key order
// as a load appends: every leaf it fills was split, yet the session keeps
// no more changed pages in memory than its bound, the rest waiting in its
// spill file, and the commit writes every entry.
TEST_F(PageIndexTest, ATreeGrowingInOneTransactionKeepsItsPagesWithinTheSpillBound) {
  constexpr int32_t kPages = 60000;
  store_->SetCachePages(64);
  records_->SetRecordsPerPage(1);
  int32_t most_in_memory = 0;
  for (int32_t page = 0; page < kPages; ++page) {
    records_->AddRecord(kSession, page);
    most_in_memory = std::max(most_in_memory, store_->DirtyPagesInMemory(kSession));
  }
  // The pages a split has in use besides.
  EXPECT_LE(most_in_memory, store_->DirtyPageLimit() + 8);
  EXPECT_GT(store_->SpilledPages(kSession), store_->DirtyPageLimit());
  store_->ApplyChanges(kSession, false);
  int32_t page = 0, found = 0;
  for (bool more = records_->FirstPage(kSession, page); more;
       more = records_->NextPage(kSession, page, page)) {
    if (page != found || ValueOfPage(page) != 1) break;
    ++found;
  }
  EXPECT_EQ(found, kPages);
}

// Children add entries to a tree many times the cache, each commit
// touching more leaves than a session keeps in memory so that they wait in
// its spill file, and are killed at random moments: the tree then holds
// exactly the entries of the last commit a child acknowledged or of the
// one it was running, whether the file is encrypted or not.
class SpilledIndexCommits : public DiskTest {
 protected:
  // Entries every kSpacing page numbers make the tree; commit t adds page
  // number k * kSpacing + t for every kSpread-th k.
  static constexpr int32_t kBase = 40000;
  static constexpr int32_t kSpacing = 1024;
  static constexpr int32_t kSpread = 100;
  static constexpr int32_t kCommitsPerChild = 20;

  static bool Landed(int32_t page, int32_t commits) {
    const int32_t t = page % kSpacing;
    return page / kSpacing < kBase && (t == 0 || (page / kSpacing % kSpread == 0 && t <= commits));
  }
  static void Commit(TRZDiskPageManager& store, TRZBTreeRecordPageIndex& index, int32_t t) {
    for (int32_t k = 0; k < kBase; k += kSpread) index.AddRecord(kSession, k * kSpacing + t);
    store.ApplyChanges(kSession, false);
  }
  // The commits the tree holds; -1 when its entries are no whole commit.
  static int32_t CommitsHeld(TRZDiskPageManager& store, int32_t root) {
    TRZBTreeRecordPageIndex index(store);
    index.SetRoot(root);
    std::vector<int32_t> pages;
    int32_t page = 0;
    for (bool more = index.FirstPage(kSession, page); more;
         more = index.NextPage(kSession, page, page)) {
      pages.push_back(page);
    }
    const auto extra = static_cast<int32_t>(pages.size()) - kBase;
    const int32_t commits = extra % (kBase / kSpread) == 0 ? extra / (kBase / kSpread) : -1;
    for (int32_t entry : pages) {
      if (!Landed(entry, commits)) return -1;
    }
    return commits;
  }
};

TEST_F(SpilledIndexCommits, KilledCommitsLeaveAWholeTree) {
  const char* env = std::getenv("RZ_TORTURE_ITERATIONS");
  const int32_t iterations = env != nullptr ? std::atoi(env) : 6;
  std::minstd_rand random(20261215);
  for (const TRZPassword& password : {TRZPassword{}, TRZPassword{"secret", 6}}) {
    SCOPED_TRACE(password.password.empty() ? "plain" : "encrypted");
    int32_t root = -1;
    int32_t commits = 0;
    // A tree of the base entries, anew once the commits use up the spacing.
    auto fresh = [&] {
      plat::FileDelete(name_);
      auto store = Create(password);
      TRZBTreeRecordPageIndex index(*store);
      index.CreateStorage(kSession);
      index.SetRecordsPerPage(1);
      for (int32_t k = 0; k < kBase; ++k) index.AddRecord(kSession, k * kSpacing);
      store->ApplyChanges(kSession, false);
      root = index.Root();
      commits = 0;
      // A commit of the children's size spills.
      store->SetCachePages(64);
      for (int32_t k = 0; k < kBase; k += kSpread) index.AddRecord(kSession, k * kSpacing + 1);
      EXPECT_GT(store->SpilledPages(kSession), 0);
      store->RollbackSession(kSession);
    };
    fresh();
    int32_t landed = 0;
    for (int32_t i = 0; i < iterations && !HasFailure(); ++i) {
      if (commits + kCommitsPerChild >= kSpacing) fresh();
      plat::ChildProcess child(
          [&](plat::ChildProcess& self) {
            auto store = Open({}, password);
            store->SetCachePages(64);
            TRZBTreeRecordPageIndex index(*store);
            index.SetRoot(root);
            index.SetRecordsPerPage(1);
            for (int32_t n = 1; n <= kCommitsPerChild; ++n) {
              Commit(*store, index, commits + n);
              self.Send(n);
            }
            ::pause();
            return 0;
          },
          20);
      ::usleep(static_cast<useconds_t>(50000 + random() % 250000));
      child.Kill();
      child.Wait();
      const std::vector<int32_t> acknowledged = child.Received();
      const int32_t last = commits + (acknowledged.empty() ? 0 : acknowledged.back());
      auto store = Open({}, password);
      const int32_t held = CommitsHeld(*store, root);
      EXPECT_TRUE(held == last || held == last + 1)
          << "iteration " << i << ": " << held << " commits held, " << last << " acknowledged";
      landed += held - commits;
      commits = held;
    }
    EXPECT_GT(landed, 0) << "no child committed before it was killed";
    RecordProperty(password.password.empty() ? "plain_commits" : "encrypted_commits", landed);
  }
}

}  // namespace
}  // namespace rz
