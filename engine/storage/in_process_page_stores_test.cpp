/*
 * Exercises two page stores that live in this process, one held in memory and one that spills to a
 * file past a page limit. AddFilled writes a page of one repeated byte and PageFilled reads it
 * back, so a wrong, moved or overwritten page shows up as a byte mismatch. Pages are taken with
 * AddPage or GetPage and handed back with PutPage, and ApplyChanges or RollbackSession then closes
 * the session's work. The cases pin page numbering, sharing between sessions, rollback, saved
 * images, spilling and error codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/rz_stream.h"
#include "engine/base/test_helpers.h"
#include "engine/storage/memory_page_manager.h"
#include "engine/storage/temporary_page_manager.h"

namespace rz {
namespace {

// Adds a page in session 0 filled with value; returns its number.
int32_t AddFilled(TRZPageManager& store, uint8_t value) {
  TRZPage* page = store.AddPage(0, 0);
  std::memset(page->GetData(), value, page->GetDataSize());
  int32_t n = page->PageNumber();
  store.PutPage(page);
  return n;
}

// Compares a full kInProcessPageSize bytes, so it suits only stores whose data area is the whole
// page. It expects the page to be allocated, as GetPage raises otherwise.
bool PageFilled(TRZPageManager& store, int32_t n, uint8_t value) {
  TRZPage* page = store.GetPage(0, n, kAnyPageType);
  std::vector<uint8_t> expected(kInProcessPageSize, value);
  bool same = std::memcmp(page->GetData(), expected.data(), kInProcessPageSize) == 0;
  store.PutPage(page);
  return same;
}

TEST(MemoryPageStore, NumbersPagesByFirstFreeBitAndGrowsInSteps) {
  TRZMemoryPageManager store;
  EXPECT_EQ(store.HeaderSize(), 0);
  EXPECT_EQ(AddFilled(store, 1), 0);
  EXPECT_EQ(store.BitmapCapacity(), 50);
  EXPECT_EQ(store.BufferCount(), 50);
  // Pages 1 to 49 use up the first 50 bits, so the next page gets number 50 and the bitmap grows
  // from 50 to 100.
  for (int i = 1; i < 50; ++i) AddFilled(store, 1);
  EXPECT_EQ(AddFilled(store, 1), 50);
  EXPECT_EQ(store.BitmapCapacity(), 100);
  EXPECT_EQ(store.GetPageCount(), 51);
  store.ApplyChanges(0);

  // Page 7 becomes the lowest free bit, so the next AddPage must return 7 and not 51.
  store.RemovePage(0, 7);
  store.ApplyChanges(0);
  EXPECT_EQ(store.GetPageCount(), 50);
  TRZPage* reused = store.AddPage(0, 0);
  EXPECT_EQ(reused->PageNumber(), 7);
  EXPECT_EQ(reused->GetData()[0], 1);  // the old contents stay in the buffer
  store.PutPage(reused);
  store.ApplyChanges(0);
}

TEST(MemoryPageStore, ChangesReachTheStoreBeforeCommit) {
  TRZMemoryPageManager store;
  int32_t n = AddFilled(store, 3);
  store.ApplyChanges(0);
  TRZPage* page = store.GetPage(0, n, kAnyPageType);
  page->GetData()[0] = 4;
  page->SetDirty(true);
  store.PutPage(page);
  // Session 1 reads the page before session 0 has applied its change, and still sees 4 instead of
  // 3.
  TRZPage* other = store.GetPage(1, n, kAnyPageType);
  EXPECT_EQ(other->GetData()[0], 4);  // the buffer is shared
  store.PutPage(other);
  store.ApplyChanges(0);
}

TEST(MemoryPageStore, RollbackKeepsPagesThatDataReferences) {
  TRZMemoryPageManager store;
  int32_t root = AddFilled(store, 0);
  store.ApplyChanges(0);
  // A session adds a child page and links it from the root, then rolls back:
  // the link is already in the store, so the child must stay allocated.
  int32_t child = AddFilled(store, 9);
  TRZPage* page = store.GetPage(0, root, kAnyPageType);
  page->GetData()[0] = static_cast<uint8_t>(child);
  page->SetDirty(true);
  store.PutPage(page);
  store.RollbackSession(0);
  EXPECT_FALSE(store.HasDirtyPages(0));
  EXPECT_TRUE(PageFilled(store, child, 9));
  // Numbers go to the first free bit, so getting the child's number here would mean that the
  // rollback had freed it.
  EXPECT_NE(AddFilled(store, 5), child);
  store.ApplyChanges(0);
}

TEST(MemoryPageStore, SaveAndLoadReproduceContentsNumbersAndBitmap) {
  TRZMemoryPageManager saved;
  // Each page is filled with its own number, so a page loaded under the wrong number fails the
  // comparison. Sixty pages also push the bitmap past its first step of 50.
  for (uint8_t i = 0; i < 60; ++i) AddFilled(saved, i);
  saved.RemovePage(0, 10);
  saved.ApplyChanges(0);
  TRZMemoryStream stream;
  saved.SaveToStream(stream);

  // The load must start at the first byte of the image, not where the save ended.
  stream.Seek(0, plat::SeekOrigin::kBeginning);
  TRZMemoryPageManager loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.GetPageCount(), 59);
  EXPECT_EQ(loaded.BitmapCapacity(), 100);
  EXPECT_TRUE(PageFilled(loaded, 59, 59));
  EXPECT_TRUE(PageFilled(loaded, 11, 11));
  EXPECT_EQ(NativeErrorOf([&] { loaded.GetPage(0, 10, kAnyPageType); }), 10392);
  // Page 10 is the only gap among 0 to 59, so it is filled first and the next number is 60.
  EXPECT_EQ(AddFilled(loaded, 1), 10);
  EXPECT_EQ(AddFilled(loaded, 1), 60);
  loaded.ApplyChanges(0);

  // A truncated image raises the code of the field it breaks.
  TRZMemoryStream truncated;
  truncated.Write(stream.Memory(), 6);
  truncated.Seek(0, plat::SeekOrigin::kBeginning);
  TRZMemoryPageManager fresh;
  EXPECT_EQ(NativeErrorOf([&] { fresh.LoadFromStream(truncated); }), 10370);
}

constexpr int64_t kFreeMemoryForPages = 10 * 4096;  // per page of memory limit

TEST(TemporaryPageStore, SpillsPastTheLimitAndReadsBackByteExact) {
  // 3 x 40960 bytes of free memory give a limit of 3 pages.
  TRZTemporaryPageManager store(false, 3 * kFreeMemoryForPages);  // limit 3 pages
  ASSERT_EQ(store.MemoryLimit(), 3);
  ASSERT_EQ(store.CacheCapacity(), 1);
  for (uint8_t i = 0; i < 3; ++i) AddFilled(store, i);
  EXPECT_EQ(store.SpillFile(), nullptr);
  // Pages 0 to 2 fit the limit, so page 3 is the first to need the spill file.
  EXPECT_EQ(AddFilled(store, 0xA3), 3);
  ASSERT_NE(store.SpillFile(), nullptr);
  EXPECT_EQ(AddFilled(store, 0xA4), 4);
  store.ApplyChanges(0);

  // Page 3 lies at offset 3 x 4096 of the file.
  std::vector<uint8_t> bytes(kInProcessPageSize);
  store.SpillFile()->Seek(3 * 4096, plat::SeekOrigin::kBeginning);
  ASSERT_EQ(store.SpillFile()->Read(bytes.data(), kInProcessPageSize), kInProcessPageSize);
  EXPECT_EQ(bytes, std::vector<uint8_t>(kInProcessPageSize, 0xA3));
  // Page 4 ends at 5 x 4096 = 20480, the least the file can measure.
  EXPECT_GE(store.SpillFile()->GetSize(), 5 * 4096);

  // The cache holds one page, so most of these come back from the file.
  for (uint8_t i = 0; i < 3; ++i) EXPECT_TRUE(PageFilled(store, i, i));
  EXPECT_TRUE(PageFilled(store, 3, 0xA3));
  EXPECT_TRUE(PageFilled(store, 4, 0xA4));
}

TEST(TemporaryPageStore, MemoryOnlyNeverSpills) {
  // The same free memory would allow one page in a spilling store; here five pages must all stay
  // in memory.
  TRZTemporaryPageManager store(true, 1 * kFreeMemoryForPages);
  for (uint8_t i = 0; i < 5; ++i) AddFilled(store, i);
  store.ApplyChanges(0);
  EXPECT_EQ(store.SpillFile(), nullptr);
  EXPECT_TRUE(PageFilled(store, 4, 4));
}

TEST(TemporaryPageStore, RollbackKeepsSpilledChanges) {
  TRZTemporaryPageManager store(false, 0);  // every page spills
  int32_t n = AddFilled(store, 1);
  store.RollbackSession(0);
  EXPECT_TRUE(PageFilled(store, n, 1));
}

TEST(TemporaryPageStore, PagesNotAllocatedAreRefused) {
  TRZTemporaryPageManager store(false, 1 * kFreeMemoryForPages);
  // One code covers both a number that was never allocated and, below, one that was freed.
  EXPECT_EQ(NativeErrorOf([&] { store.GetPage(0, 0, kAnyPageType); }), 10396);
  int32_t n = AddFilled(store, 1);
  store.RemovePage(0, n);
  store.ApplyChanges(0);
  EXPECT_EQ(NativeErrorOf([&] { store.GetPage(0, n, kAnyPageType); }), 10396);
}

}  // namespace
}  // namespace rz
