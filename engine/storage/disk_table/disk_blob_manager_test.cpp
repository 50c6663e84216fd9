/*
 * Exercises the BLOB store on a real page file by writing, reading and deleting values directly,
 * then looking at raw page bytes and at the page index. Every expected number follows from a data
 * area of 4056 bytes, a 32-byte start of a large value's first page and a 22-byte item header. The
 * table has a single integer field, so the record and cache side is not covered here.
 */
#include "engine/storage/disk_table/disk_blob_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/storage/disk/disk_test_support.h"
#include "engine/storage/disk_table/byte_fields.h"
#include "engine/storage/disk_table/disk_record_manager.h"
#include "engine/storage/disk_table/loaded_page.h"
#include "engine/storage/memory_test_table.h"
#include "engine/storage/table_managers.h"

namespace rz {
namespace {

constexpr int32_t kSession = 0;

// The two sizes differ by 7, so mixing them up fails the comparison. The bytes step by 31 and
// repeat after 256; as 4056 is no multiple of 256, a chunk read from the wrong page shows up as
// well.
TRZBlobValue BlobOf(int64_t size, uint8_t seed) {
  TRZBlobValue value;
  value.block_count = 1;
  value.uncompressed_size = size + 7;
  value.data_size = size;
  value.data = NewBlobData(size);
  for (int64_t i = 0; i < size; ++i) value.data.get()[i] = static_cast<uint8_t>(seed + i * 31);
  return value;
}

// Sizes are compared first, so memcmp stays within both buffers, and it is not called for empty
// values.
bool SameBytes(const TRZBlobValue& a, const TRZBlobValue& b) {
  return a.data_size == b.data_size && a.block_count == b.block_count &&
         a.uncompressed_size == b.uncompressed_size &&
         (a.data_size == 0 ||
          std::memcmp(a.data.get(), b.data.get(), static_cast<size_t>(a.data_size)) == 0);
}

class DiskBlobManagerTest : public DiskTest {
 protected:
  void SetUp() override {
    DiskTest::SetUp();
    store_ = Create();
    testing::AddField(fields_.FieldDefs(), "ID", AdvancedFieldType::kInteger);
    fields_.CalcOffsets();
    // The record sizes are valid only after CalcOffsets.
    records_ = std::make_unique<TRZDiskRecordManager>(*store_, fields_, 1,
                                                      fields_.FieldDefs().GetMemoryRecordSize(),
                                                      fields_.FieldDefs().GetStoredRecordSize());
    blobs_ = std::make_unique<TRZDiskBlobManager>(*store_, *records_, fields_);
    blobs_->CreateStorage();
    // The empty index is applied under the system session, apart from the test session's changes
    // that TearDown rolls back.
    store_->ApplyChanges(kSystemSessionId);
  }
  void TearDown() override {
    // Users go before what they borrow: the BLOB manager refers to the records and the store, so
    // the store is released last.
    blobs_.reset();
    records_.reset();
    store_->RollbackSession(kSession);
    store_.reset();
    DiskTest::TearDown();
  }
  TRZBlobValue Read(const TRZBlobAddress& address) {
    TRZBlobValue value;
    blobs_->ReadBlob(kSession, address, value);
    return value;
  }
  // The offset counts from the start of the page's data area, as in the large value header.
  int32_t Int32At(int32_t page_no, int32_t offset) {
    TRZLoadedPage page(*store_);
    return static_cast<int32_t>(LoadLE32(page.Load(kSession, page_no).GetData() + offset));
  }
  // Returns 0 when the index has no entry for the page.
  uint16_t TreeValue(int32_t page_no) {
    TRZKeyPath path;
    if (!blobs_->Pages().FindPage(kSession, page_no, path)) return 0;
    return blobs_->Pages().GetValue(kSession, path);
  }

  std::unique_ptr<TRZDiskPageManager> store_;
  TRZBaseFieldManager fields_;
  std::unique_ptr<TRZDiskRecordManager> records_;
  std::unique_ptr<TRZDiskBlobManager> blobs_;
};

TEST_F(DiskBlobManagerTest, ValuesRoundTripOnEitherSideOfTheSmallLimit) {
  ASSERT_EQ(store_->DataSize(), 4056);
  struct Case {
    int64_t size;
    bool small;
  };
  // 4031 and 4032 lie on the two sides of the limit. 8080 is 4024 + 4056 and fills its last page
  // exactly; size 0 is still written as an item when WriteBlob is called directly.
  for (const Case& c : {Case{0, true}, Case{4031, true}, Case{4032, false}, Case{10000, false},
                        Case{8080, false}}) {
    const TRZBlobValue value = BlobOf(c.size, static_cast<uint8_t>(c.size));
    const TRZBlobAddress address = blobs_->WriteBlob(kSession, value);
    EXPECT_EQ(address.item_id != kLargeBlobId, c.small) << c.size;
    EXPECT_TRUE(SameBytes(Read(address), value)) << c.size;
  }
}

TEST_F(DiskBlobManagerTest, ALargeValueListsItsDataPagesAfterTheData) {
  // 10000 bytes: 4024 on the first page, 4056 on the second, 1920 on the
  // third, where the list of the three pages begins.
  const TRZBlobAddress address = blobs_->WriteBlob(kSession, BlobOf(10000, 1));
  const int32_t list_page = Int32At(address.page_no, 22);
  EXPECT_EQ(Int32At(address.page_no, 28), 3);
  TRZLoadedPage first(*store_);
  EXPECT_EQ(disk_table::LoadLE16(first.Load(kSession, address.page_no).GetData() + 26), 1920);
  first.Release();
  EXPECT_EQ(Int32At(list_page, 1920), address.page_no);
  // The three numbers stand at 1920, 1924 and 1928, so this is the third data page, which is also
  // the page being read.
  EXPECT_EQ(Int32At(list_page, 1928), list_page) << "the last data page holds the list";

  // Data that fills its last page exactly: the list goes to a page of its
  // own at offset 0.
  const TRZBlobAddress exact = blobs_->WriteBlob(kSession, BlobOf(2 * 4056 - 32, 2));
  const int32_t own_list = Int32At(exact.page_no, 22);
  EXPECT_EQ(Int32At(own_list, 0), exact.page_no);
  // The second entry is the second data page, while the list's own page does not appear in the
  // list.
  EXPECT_NE(Int32At(own_list, 4), own_list);
  TRZBlobAddress deleted = exact;
  blobs_->DeleteBlob(kSession, deleted);
  EXPECT_EQ(deleted.page_no, -1);
  EXPECT_EQ(deleted.item_id, -1);
  EXPECT_TRUE(SameBytes(Read(address), BlobOf(10000, 1)));
}

TEST_F(DiskBlobManagerTest, DeletingAnItemMovesTheNextDownAndKeepsItsId) {
  const TRZBlobAddress a = blobs_->WriteBlob(kSession, BlobOf(100, 1));
  const TRZBlobAddress b = blobs_->WriteBlob(kSession, BlobOf(50, 2));
  ASSERT_EQ(a.page_no, b.page_no);
  // Each item counts with its 22-byte header: 122 + 72 = 194.
  EXPECT_EQ(TreeValue(a.page_no), 100 + 22 + 50 + 22);
  TRZBlobAddress gone = a;
  blobs_->DeleteBlob(kSession, gone);
  EXPECT_EQ(TreeValue(a.page_no), 50 + 22);
  // The first item's ID is at offset 2, in the low half of the four bytes read. After the delete
  // it has to be b's.
  EXPECT_EQ(static_cast<int16_t>(Int32At(b.page_no, 2) & 0xFFFF), b.item_id);
  EXPECT_TRUE(SameBytes(Read(b), BlobOf(50, 2)));
  EXPECT_EQ(NativeErrorOf([&] { Read(a); }), 20162) << "a missing item never reads as empty";
  gone = b;
  blobs_->DeleteBlob(kSession, gone);
  TRZKeyPath path;
  // Deleting the last item takes the page out of the index.
  EXPECT_FALSE(blobs_->Pages().FindPage(kSession, b.page_no, path));
}

// Item ID 255 is never given out; an old file's 255 is read as a shared
// item unless the pages add up to a large value.
TEST_F(DiskBlobManagerTest, ItemIdTwoFiftyFiveIsSkippedAndStillRead) {
  // 300 empty items need 6600 bytes for their headers alone, more than a 4056-byte data area
  // holds, hence the 16 KB pages.
  auto big_store = std::make_unique<TRZDiskPageManager>(16384, 64 << 20);
  big_store->SetRetryPolicy({3, 1});
  big_store->CreateDatabaseFile(name_ + "16", {});
  TRZPage* page = big_store->AddPage(kSession, kBlobPageType);
  TRZSmallBlobPage view(*page);
  std::vector<int16_t> ids;
  for (int i = 0; i < 300; ++i) ids.push_back(view.AddItem(BlobOf(0, 0)));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kAmbiguousBlobId), 0);
  // IDs count from 0, so the 256th item would get 255 and gets 256 instead.
  EXPECT_EQ(ids[255], 256);
  big_store->PutPage(page);
  big_store->RollbackSession(kSession);
  // Closes the file before it is deleted.
  big_store.reset();
  plat::FileDelete(name_ + "16");

  const TRZBlobAddress small = blobs_->WriteBlob(kSession, BlobOf(40, 3));
  {
    TRZLoadedPage shared(*store_);
    // AddItem does not give out 255, so the ID of the page's first item is overwritten by hand.
    disk_table::StoreLE16(shared.Load(kSession, small.page_no).GetData() + 2,
                          static_cast<uint16_t>(kAmbiguousBlobId));
    shared->SetDirty(true);
  }
  EXPECT_TRUE(SameBytes(Read({small.page_no, kAmbiguousBlobId}), BlobOf(40, 3)));
  const TRZBlobAddress large = blobs_->WriteBlob(kSession, BlobOf(9000, 4));
  // The same ID on a large value's first page must take the other branch, since 9000 bytes on
  // three pages add up.
  EXPECT_TRUE(SameBytes(Read({large.page_no, kAmbiguousBlobId}), BlobOf(9000, 4)));
}

TEST_F(DiskBlobManagerTest, ADamagedLargeValueIsRefusedBeforeAnyPageIsFreed) {
  const TRZBlobAddress large = blobs_->WriteBlob(kSession, BlobOf(9000, 5));
  const TRZBlobAddress small = blobs_->WriteBlob(kSession, BlobOf(30, 6));
  struct Case {
    int32_t offset;
    int32_t value;
  };
  // List length, list page and data size each pointing elsewhere.
  for (const Case& c :
       {Case{28, 100000}, Case{28, 1}, Case{22, small.page_no}, Case{22, 1 << 30}, Case{6, 100}}) {
    TRZLoadedPage first(*store_);
    uint8_t* header = first.Load(kSession, large.page_no).GetData();
    const int32_t saved = static_cast<int32_t>(LoadLE32(header + c.offset));
    StoreLE32(header + c.offset, static_cast<uint32_t>(c.value));
    first->SetDirty(true);
    first.Release();
    EXPECT_EQ(NativeErrorOf([&] { Read(large); }), 20162) << c.offset << " " << c.value;
    TRZBlobAddress address = large;
    EXPECT_EQ(NativeErrorOf([&] { blobs_->DeleteBlob(kSession, address); }), 20162);
    // Loaded again because the page was released and the old pointer is no longer valid.
    header = first.Load(kSession, large.page_no).GetData();
    StoreLE32(header + c.offset, static_cast<uint32_t>(saved));
    first.Release();
    EXPECT_TRUE(SameBytes(Read(small), BlobOf(30, 6)));
  }
  // The whole value still reads back, so none of the refused deletes freed a page.
  EXPECT_TRUE(SameBytes(Read(large), BlobOf(9000, 5)));
}

}  // namespace
}  // namespace rz
