/*
 * Checks the recursive lock, the file calls and the memory query against the real system. The file
 * tests work on fresh files in the temporary folder, and some delete the name at once while going
 * on through the open descriptor.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/os/critical_section.h"
#include "platform/os/file.h"
#include "platform/os/system_info.h"

namespace plat {
namespace {

TEST(CriticalSectionTest, HolderMayEnterAgainOthersWait) {
  CriticalSection cs;
  std::lock_guard outer(cs);
  std::lock_guard inner(cs);
  bool other_got_it = true;
  // Another thread has to try, since the holder would be let in again. Joining first makes its
  // answer ready to read.
  std::thread([&] { other_got_it = cs.try_lock(); }).join();
  EXPECT_FALSE(other_got_it);
}

TEST(TempFileTest, NamesAreUniqueAndFilesExist) {
  std::string a = CreateUniqueFile(TempPath(), "VIZ");
  std::string b = CreateUniqueFile(TempPath(), "VIZ");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(FileExists(a));
  EXPECT_TRUE(FileDelete(a));
  EXPECT_TRUE(FileDelete(b));
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(CreateUniqueFile("/no/such/folder/", "VIZ"), "");
}

TEST(FileTest, PositionsBeyondFourGigabytes) {
  std::string name = CreateUniqueFile(TempPath(), "VIZ");
  int handle = FileOpen(name, FileAccess::kReadWrite);
  ASSERT_GE(handle, 0);
  // The file lives on until its descriptor closes, so nothing is left behind even if a check
  // fails.
  FileDelete(name);
  // Cut to 32 bits this position would be 5, so a narrowing anywhere on the way shows up in the
  // results below.
  const int64_t far = (int64_t{1} << 32) + 5;  // sparse: costs no disk
  EXPECT_EQ(FileSeek(handle, far, SeekOrigin::kBeginning), far);
  EXPECT_EQ(FileWrite(handle, "x", 1), 1);
  EXPECT_EQ(FileSeek(handle, 0, SeekOrigin::kEnd), far + 1);
  EXPECT_EQ(FileSeek(handle, -1, SeekOrigin::kBeginning), -1);
  FileClose(handle);
}

TEST(FileTest, QuestionsByName) {
  std::string name = CreateUniqueFile(TempPath(), "VIZ");
  int handle = FileOpen(name, FileAccess::kReadWrite);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(FileWrite(handle, "abc", 3), 3);
  FileClose(handle);
  EXPECT_TRUE(RegularFileExists(name));
  EXPECT_TRUE(FileWritable(name));
  EXPECT_EQ(FileSizeOf(name), 3);
  // A folder exists but is not a regular file.
  EXPECT_FALSE(RegularFileExists(TempPath()));
  FileDelete(name);
  EXPECT_FALSE(RegularFileExists(name));
  EXPECT_FALSE(FileWritable(name));
  EXPECT_EQ(FileSizeOf(name), -1);
}

// Consecutive bytes into several buffers: whole ones, a last one short at
// the end of the file, none past it.
TEST(FileTest, ReadAtIntoFillsTheBuffersInTurn) {
  std::string name = CreateUniqueFile(TempPath(), "VIZ");
  int handle = FileOpen(name, FileAccess::kReadWrite);
  ASSERT_GE(handle, 0);
  FileDelete(name);
  ASSERT_EQ(FileWrite(handle, "abcdefghij", 10), 10);
  std::array<std::array<uint8_t, 4>, 3> parts{};
  const std::array<uint8_t*, 3> buffers{parts[0].data(), parts[1].data(), parts[2].data()};
  // Twelve bytes are asked for, but only nine follow offset 1: "bcde", "fghi" and a lone "j".
  EXPECT_EQ(FileReadAtInto(handle, buffers, 4, 1), 9);
  // The nested arrays lie back to back, so the three buffers can be read as one run.
  const std::string read(reinterpret_cast<const char*>(parts.data()), 9);
  EXPECT_EQ(read, "bcdefghij");
  EXPECT_EQ(FileReadAtInto(handle, buffers, 4, 10), 0);
  EXPECT_EQ(FileReadAtInto(handle, buffers, 4, -1), -1);
  FileClose(handle);
}

// The amount varies by machine and moment, so only its sign can be checked.
TEST(SystemInfoTest, ReportsSomeMemory) { EXPECT_GT(AvailablePhysicalMemory(), 0); }

}  // namespace
}  // namespace plat
