#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/compression/crc32.h"
#include "engine/components/rz_table.h"
#include "engine/storage/btree/btree_page.h"
#include "engine/storage/disk/database_header.h"
#include "engine/storage/page.h"

namespace rz {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kFirstPage = 380;
constexpr int64_t kPageSize = 4096;

// A file with one table, LINES(ID, QTY), of 3 000 rows in some 30 pages.
class DamagedPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("rz_damaged_pages_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    fs::create_directories(folder_);
    file_ = (folder_ / "dat_rent.abs").string();
    database_.SetDatabaseName("ShopFile");
    database_.SetDatabaseFileName(file_);
    database_.SetSilentMode(true);
    database_.CreateDatabase();
    TRZTable table;
    table.SetDatabaseName("ShopFile");
    table.SetTableName("LINES");
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.FieldDefs().Add("QTY", plat::TFieldType::ftFloat);
    table.FieldDefs().Add("NOTE", plat::TFieldType::ftString, 20);
    table.IndexDefs().Add("PK_LINES", "ID", plat::ixPrimary);
    table.CreateTable();
    table.Open();
    database_.StartTransaction();
    for (int32_t id = 0; id < kRows; ++id) {
      table.Append();
      table.FieldByName("ID")->SetAsInteger(id);
      table.FieldByName("QTY")->SetAsFloat(1);
      table.Post();
    }
    database_.Commit(true);
    table.Close();
    database_.Close();
  }
  void TearDown() override {
    database_.Close();
    fs::remove_all(folder_);
  }

  std::vector<uint8_t> ReadFile() const {
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Flips the bits of mask in the bytes at offset.
  void FlipAt(int64_t offset, const std::vector<uint8_t>& mask) const {
    std::vector<uint8_t> bytes = ReadFile();
    std::vector<uint8_t> flipped(bytes.begin() + offset, bytes.begin() + offset + mask.size());
    for (size_t i = 0; i < mask.size(); ++i) flipped[i] ^= mask[i];
    WriteAt(offset, flipped);
  }
  void WriteAt(int64_t offset, const std::vector<uint8_t>& bytes) const {
    std::fstream file(file_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // The record pages of the file in page order: all LINES'.
  std::vector<int32_t> RecordPages() const {
    const std::vector<uint8_t> bytes = ReadFile();
    std::vector<int32_t> pages;
    for (int64_t at = kFirstPage; at + kPageSize <= static_cast<int64_t>(bytes.size());
         at += kPageSize) {
      if (bytes[at + kPageTypeOffset] == 10 && bytes[at + kPageTypeOffset + 1] == 0) {
        pages.push_back(static_cast<int32_t>((at - kFirstPage) / kPageSize));
      }
    }
    return pages;
  }
  static int64_t PageAt(int32_t page) { return kFirstPage + page * kPageSize; }  // The B-tree pages of the file from page `from` on: the table's list of
  // record pages and its key index.
  std::vector<int32_t> IndexPages(int32_t from) const {
    const std::vector<uint8_t> bytes = ReadFile();
    std::vector<int32_t> pages;
    for (int64_t at = PageAt(from); at + kPageSize <= static_cast<int64_t>(bytes.size());
         at += kPageSize) {
      if (bytes[at + kPageTypeOffset] == kIndexPageType && bytes[at + kPageTypeOffset + 1] == 0) {
        pages.push_back(static_cast<int32_t>((at - kFirstPage) / kPageSize));
      }
    }
    return pages;
  }
  int32_t PageCount() const {
    return static_cast<int32_t>((static_cast<int64_t>(fs::file_size(file_)) - kFirstPage) /
                                kPageSize);
  }
  // The IDs of a table of a repaired file; its rows' QTY are 1.
  static std::set<int32_t> RepairedIds(const std::string& repaired, const std::string& name) {
    TRZDatabase copy;
    copy.SetDatabaseName("Repaired");
    copy.SetDatabaseFileName(repaired);
    copy.SetSilentMode(true);
    TRZTable table;
    table.SetDatabaseName("Repaired");
    table.SetTableName(name);
    table.Open();
    std::set<int32_t> ids;
    for (table.First(); !table.Eof(); table.Next()) {
      EXPECT_EQ(table.FieldByName("QTY")->AsFloat(), 1);
      ids.insert(table.FieldByName("ID")->AsInteger());
    }
    return ids;
  }

  // Sets the page's checksum to what its data now holds, as a page written
  // so would carry it.
  void RestampChecksum(int32_t page) const {
    const std::vector<uint8_t> bytes = ReadFile();
    const uint8_t* data = bytes.data() + PageAt(page) + kDiskPageHeaderSize;
    const uint32_t checksum = CalcCRC32(0, data, kPageSize - kDiskPageHeaderSize);
    std::vector<uint8_t> stored(4);
    std::memcpy(stored.data(), &checksum, 4);
    WriteAt(PageAt(page) + kPageChecksumOffset, stored);
  }
  // The IDs of the table by the page that holds them.
  std::map<int32_t, std::set<int32_t>> IdsByPage() {
    std::map<int32_t, std::set<int32_t>> ids;
    TRZTable table;
    table.SetDatabaseName("ShopFile");
    table.SetTableName("LINES");
    table.Open();
    for (table.First(); !table.Eof(); table.Next()) {
      int32_t page = 0;
      std::memcpy(&page, table.GetBookmark().data(), 4);
      ids[page].insert(table.FieldByName("ID")->AsInteger());
    }
    table.Close();
    database_.Close();
    return ids;
  }
  // The rows the table shows and their sum of QTY; what the walk raised,
  // empty when nothing did. The database is closed again, so that the next
  // walk reads the file afresh.
  std::string Walk(bool forward, int32_t& rows, double& sum) {
    std::string error = WalkOpen(forward, rows, sum);
    database_.Close();
    return error;
  }
  std::string WalkOpen(bool forward, int32_t& rows, double& sum) {
    rows = 0;
    sum = 0;
    TRZTable table;
    table.SetDatabaseName("ShopFile");
    table.SetTableName("LINES");
    try {
      table.Open();
      for (forward ? table.First() : table.Last(); !(forward ? table.Eof() : table.Bof());
           forward ? table.Next() : table.Prior()) {
        ++rows;
        sum += table.FieldByName("QTY")->AsFloat();
      }
    } catch (const std::exception& error) {
      return error.what();
    }
    return {};
  }

  static constexpr int32_t kRows = 3000;
  static inline int count_ = 0;
  fs::path folder_;
  std::string file_;
  TRZDatabase database_;
};

// The table's rows are never shown fewer or changed: a damaged page at its
// start, in its middle or at its end raises, naming the table, in a walk
// either way (forward it reads ahead; backward it does not).
TEST_F(DamagedPagesTest, AWalkOverADamagedPageRaisesNamingTheTable) {
  const std::vector<int32_t> pages = RecordPages();
  ASSERT_GE(pages.size(), 10u);
  const std::vector<uint8_t> original = ReadFile();
  struct Damage {
    const char* what;
    int32_t offset;
    std::vector<uint8_t> mask;
    const char* code;
  };
  const std::vector<Damage> damages = {
      {"page type", kPageTypeOffset, {0x01, 0x01}, "20153"},
      {"owner bit", kPageOwnerOffset, {0x40}, "20153"},
      {"values", 40 + 1024, std::vector<uint8_t>(64, 0x3F), "30446"},
  };
  for (const Damage& damage : damages) {
    for (const size_t bad : {size_t{0}, pages.size() / 2, pages.size() - 1}) {
      for (const bool forward : {true, false}) {
        SCOPED_TRACE(::testing::Message() << damage.what << ", page " << bad << " of "
                                          << pages.size() << (forward ? ", forward" : ", back"));
        WriteAt(0, original);
        FlipAt(PageAt(pages[bad]) + damage.offset, damage.mask);
        int32_t rows = 0;
        double sum = 0;
        const std::string error = Walk(forward, rows, sum);
        EXPECT_NE(error.find("LINES"), std::string::npos) << error;
        EXPECT_NE(error.find(damage.code), std::string::npos) << error;
        EXPECT_LT(rows, kRows);
        EXPECT_EQ(sum, rows);
      }
    }
  }
  WriteAt(0, original);
  int32_t rows = 0;
  double sum = 0;
  EXPECT_EQ(Walk(true, rows, sum), "");
  EXPECT_EQ(rows, kRows);
}

// A repair steps over a record page it cannot read to the next one the
// table lists: what every other page holds is kept, with its values, and
// the log names the page and the records lost with it. A page whose header
// alone is wrong is read as the table's, as every copy reads its pages.
TEST_F(DamagedPagesTest, ARepairKeepsTheRecordsOfEveryPageItCanRead) {
  const std::vector<int32_t> pages = RecordPages();
  ASSERT_GE(pages.size(), 10u);
  const std::map<int32_t, std::set<int32_t>> ids = IdsByPage();
  const std::vector<uint8_t> original = ReadFile();
  struct Damage {
    const char* what;
    int32_t offset;
    std::vector<uint8_t> mask;
    bool restamp;
    bool lost;
  };
  const std::vector<Damage> damages = {
      {"page type", kPageTypeOffset, {0x01, 0x01}, false, false},
      {"owner bit", kPageOwnerOffset, {0x40}, false, false},
      {"record count", kDiskPageHeaderSize, {0x01}, true, true},
      {"checksum", 40 + 1024, std::vector<uint8_t>(64, 0x3F), false, true},
  };
  const std::string repaired = (folder_ / "repaired.abs").string();
  for (const Damage& damage : damages) {
    for (const size_t bad : {size_t{0}, pages.size() / 2}) {
      const int32_t page = pages[bad];
      SCOPED_TRACE(::testing::Message() << damage.what << ", page " << bad << " of "
                                        << pages.size() << " (" << page << ")");
      WriteAt(0, original);
      FlipAt(PageAt(page) + damage.offset, damage.mask);
      if (damage.restamp) RestampChecksum(page);
      fs::remove(repaired);
      std::string log;
      const bool clean = database_.RepairDatabaseTo(repaired, log);
      EXPECT_EQ(clean, !damage.lost) << log;
      const size_t on_page = ids.at(page).size();
      const std::string lost_line = "Table 'LINES': page " + std::to_string(page) +
                                    " could not be read";
      const std::string lost_count =
          "the " + std::to_string(on_page) + " records on it are lost.";
      if (damage.lost) {
        EXPECT_NE(log.find(lost_line), std::string::npos) << log;
        EXPECT_NE(log.find(lost_count), std::string::npos) << log;
      } else {
        EXPECT_EQ(log, "");
      }

      const std::set<int32_t> kept = RepairedIds(repaired, "LINES");
      std::set<int32_t> expected;
      for (const auto& [on, page_ids] : ids) {
        if (on != page || !damage.lost) expected.insert(page_ids.begin(), page_ids.end());
      }
      EXPECT_EQ(kept, expected);
    }
  }
}

// The list of a table's record pages is only a way to its records: a page
// of the list that cannot be read (its only page, a leaf or the root of a
// longer one, or a page of the key index) costs no record, since every
// record page's header names its table. The log says how they were found.
TEST_F(DamagedPagesTest, ARepairFindsTheRecordsOfATableWhosePageListIsDamaged) {
  const std::string repaired = (folder_ / "repaired.abs").string();
  // Each of the pages damaged in turn; every table keeps all its rows.
  auto repair_each = [&](const std::vector<int32_t>& pages,
                         const std::map<std::string, int32_t>& rows, const std::string& said) {
    const std::vector<uint8_t> original = ReadFile();
    for (const int32_t page : pages) {
      SCOPED_TRACE(::testing::Message() << "B-tree page " << page);
      WriteAt(0, original);
      FlipAt(PageAt(page) + kDiskPageHeaderSize + 100, std::vector<uint8_t>(64, 0x3F));
      fs::remove(repaired);
      std::string log;
      database_.RepairDatabaseTo(repaired, log);
      EXPECT_EQ(log.find("lost"), std::string::npos) << log;
      EXPECT_EQ(log.find("missing"), std::string::npos) << log;
      ASSERT_TRUE(fs::exists(repaired)) << log;
      EXPECT_NE(log.find(said), std::string::npos) << log;
      for (const auto& [name, count] : rows) {
        std::set<int32_t> ids;
        for (int32_t id = 0; id < count; ++id) ids.insert(id);
        EXPECT_EQ(RepairedIds(repaired, name), ids) << name << "\n" << log;
      }
    }
    WriteAt(0, original);
  };
  // LINES: its list's only page, and the pages of its key index.
  repair_each(IndexPages(0), {{"LINES", kRows}}, "");

  // WIDE: a list of a root and its leaves.
  const int32_t wide_from = PageCount();
  constexpr int32_t kWideRows = 4000;
  {
    TRZTable wide;
    wide.SetDatabaseName("ShopFile");
    wide.SetTableName("WIDE");
    wide.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    wide.FieldDefs().Add("QTY", plat::TFieldType::ftFloat);
    wide.FieldDefs().Add("NOTE", plat::TFieldType::ftString, 1000);
    wide.CreateTable();
    wide.Open();
    database_.StartTransaction();
    for (int32_t id = 0; id < kWideRows; ++id) {
      wide.Append();
      wide.FieldByName("ID")->SetAsInteger(id);
      wide.FieldByName("QTY")->SetAsFloat(1);
      wide.Post();
    }
    database_.Commit(true);
    wide.Close();
    database_.Close();
  }
  const std::vector<int32_t> wide_pages = IndexPages(wide_from);
  ASSERT_GE(wide_pages.size(), 3u);
  repair_each(wide_pages, {{"LINES", kRows}, {"WIDE", kWideRows}},
              "Table 'WIDE': its list of record pages could not be read");
}

// A file whose pages carry no checksums (made before they did) opens,
// reads and takes writes; compaction makes it a file whose pages do.
TEST_F(DamagedPagesTest, CompactionGivesAnOlderFilePageChecksums) {
  WriteAt(TRZDatabaseHeader::kPageChecksumsOffset, {0});
  const auto size = static_cast<int64_t>(fs::file_size(file_));
  for (int64_t at = kFirstPage; at + kPageSize <= size; at += kPageSize) {
    WriteAt(at + kPageChecksumOffset, {0, 0, 0, 0});
  }
  {
    TRZTable table;
    table.SetDatabaseName("ShopFile");
    table.SetTableName("LINES");
    table.Open();
    table.First();
    table.Edit();
    table.FieldByName("QTY")->SetAsFloat(2);
    table.Post();
    table.Close();
    database_.Close();
  }
  const auto mark = [this] { return ReadFile()[TRZDatabaseHeader::kPageChecksumsOffset]; };
  EXPECT_EQ(mark(), 0);
  int32_t rows = 0;
  double sum = 0;
  EXPECT_EQ(Walk(true, rows, sum), "");
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(sum, kRows + 1);

  ASSERT_TRUE(database_.CompactDatabase());
  database_.Close();
  EXPECT_EQ(mark(), 1);
  EXPECT_EQ(Walk(false, rows, sum), "");
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(sum, kRows + 1);
  const std::vector<int32_t> pages = RecordPages();
  ASSERT_FALSE(pages.empty());
  FlipAt(PageAt(pages[pages.size() / 2]) + 40 + 7, {0x01});
  EXPECT_NE(Walk(true, rows, sum).find("30446"), std::string::npos);
}

}  // namespace
}  // namespace rz
