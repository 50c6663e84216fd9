/*
 * Checks the byte-range locks and share modes against a real temporary file. The fixture opens
 * that file twice, so that two descriptors of one process can compete for the same bytes, and the
 * tests add a third descriptor, a forked child or a reused descriptor number where the rule needs
 * one. Grants made in a test stay in force until it unlocks, forgets or closes, so later
 * expectations build on earlier ones. Where a child takes part, it reports through its exit status
 * or a ready signal.
 */
#include "platform/os/byte_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/os/child_process.h"
#include "platform/os/file.h"

namespace plat {
namespace {

class ByteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = CreateUniqueFile(TempPath(), "VIZ");
    first_ = FileOpen(name_, FileAccess::kReadWrite);
    second_ = FileOpen(name_, FileAccess::kReadWrite);
    ASSERT_GE(first_, 0);
    ASSERT_GE(second_, 0);
  }
  // Forgetting comes before closing, because the next test's opens will probably get the same
  // descriptor numbers for another file.
  void TearDown() override {
    for (int fd : {first_, second_}) {
      ForgetLocks(fd);
      FileClose(fd);
    }
    FileDelete(name_);
  }

  std::string name_;
  int first_ = -1;
  int second_ = -1;
};

TEST_F(ByteLockTest, LocksExcludeEveryHolderInsideTheProcess) {
  struct Case {
    const char* what;
    int64_t offset, count;
    bool through_same;
    ByteLockResult expected;
  };
  ASSERT_EQ(LockBytes(first_, 100, 4), ByteLockResult::kGranted);
  const Case cases[] = {
      {"same byte, same descriptor: not re-entrant", 100, 1, true, ByteLockResult::kHeld},
      {"same byte, other descriptor", 101, 1, false, ByteLockResult::kHeld},
      {"overlapping range", 98, 3, false, ByteLockResult::kHeld},
      {"next byte is free", 104, 1, false, ByteLockResult::kGranted},
      {"far beyond the end of the file", int64_t{1} << 40, 1, true, ByteLockResult::kGranted},
  };
  // The rows share one state: a range granted by one row stays held for the next. Bytes 100 to 103
  // are held on entry, so 98 with count 3 collides at byte 100 alone, while 104 is the first byte
  // past the range.
  for (const Case& c : cases) {
    EXPECT_EQ(LockBytes(c.through_same ? first_ : second_, c.offset, c.count), c.expected)
        << c.what;
  }
  EXPECT_FALSE(UnlockBytes(second_, 100, 4)) << "only the holder frees";
  EXPECT_TRUE(UnlockBytes(first_, 100, 4));
  EXPECT_FALSE(UnlockBytes(first_, 100, 4));
  EXPECT_EQ(LockBytes(second_, 100, 1), ByteLockResult::kGranted);
}

// A lock released while the process ends, after the lock table's first use:
// as the engine's connections still open at the program's end let go of
// their bytes from its own exit-time clean-up.
TEST_F(ByteLockTest, LocksCanBeReleasedWhileTheProcessEnds) {
  // The threadsafe style runs the test program again for the death test, so the lock table has not
  // been used yet when the static below is made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // statics made afresh
  // Statics are destroyed in reverse order of construction, so this one's destructor runs after
  // those of statics made later. The exit code tells the outcome: 2 when the lock was refused, 3
  // when the release at exit failed, 0 when both worked.
  EXPECT_EXIT(
      {
        struct ReleasedAtExit {
          int fd = -1;
          ~ReleasedAtExit() {
            if (!UnlockBytes(fd, 0, 1)) std::_Exit(3);
          }
        };
        static ReleasedAtExit held;  // made before the lock table
        held.fd = first_;
        if (LockBytes(first_, 0, 1) != ByteLockResult::kGranted) std::_Exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ByteLockTest, ProbingHasNoSideEffects) {
  ASSERT_EQ(LockBytes(first_, 10, 1), ByteLockResult::kGranted);
  EXPECT_TRUE(BytesLocked(first_, 10, 1)) << "own locks count as locked";
  // The probe covers bytes 5 to 14 and so meets byte 10; the next one starts at 11 and just misses
  // it.
  EXPECT_TRUE(BytesLocked(second_, 5, 10));
  EXPECT_FALSE(BytesLocked(second_, 11, 5));
  EXPECT_TRUE(BytesLocked(second_, 10, 1)) << "a probe never frees the holder's byte";
  EXPECT_EQ(LockBytes(second_, 10, 1), ByteLockResult::kHeld);
  EXPECT_TRUE(UnlockBytes(first_, 10, 1));
  EXPECT_FALSE(BytesLocked(second_, 10, 1));
}

TEST_F(ByteLockTest, ClosingAnotherDescriptorKeepsLocks) {
  ASSERT_EQ(LockBytes(first_, 7, 1), ByteLockResult::kGranted);
  int third = FileOpen(name_, FileAccess::kRead);
  ForgetLocks(third);
  FileClose(third);
  // The child opens the file itself: a descriptor inherited through fork shares the parent's open
  // file description, and the kernel would not set that against the parent's own lock.
  ChildProcess child([&](ChildProcess&) {
    int fd = FileOpen(name_, FileAccess::kReadWrite);
    return LockBytes(fd, 7, 1) == ByteLockResult::kHeld && BytesLocked(fd, 7, 1) ? 0 : 1;
  });
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(ByteLockTest, ADescriptorNumberReusedAfterForgetLocksIsTakenForItsNewFile) {
  // The first descriptor has been used, so its file is known; its number
  // then comes back for a read-only descriptor of another file.
  ASSERT_EQ(LockBytes(second_, 5, 1), ByteLockResult::kGranted);
  // This probe is what makes the lock code learn the file behind the first descriptor; without it
  // there would be nothing stale to forget.
  EXPECT_FALSE(BytesLocked(first_, 6, 1));
  const std::string other_name = CreateUniqueFile(TempPath(), "VIZ");
  int other = FileOpen(other_name, FileAccess::kRead);
  ASSERT_GE(other, 0);
  ForgetLocks(first_);
  FileClose(first_);
  // dup2 puts the other file under the old number. The copy keeps that file open after its source
  // is closed, and TearDown later closes it as the first descriptor.
  ASSERT_EQ(::dup2(other, first_), first_);
  FileClose(other);
  // Byte 5 is still held in the first file, so an answer based on the old file would be true here.
  EXPECT_FALSE(BytesLocked(first_, 5, 1)) << "the other file's byte is free";
  EXPECT_EQ(LockBytes(first_, 5, 1), ByteLockResult::kGranted)
      << "locked as a reader of the other file";
  EXPECT_TRUE(UnlockBytes(first_, 5, 1));
  EXPECT_EQ(LockBytes(second_, 6, 1), ByteLockResult::kGranted) << "the first file is untouched";
  FileDelete(other_name);
}

TEST_F(ByteLockTest, LocksOfOtherProcessesAndTheirDeath) {
  ChildProcess child([&](ChildProcess& self) {
    int fd = FileOpen(name_, FileAccess::kReadWrite);
    if (LockBytes(fd, 50, 2) != ByteLockResult::kGranted) return 1;
    // Signalled only after the grant, so the parent cannot probe too early. If the lock is
    // refused, the child exits and WaitReady returns false.
    self.SignalReady();
    ::pause();
    return 0;
  });
  ASSERT_TRUE(child.WaitReady());
  EXPECT_TRUE(BytesLocked(first_, 51, 1));
  EXPECT_EQ(LockBytes(first_, 51, 1), ByteLockResult::kHeld);
  EXPECT_TRUE(BytesLocked(first_, 50, 1)) << "probing leaves the other process's lock";
  child.Kill();
  // Waiting comes before the next probe: kill only sends the signal, while a reaped child has
  // already had its descriptors closed and its locks dropped.
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  EXPECT_FALSE(BytesLocked(first_, 50, 2));
  EXPECT_EQ(LockBytes(first_, 50, 2), ByteLockResult::kGranted);
}

// Each row gives the first open's writing and sharing, then the second's. A conflict can come from
// either side: the first may deny the writing that the second asks, or already do the writing that
// the second denies.
TEST_F(ByteLockTest, ShareModesOfOpens) {
  struct Case {
    const char* what;
    bool first_writes, first_share_read, first_share_write;
    bool second_writes, second_share_read, second_share_write;
    ByteLockResult expected;
  };
  const Case cases[] = {
      {"both share everything", true, true, true, true, true, true, ByteLockResult::kGranted},
      {"exclusive first", true, false, false, false, true, true, ByteLockResult::kHeld},
      {"deny-write first, reader second", true, true, false, false, true, true,
       ByteLockResult::kGranted},
      {"deny-write first, writer second", true, true, false, true, true, true,
       ByteLockResult::kHeld},
      {"writer first, deny-write second", true, true, true, true, true, false,
       ByteLockResult::kHeld},
      {"reader first, deny-write second", false, true, true, true, true, false,
       ByteLockResult::kGranted},
  };
  for (const Case& c : cases) {
    int a = FileOpen(name_, FileAccess::kReadWrite);
    int b = FileOpen(name_, FileAccess::kReadWrite);
    ASSERT_EQ(TakeShareMode(a, c.first_writes, c.first_share_read, c.first_share_write),
              ByteLockResult::kGranted)
        << c.what;
    EXPECT_EQ(TakeShareMode(b, c.second_writes, c.second_share_read, c.second_share_write),
              c.expected)
        << c.what;
    // Closing both ends their marks, so the next row starts with a file nobody has claimed.
    FileClose(a);
    FileClose(b);
  }
}

}  // namespace
}  // namespace plat
