#include "engine/storage/disk_table/page_index.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rz
