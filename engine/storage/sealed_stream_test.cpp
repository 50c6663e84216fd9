#include "engine/storage/sealed_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/temporary_files_test_support.h"
#include "engine/storage/temporary_page_manager.h"
#include "engine/storage/temporary_record_manager.h"

namespace rz {
namespace {

using testing::OpenTemporaryFilesHold;

// Reads, writes past the end and size changes at random places read back
// as from a plain file: what was written, zeros in the gaps.
TEST(SealedStreamTest, ReadsBackAsAPlainFileWhereverItIsWritten) {
  TRZSealedStream sealed;
  std::vector<uint8_t> file;  // what a plain file would hold
  std::mt19937 random(7);
  for (int step = 0; step < 400; ++step) {
    const size_t at = random() % 9000;
    const size_t count = random() % 700;
    sealed.SetPosition(static_cast<int64_t>(at));
    switch (random() % 4) {
      case 0:
      case 1: {
        std::vector<uint8_t> bytes(count);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        ASSERT_EQ(sealed.Write(bytes.data(), static_cast<int32_t>(count)),
                  static_cast<int32_t>(count));
        if (file.size() < at + count) file.resize(at + count, 0);
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<ptrdiff_t>(at));
        break;
      }
      case 2: {
        std::vector<uint8_t> read(count);
        const size_t expected = at < file.size() ? std::min(count, file.size() - at) : 0;
        ASSERT_EQ(sealed.Read(read.data(), static_cast<int32_t>(count)),
                  static_cast<int32_t>(expected))
            << step;
        read.resize(expected);
        ASSERT_TRUE(std::equal(read.begin(), read.end(),
                               file.begin() + static_cast<ptrdiff_t>(std::min(at, file.size()))))
            << step;
        break;
      }
      default:
        sealed.SetSize(static_cast<int64_t>(at));
        file.resize(at, 0);
    }
    ASSERT_EQ(sealed.GetSize(), static_cast<int64_t>(file.size())) << step;
  }
}

// Rows the scratch stores move out of memory (a result's records, its
// pages, a large BLOB) never reach their files in clear; the plain file
// shows the look finds them.
TEST(SealedStreamTest, ScratchStoresHoldNoRowInClear) {
  const std::string row = "row value 51c0de of a scratch store";
  std::vector<uint8_t> page(kInProcessPageSize, 0);
  std::copy(row.begin(), row.end(), page.begin() + 100);
  {
    TRZFileStream plain(MakeTempFileName(), true, kCreate);
    plain.Write(row.data(), static_cast<int32_t>(row.size()));
    EXPECT_TRUE(OpenTemporaryFilesHold(row));
  }
  {
    TRZTemporaryPageManager pages(false, 0);  // no memory: every page spills
    TRZPage* added = pages.AddPage(0, 0);
    std::copy(page.begin(), page.begin() + added->GetDataSize(), added->GetData());
    pages.PutPage(added);
    pages.ApplyChanges(0);
    ASSERT_NE(pages.SpillFile(), nullptr);
    EXPECT_FALSE(OpenTemporaryFilesHold(row));
  }
  {
    const int32_t size = static_cast<int32_t>(row.size());
    TRZTemporaryRecordManager records(size, size, 1, false, 0);
    TRZRecordAddress address;
    for (int i = 0; i < 4; ++i) {
      records.InsertRecord(0, reinterpret_cast<const uint8_t*>(row.data()), address);
    }
    ASSERT_NE(records.SpillStream(), nullptr);
    EXPECT_FALSE(OpenTemporaryFilesHold(row));
  }
  {
    auto blob = NewSealedTemporaryStream(false);
    for (int i = 0; i < TRZTemporaryStream::kThreshold / static_cast<int>(row.size()) + 2; ++i) {
      blob->Write(row.data(), static_cast<int32_t>(row.size()));
    }
    ASSERT_FALSE(blob->InMemory());
    EXPECT_FALSE(OpenTemporaryFilesHold(row));
  }
}

}  // namespace
}  // namespace rz
