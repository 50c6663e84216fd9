/*
 * Tests files kept in chains of database pages. A transacted file is written and read whole or as
 * a prefix within a session, and may be compressed; a direct file is read, written and locked at
 * byte positions. Tests create a store and a file, write known bytes, apply the session's changes
 * and read back, in places through a reopened store that finds the file by its start page. Chain
 * and SetNext inspect and damage the links between pages. Failures are compared by error code, and
 * the lock tests hold their locks in a child process to see them from outside.
 */
#include "engine/storage/disk/internal_file.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/base/test_helpers.h"
#include "engine/storage/disk/disk_test_support.h"
#include "engine/storage/page.h"
#include "platform/os/child_process.h"
#include "platform/os/memory_ceiling.h"

namespace rz {
namespace {

constexpr uint16_t kType = 6;
// 4056 bytes of data a page. The first page of a file gives 10 of them to the file's header, so it
// holds 4046 bytes of contents, and each later page 4056.
constexpr int32_t kDataSize = 4096 - 40;

using InternalFileTest = DiskTest;

// The values repeat every 251 bytes, which does not divide the 4056 bytes of a page (4056 = 16 *
// 251 + 40), so contents moved by a whole page do not compare equal.
std::vector<uint8_t> Pattern(int32_t size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  for (int32_t i = 0; i < size; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 % 251);
  return bytes;
}

// The page numbers of the chain from start, as the session sees them.
std::vector<int32_t> Chain(TRZPageManager& store, int32_t start, int32_t session = 0) {
  std::vector<int32_t> pages;
  // A negative link ends the chain. The cap of 100 pages ends the walk on a cyclic chain too.
  for (int32_t page = start; page >= 0 && pages.size() < 100;) {
    pages.push_back(page);
    TRZPage* p = store.GetPage(session, page, kAnyPageType);
    page = LoadValue<int32_t>(p->GetBuffer() + kPageNextOffset);
    store.PutPage(p);
  }
  return pages;
}

// Rewrites one link and applies it in session 0 at once, so a RollbackSession(0) afterwards does
// not take the damage back.
void SetNext(TRZPageManager& store, int32_t page, int32_t next) {
  TRZPage* p = store.GetPage(0, page, kAnyPageType);
  StoreValue(next, p->GetBuffer() + kPageNextOffset);
  p->SetDirty(true);
  store.PutPage(p);
  store.ApplyChanges(0);
}

TEST_F(InternalFileTest, TransactedContentsSurviveReopenAtEverySizeAndCompression) {
  struct Case {
    int32_t size;
    uint8_t algorithm;
    size_t pages;  // uncompressed only
  };
  // The sizes sit on the page limits: 4046 bytes just fill one page and 4047 need a second. 3 *
  // 4056 = 12168 bytes leave 8122 after the first page, 10 more than two pages hold, hence four
  // pages. An empty file still has its one page.
  for (Case c : {Case{0, 0, 1}, Case{kDataSize - 10, 0, 1}, Case{kDataSize - 9, 0, 2},
                 Case{3 * kDataSize, 0, 4}, Case{3 * kDataSize, 1, 0}, Case{5000, 2, 0}}) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, algorithm " << int{c.algorithm});
    int32_t start;
    auto data = Pattern(c.size);
    {
      auto store = Create();
      TRZInternalDBTransactedAccessFile file(*store, kType);
      file.CreateFile(0);
      start = file.StartPage();
      file.WriteFile(0, data.data(), 6, c.algorithm, c.size);
      store->ApplyChanges(0);
      // With a codec the page count depends on how well the data packs, so only plain files have
      // one to expect.
      if (c.algorithm == 0) {
        EXPECT_EQ(Chain(*store, start).size(), c.pages);
      }
    }
    auto store = Open();
    TRZInternalDBTransactedAccessFile file(*store, kType);
    file.Open(start);
    auto size = file.GetSize(0);
    EXPECT_EQ(size.algorithm, c.algorithm);
    EXPECT_EQ(size.uncompressed, c.size);
    std::vector<uint8_t> read(data.size());
    file.ReadFile(0, read.data(), c.size);
    EXPECT_EQ(read, data);
    if (c.size > 0) {
      // A read may ask for less than the file holds, and then gets its beginning, for compressed
      // files too.
      std::vector<uint8_t> prefix(3);
      file.ReadFile(0, prefix.data(), 3);
      EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), data.begin()));
    }
    // One byte more than the file holds is refused. The buffer has room for c.size bytes only, so
    // the error must come before that extra byte is stored.
    EXPECT_EQ(NativeErrorOf([&] { file.ReadFile(0, read.data(), c.size + 1); }), 30387);
  }
}

TEST_F(InternalFileTest, ShrinkGivesPagesBackAndGrowthAppends) {
  auto store = Create();
  TRZInternalDBTransactedAccessFile file(*store, kType);
  file.CreateFile(-2);
  auto big = Pattern(3 * kDataSize);
  file.WriteFile(-2, big.data(), 0, 0, 3 * kDataSize);
  // Chain looks through session 0, so session -2's changes are applied before each count.
  store->ApplyChanges(-2);
  auto before = Chain(*store, file.StartPage());
  ASSERT_EQ(before.size(), 4u);

  auto small = Pattern(20);
  file.WriteFile(-2, small.data(), 0, 0, 20);
  store->ApplyChanges(-2);
  EXPECT_EQ(Chain(*store, file.StartPage()).size(), 1u);
  // The dropped pages are free again: the next allocations reuse them.
  std::vector<int32_t> reused;
  for (int i = 0; i < 3; ++i) reused.push_back(AddFilled(*store, i));
  // Takes back the three pages session 0 just added, so that they do not stay in use when the file
  // grows again below.
  store->RollbackSession(0);
  // The order counts as well: the pages come back in the order they had in the chain, with the
  // start page left out because the file keeps it.
  EXPECT_EQ(reused, std::vector<int32_t>(before.begin() + 1, before.end()));

  file.WriteFile(-2, big.data(), 0, 0, 3 * kDataSize);
  store->ApplyChanges(-2);
  EXPECT_EQ(Chain(*store, file.StartPage()).size(), 4u);
  std::vector<uint8_t> read(big.size());
  file.ReadFile(-2, read.data(), 3 * kDataSize);
  EXPECT_EQ(read, big);
}

TEST_F(InternalFileTest, DamagedChainsRaiseInsteadOfHangingOrReadingShort) {
  auto store = Create();
  TRZInternalDBTransactedAccessFile file(*store, kType);
  file.CreateFile(0);
  auto data = Pattern(3 * kDataSize);
  file.WriteFile(0, data.data(), 0, 0, 3 * kDataSize);
  store->ApplyChanges(0);
  auto chain = Chain(*store, file.StartPage());
  std::vector<uint8_t> read(data.size());

  // Two pages remain, with 4046 + 4056 = 8102 of the 12168 bytes asked for.
  SetNext(*store, chain[1], -1);  // short chain
  EXPECT_EQ(NativeErrorOf([&] { file.ReadFile(0, read.data(), 3 * kDataSize); }), 30388);
  SetNext(*store, chain[1], 1000000);  // link out of the file
  EXPECT_EQ(NativeErrorOf([&] { file.ReadFile(0, read.data(), 3 * kDataSize); }), 30388);
  // The last page leads back to the first. The link from chain[1], broken above, has to be mended
  // too, or the walk would never get as far as the cycle.
  SetNext(*store, chain[3], chain[0]);  // a cycle
  SetNext(*store, chain[1], chain[2]);
  EXPECT_EQ(NativeErrorOf([&] { file.DeleteFile(0); }), 30388);
  // Drops whatever the failed delete had already changed in the session, so the header cases start
  // from the applied pages.
  store->RollbackSession(0);

  // Sizes no stored bytes can give: a stored size larger than the whole
  // file, a plain file restoring to another size, zlib restoring more than
  // deflate can, an unknown codec.
  struct Header {
    int32_t stored;
    int32_t uncompressed;
    uint8_t algorithm;
  };
  // Deflate shrinks data at most about 1032 to 1, so 100 stored bytes can give 103200 at the most,
  // and the third case claims one more.
  for (const Header& h : {Header{1 << 30, 1 << 30, 0}, Header{100, 1 << 30, 0},
                          Header{100, 103200 + 1, 1}, Header{100, 100, 9}}) {
    // The header's stored size is at byte 1 of the page data, the uncompressed size at byte 5 and
    // the codec at byte 9. The changes are not applied: GetSize sees them because it reads in the
    // same session 0.
    TRZPage* first = store->GetPage(0, chain[0], kType);
    StoreValue<int32_t>(h.stored, first->GetData() + 1);
    StoreValue<int32_t>(h.uncompressed, first->GetData() + 5);
    first->GetData()[9] = h.algorithm;
    first->SetDirty(true);
    store->PutPage(first);
    EXPECT_EQ(NativeErrorOf([&] { file.GetSize(0); }), 30388) << h.uncompressed;
  }
}

// A compressed file's uncompressed size has no bound in its stored bytes
// for every codec: a damaged one claiming up to 2^31 - 1 bytes must end in
// a clean error, without memory taken for what it claims.
TEST_F(InternalFileTest, HugeUncompressedSizesAllocateNothingTheyClaim) {
  const auto data = Pattern(5000);
  for (uint8_t algorithm : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
    // 5001 is just one byte more than was written, so it looks plausible by itself; the others go
    // up to the largest int32_t.
    for (int32_t claimed : {5001, 1 << 30, std::numeric_limits<int32_t>::max()}) {
      SCOPED_TRACE(testing::Message() << "algorithm " << int{algorithm} << ", " << claimed);
      auto store = Create();
      TRZInternalDBTransactedAccessFile file(*store, kType);
      file.CreateFile(0);
      file.WriteFile(0, data.data(), 1, algorithm, 5000);
      TRZPage* first = store->GetPage(0, file.StartPage(), kType);
      StoreValue<int32_t>(claimed, first->GetData() + 5);
      first->SetDirty(true);
      store->PutPage(first);
      // The read runs under the ceiling and hands its verdict back as a status: 0 only for one of
      // the two accepted error codes. A read that succeeds or fails in another way gives 1.
      const int status = plat::RunUnderMemoryCeiling(64, [&] {
        const int32_t code = NativeErrorOf([&] { file.ReadEntries(0, 1); });
        return code == 20189 || code == 30388 ? 0 : 1;
      });
      EXPECT_EQ(status, 0);
      store->RollbackSession(0);
    }
  }
}

TEST_F(InternalFileTest, ClosedFilesRefuseWithTheOperationsName) {
  auto store = Create();
  TRZInternalDBTransactedAccessFile transacted(*store, kType);
  uint8_t byte = 0;
  EXPECT_EQ(NativeErrorOf([&] { transacted.GetSize(0); }), 30389);
  EXPECT_EQ(NativeErrorOf([&] { transacted.ReadFile(0, &byte, 1); }), 30389);
  EXPECT_EQ(NativeErrorOf([&] { transacted.WriteFile(0, &byte, 0, 0, 1); }), 30389);
  transacted.CreateFile(0);
  // Creating is refused while the object has a file open, just as the calls above are refused
  // while it has none.
  EXPECT_EQ(NativeErrorOf([&] { transacted.CreateFile(0); }), 30383);

  TRZInternalDBDirectAccessFile direct(*store, 5);
  EXPECT_EQ(NativeErrorOf([&] { direct.GetSize(); }), 20156);
  EXPECT_EQ(NativeErrorOf([&] { direct.DirectWriteBuffer(&byte, 1, 0); }), 20156);
  EXPECT_EQ(NativeErrorOf([&] { direct.LockByte(0); }), 20156);
  EXPECT_EQ(NativeErrorOf([&] { direct.IsRegionLocked(0, 1); }), 20156);
  direct.CreateFile(60);
  EXPECT_EQ(NativeErrorOf([&] { direct.CreateFile(60); }), 20157);
}

TEST_F(InternalFileTest, DirectFileReadsWritesAndChecksItsBounds) {
  auto store = Create();
  int32_t one_page;
  int32_t three_pages;
  {
    TRZInternalDBDirectAccessFile file(*store, 7);
    one_page = file.CreateFile(60);
    // CreateFile raises 20157 on an open object, so the first file is closed before the second is
    // made.
    file.Close();
    // 8112 bytes are 10 more than the 4046 + 4056 of two pages, so a third page is needed.
    three_pages = file.CreateFile(2 * kDataSize);
    store->ApplyChanges(-2);
  }
  TRZInternalDBDirectAccessFile file(*store, 7);
  file.Open(one_page);
  EXPECT_EQ(file.LoadedSize(), kDataSize - 10) << "one page: its whole capacity";
  EXPECT_EQ(file.GetSize(), 60);
  auto bytes = Pattern(60);
  file.DirectWriteBuffer(bytes.data(), 60, 0);
  std::vector<uint8_t> read(60);
  file.DirectReadBuffer(read.data(), 60, 0);
  EXPECT_EQ(read, bytes);
  // Two bytes from position 59 would end at 61. The write is held to the file's size of 60,
  // although the page has room for 4046.
  EXPECT_EQ(NativeErrorOf([&] { file.DirectWriteBuffer(bytes.data(), 2, 59); }), 20158);
  EXPECT_EQ(NativeErrorOf([&] { file.DirectReadBuffer(read.data(), 1, kDataSize); }), 20159);

  // Unlike CreateFile, Open may be called while another file is open, and moves the object to the
  // new one.
  file.Open(three_pages);
  EXPECT_EQ(file.LoadedSize(), 2 * kDataSize);
  auto big = Pattern(2 * kDataSize - 100);
  // The 8012 bytes cover positions 50 to 8061, so the transfer begins inside one page and runs
  // across the limit at 4046.
  file.DirectWriteBuffer(big.data(), static_cast<int32_t>(big.size()), 50);
  std::vector<uint8_t> big_read(big.size());
  file.DirectReadBuffer(big_read.data(), static_cast<int32_t>(big.size()), 50);
  EXPECT_EQ(big_read, big);

  TRZInternalDBDirectAccessFile wrong_type(*store, 5);
  EXPECT_EQ(NativeErrorOf([&] { wrong_type.Open(one_page); }), 20155);
}

// Writes that start on the last byte of a page land where a write that
// runs across it puts that byte, and leave the file's header alone.
TEST_F(InternalFileTest, DirectWritesStartingOnAPagesLastByteKeepTheLayout) {
  auto store = Create();
  TRZInternalDBDirectAccessFile file(*store, 7);
  const int32_t start = file.CreateFile(3 * kDataSize - 10);
  store->ApplyChanges(-2);
  file.Open(start);
  const int32_t size = file.GetSize();
  auto whole = Pattern(size);
  file.DirectWriteBuffer(whole.data(), size, 0);
  // Positions 4046 and 8102. The same marks go into the expected bytes, so the full read below
  // shows both a misplaced mark and a neighbour overwritten by mistake.
  for (int32_t last : {kDataSize - 10, 2 * kDataSize - 10}) {
    const uint8_t marks[3] = {1, 2, 3};
    file.DirectWriteBuffer(marks, 3, last);
    std::copy(marks, marks + 3, whole.begin() + last);
  }
  EXPECT_EQ(file.GetSize(), size);
  std::vector<uint8_t> read(static_cast<size_t>(size));
  file.DirectReadBuffer(read.data(), size, 0);
  EXPECT_EQ(read, whole);
  // A read that starts at such a position must find the first mark there, as the read running
  // across it did.
  uint8_t one = 0;
  file.DirectReadBuffer(&one, 1, 2 * kDataSize - 10);
  EXPECT_EQ(one, 1);
}

TEST_F(InternalFileTest, DirectLockBytesAreSeenByAnotherProcess) {
  int32_t start;
  {
    auto store = Create();
    TRZInternalDBDirectAccessFile file(*store, 5);
    start = file.CreateFile(60);
    store->ApplyChanges(-2);
  }
  auto store = Open({.multi_user = true});
  TRZInternalDBDirectAccessFile file(*store, 5);
  file.Open(start);
  plat::ChildProcess child(
      [&](plat::ChildProcess& self) {
        // The child opens a store of its own, so its locks belong to it and not to the parent.
        auto own = Open({.multi_user = true});
        TRZInternalDBDirectAccessFile theirs(*own, 5);
        theirs.Open(start);
        // Ready is signalled only once both locks are held, so the parent's checks cannot run too
        // early.
        if (!theirs.LockByte(3) || !theirs.LockFile()) return 1;
        self.SignalReady();
        ::pause();
        return 0;
      },
      10);
  ASSERT_TRUE(child.WaitReady());
  EXPECT_TRUE(file.IsByteLocked(3));
  EXPECT_FALSE(file.IsByteLocked(2));
  // A region is a start and a length: 0 to 4 includes the held byte 3, 4 to 53 does not, and a
  // length of 0 covers no byte even when it starts on a held one.
  EXPECT_TRUE(file.IsRegionLocked(0, 5));
  EXPECT_FALSE(file.IsRegionLocked(4, 50));
  EXPECT_FALSE(file.IsRegionLocked(3, 0));
  EXPECT_FALSE(file.LockByte(3));
  EXPECT_FALSE(file.LockFile());
  EXPECT_TRUE(file.LockByte(4));
  child.Kill();
  // The child must be gone before the next try, since its locks last as long as it does.
  child.Wait();
  EXPECT_TRUE(file.LockFile()) << "a dead process holds nothing";
  EXPECT_TRUE(file.UnlockFile());
}

// A region lock is a few locks of runs of bytes, yet another process must
// find each byte held, and one byte held elsewhere must refuse it whole.
// Three pages put runs at the bytes a page's layout wraps (kDataSize - 10).
TEST_F(InternalFileTest, RegionLockHoldsEachByteAndTakesAllOrNothing) {
  constexpr int32_t kSize = 2 * kDataSize;
  int32_t start;
  {
    auto store = Create();
    TRZInternalDBDirectAccessFile file(*store, 5);
    start = file.CreateFile(kSize);
    store->ApplyChanges(-2);
  }
  auto store = Open({.multi_user = true});
  TRZInternalDBDirectAccessFile file(*store, 5);
  file.Open(start);
  // Set in the child processes, which keep them until they are killed.
  std::unique_ptr<TRZDiskPageManager> own;
  // Declared after own, so it is destroyed first: the file refers to the store.
  std::unique_ptr<TRZInternalDBDirectAccessFile> theirs;
  // Starts a child that opens the file and takes the lock that take asks for. The parent's own and
  // theirs stay empty, as the assignments happen in the child.
  auto holder = [&](auto take) {
    return HoldingChild([&, take] {
      own = Open({.multi_user = true});
      theirs = std::make_unique<TRZInternalDBDirectAccessFile>(*own, 5);
      theirs->Open(start);
      return take(*theirs);
    });
  };
  auto release = [](std::unique_ptr<plat::ChildProcess> child) {
    child->Kill();
    child->Wait();
  };

  auto whole = holder([](TRZInternalDBDirectAccessFile& f) { return f.LockRegion(0, kSize); });
  int32_t refused = 0;
  // Counts the refusals so that one check covers all 8112 positions.
  for (int32_t position = 0; position < kSize; ++position) refused += !file.LockByte(position);
  EXPECT_EQ(refused, kSize);
  EXPECT_TRUE(file.LockFile()) << "the region leaves the page headers free";
  EXPECT_TRUE(file.UnlockFile());
  release(std::move(whole));

  ASSERT_TRUE(file.LockRegion(0, kSize));
  EXPECT_FALSE(file.UnlockByte(7)) << "only the region's own unlock frees its bytes";
  // The answer is true for a lock held by this very object too, not just for one held elsewhere.
  EXPECT_TRUE(file.IsRegionLocked(kDataSize - 10, 1));
  EXPECT_TRUE(file.UnlockRegion(0, kSize));
  EXPECT_FALSE(file.IsRegionLocked(0, kSize));

  // The first and last byte of the region, and the bytes at and beside the places where one run
  // ends and the next begins: 4045, 4046, 4047 and 8102.
  for (int32_t held :
       {0, kDataSize - 11, kDataSize - 10, kDataSize - 9, 2 * kDataSize - 10, kSize - 1}) {
    SCOPED_TRACE(testing::Message() << "byte " << held << " held elsewhere");
    auto one = holder([held](TRZInternalDBDirectAccessFile& f) { return f.LockByte(held); });
    EXPECT_TRUE(file.IsRegionLocked(0, kSize));
    EXPECT_FALSE(file.LockRegion(0, kSize));
    release(std::move(one));
    ASSERT_TRUE(file.LockRegion(0, kSize)) << "the refused lock kept no run";
    EXPECT_TRUE(file.UnlockRegion(0, kSize));
  }
}

}  // namespace
}  // namespace rz
