#include "engine/storage/disk_table/disk_record_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/schema/record_layout.h"
#include "engine/storage/disk/database_header.h"
#include "engine/storage/disk/disk_test_support.h"
#include "engine/storage/disk_table/loaded_page.h"
#include "engine/storage/disk_table/record_page.h"
#include "engine/storage/memory_test_table.h"
#include "engine/storage/table_managers.h"

namespace rz {
namespace {

constexpr int32_t kSession = 0;

TEST(RecordPageLayout, SlotsAndBitmapFitTheDataArea) {
  struct Case {
    int32_t stored_size;
    int32_t records;
  };
  for (const Case& c : {Case{100, 40}, Case{4000, 1}, Case{4056, 0}, Case{1, 3604}}) {
    const int32_t n = RecordsPerPageFor(4056, c.stored_size);
    EXPECT_EQ(n, c.records) << c.stored_size;
    EXPECT_LE((n + 7) / 8 + n * c.stored_size, 4056) << c.stored_size;
  }
}

class DiskRecordManagerTest : public DiskTest {
 protected:
  void SetUp() override {
    DiskTest::SetUp();
    store_ = Create();
    testing::AddField(fields_.FieldDefs(), "ID", AdvancedFieldType::kInteger);
    testing::AddField(fields_.FieldDefs(), "NAME", AdvancedFieldType::kString, 20);
    fields_.CalcOffsets();
    records_ = NewManager(1);
  }
  void TearDown() override {
    records_.reset();
    store_->RollbackSession(kSession);
    store_->RollbackSession(kSystemSessionId);
    store_.reset();
    DiskTest::TearDown();
  }
  // A new file with an empty table 1 of the fields as they stand.
  void StartAfresh() {
    records_.reset();
    store_->RollbackSession(kSession);
    store_.reset();
    plat::FileDelete(name_);
    store_ = Create();
    records_ = NewManager(1);
  }
  std::unique_ptr<TRZDiskRecordManager> NewManager(int32_t table_id) {
    auto manager = std::make_unique<TRZDiskRecordManager>(
        *store_, fields_, table_id, fields_.FieldDefs().GetMemoryRecordSize(),
        fields_.FieldDefs().GetStoredRecordSize());
    manager->CreateStorage();
    store_->ApplyChanges(kSystemSessionId);
    return manager;
  }
  std::vector<uint8_t> Record(int32_t id) {
    std::vector<uint8_t> record(fields_.FieldDefs().GetMemoryRecordSize());
    SetBufferBit(true, 1, record.data());
    SetFieldDataInRecord(0, fields_.FieldDefs(), &id, record.data());
    return record;
  }
  int32_t IdOf(const uint8_t* record) {
    int32_t id = -1;
    GetFieldDataFromRecord(0, fields_.FieldDefs(), &id, record);
    return id;
  }
  int32_t IdOf(const std::vector<uint8_t>& record) { return IdOf(record.data()); }
  TRZRecordAddress Insert(TRZDiskRecordManager& manager, int32_t id) {
    TRZRecordAddress address;
    EXPECT_TRUE(manager.InsertRecord(kSession, Record(id).data(), address));
    return address;
  }
  // The answer to one request and the ID read.
  std::pair<uint8_t, int32_t> Get(uint8_t mode, TRZRecordAddress& address, bool bof = false,
                                  bool eof = false) {
    std::vector<uint8_t> record(fields_.FieldDefs().GetMemoryRecordSize());
    RecordRequest request;
    request.mode = mode;
    request.address = address;
    request.bof = bof;
    request.eof = eof;
    request.record_buffer = record.data();
    records_->GetRecord(kSession, request);
    address = request.address;
    return {request.result, IdOf(record)};
  }

  std::unique_ptr<TRZDiskPageManager> store_;
  TRZBaseFieldManager fields_;
  std::unique_ptr<TRZDiskRecordManager> records_;
};

TEST_F(DiskRecordManagerTest, APageLivesWhileItHoldsARecord) {
  const TRZRecordAddress address = Insert(*records_, 7);
  EXPECT_EQ(address.slot, 0);
  EXPECT_EQ(records_->RecordCount(), 1);
  TRZLoadedPage page(*store_);
  EXPECT_TRUE(records_->IsValidPage(page.Load(kSession, address.page_no)));
  EXPECT_TRUE(TestBufferBit(0, page->GetData()));
  page.Release();
  int32_t first = 0;
  ASSERT_TRUE(records_->Pages().FirstPage(kSession, first));
  EXPECT_EQ(first, address.page_no);

  TRZRecordAddress deleted = address;
  EXPECT_TRUE(records_->DeleteRecord(kSession, deleted));
  EXPECT_EQ(records_->RecordCount(), 0);
  EXPECT_FALSE(records_->Pages().FirstPage(kSession, first));
  // An empty slot: no change, no counter moves.
  const int32_t changes = records_->ChangeCounter();
  EXPECT_FALSE(records_->UpdateRecord(kSession, Record(8).data(), address));
  EXPECT_FALSE(records_->DeleteRecord(kSession, deleted));
  EXPECT_EQ(records_->ChangeCounter(), changes);
}

TEST_F(DiskRecordManagerTest, WalksAndNumbersRecordsAcrossPages) {
  const int32_t n = records_->RecordsPerPage();
  std::vector<TRZRecordAddress> addresses;
  for (int32_t id = 0; id < 2 * n + 5; ++id) addresses.push_back(Insert(*records_, id));
  ASSERT_NE(addresses.front().page_no, addresses.back().page_no);
  // Thin out the middle page, so that numbers skip the holes.
  for (int32_t id = n; id < 2 * n; id += 2)
    ASSERT_TRUE(records_->DeleteRecord(kSession, addresses[id]));
  std::vector<int32_t> expected;
  for (int32_t id = 0; id < 2 * n + 5; ++id) {
    if (id < n || id >= 2 * n || (id - n) % 2 == 1) expected.push_back(id);
  }
  TRZRecordAddress at;
  std::vector<int32_t> seen;
  for (auto r = Get(kRequestNext, at, true); r.first == kRecordDelivered;
       r = Get(kRequestNext, at)) {
    seen.push_back(r.second);
    EXPECT_EQ(records_->RecNoOfRecord(kSession, at), static_cast<int64_t>(seen.size()));
    EXPECT_EQ(records_->RecordAtRecNo(kSession, static_cast<int64_t>(seen.size())), at);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Get(kRequestNext, at).first, kNoRecordAfter);
  at = {};
  ASSERT_EQ(Get(kRequestPrior, at, false, true),
            std::make_pair(uint8_t{kRecordDelivered}, expected.back()));
  at = addresses.front();
  EXPECT_EQ(Get(kRequestPrior, at).first, kNoRecordBefore);
  EXPECT_EQ(NativeErrorOf([&] { records_->RecordAtRecNo(kSession, expected.size() + 1); }), 20113);
}

// A walk holds its page from record to record: deleting while visiting
// (here every record of the second page, which frees it) must not make it
// read a freed page or skip a record still there. A walk in place reads
// each record on its page, never in the buffer.
TEST_F(DiskRecordManagerTest, AWalkReadsWhatSingleReadsWouldAlsoWhenItsPageIsFreed) {
  const int32_t n = records_->RecordsPerPage();
  std::vector<uint8_t> record(fields_.FieldDefs().GetMemoryRecordSize());
  for (const bool in_place : {false, true}) {
    records_->RemoveAllRecords(kSession);
    std::vector<TRZRecordAddress> addresses;
    for (int32_t id = 0; id < 3 * n; ++id) addresses.push_back(Insert(*records_, id));
    ASSERT_NE(addresses[n].page_no, addresses[2 * n].page_no);
    for (const bool forward : {true, false}) {
      RecordRequest request{forward ? kRequestNext : kRequestPrior, -1, {}, record.data()};
      request.bof = forward;
      request.eof = !forward;
      request.in_place = in_place;
      std::vector<int32_t> seen;
      records_->WalkRecords(kSession, request, [&](const RecordRequest& read) {
        EXPECT_EQ(read.record == record.data(), !in_place);
        seen.push_back(IdOf(read.record));
        if (!forward && read.address == addresses[2 * n]) {
          // Delete the whole page before the one being read: the walk meets it next.
          for (int32_t id = n; id < 2 * n; ++id) {
            TRZRecordAddress doomed = addresses[id];
            EXPECT_TRUE(records_->DeleteRecord(kSession, doomed));
          }
        }
        return true;
      });
      EXPECT_EQ(request.result, forward ? kNoRecordAfter : kNoRecordBefore);
      std::vector<int32_t> expected;
      for (int32_t id = 0; id < 3 * n; ++id) expected.push_back(id);
      if (!forward) {
        std::reverse(expected.begin(), expected.end());
        expected.erase(expected.begin() + n, expected.begin() + 2 * n);
      }
      EXPECT_EQ(seen, expected) << in_place;
    }
  }
}

// A stale address that names another table's page must neither read nor
// overwrite that table's record.
TEST_F(DiskRecordManagerTest, PagesOfAnotherTableHoldNoRecordOfThisOne) {
  Insert(*records_, 1);
  auto other = NewManager(2);
  TRZRecordAddress foreign = Insert(*other, 99);
  TRZRecordAddress at = foreign;
  EXPECT_EQ(Get(kRequestCurrent, at).first, kNoSuchRecord);
  EXPECT_EQ(Get(kRequestNext, at).first, kNoSuchRecord);
  EXPECT_FALSE(records_->UpdateRecord(kSession, Record(1).data(), foreign));
  EXPECT_FALSE(records_->DeleteRecord(kSession, foreign));
  EXPECT_EQ(records_->RecordCount(), 1);
  std::vector<uint8_t> record(fields_.FieldDefs().GetMemoryRecordSize());
  RecordRequest request;
  request.address = foreign;
  request.record_buffer = record.data();
  other->GetRecord(kSession, request);
  EXPECT_EQ(request.result, kRecordDelivered);
  EXPECT_EQ(IdOf(record), 99);
  // While tables are copied every page counts.
  records_->SetPageCheckSkipped([] { return true; });
  EXPECT_EQ(Get(kRequestCurrent, at).first, kRecordDelivered);
}

TEST_F(DiskRecordManagerTest, AFailedInsertReportsFalseAndCountsNothing) {
  // The tree offers a page that is not the table's: the insert must fail
  // cleanly rather than write into it.
  auto other = NewManager(2);
  const TRZRecordAddress foreign = Insert(*other, 5);
  records_->Pages().AddRecord(kSession, foreign.page_no);
  TRZRecordAddress address;
  EXPECT_FALSE(records_->InsertRecord(kSession, Record(1).data(), address));
  EXPECT_EQ(records_->RecordCount(), 0);
  EXPECT_EQ(records_->ChangeCounter(), 0);
  EXPECT_EQ(other->RecordAtRecNo(kSession, 1), foreign);
}

// A walk stepping onto the next page of its table in the file reads the
// pages ahead in one go: the table's pages further on are cached before it
// reaches them, another table's pages between them are not, and a damaged
// page among them is reported when the walk reaches it, as when read alone.
TEST_F(DiskRecordManagerTest, AWalkReadsItsTablesPagesAheadAndNoOtherTables) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "a damaged page ahead" : "intact pages");
    records_.reset();
    store_->RollbackSession(kSession);
    store_.reset();
    plat::FileDelete(name_);
    store_ = Create({"secret", 1});
    records_ = NewManager(1);
    auto other = NewManager(2);
    const int32_t n = records_->RecordsPerPage();
    std::vector<int32_t> own_pages, other_pages;
    for (int32_t id = 0; id < 8 * n; ++id) {
      const int32_t page = Insert(*records_, id).page_no;
      if (own_pages.empty() || own_pages.back() != page) own_pages.push_back(page);
      if (id % (2 * n) == 2 * n - 1) other_pages.push_back(Insert(*other, -1).page_no);
    }
    ASSERT_EQ(own_pages.size(), 8u);
    store_->ApplyChanges(kSession);
    const int32_t bad_page = own_pages[5];
    if (damaged) {
      std::fstream file(name_, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(store_->GetPageOffset(bad_page) + kDiskPageHeaderSize + 100);
      file.put('\x5a');
    }
    // An empty cache, as a new connection meets the file.
    store_->Close();

    std::vector<uint8_t> record(fields_.FieldDefs().GetMemoryRecordSize());
    RecordRequest request{kRequestNext, -1, {}, record.data()};
    request.bof = true;
    int32_t next_id = 0;
    const auto walk = [&] {
      records_->WalkRecords(kSession, request, [&](const RecordRequest& read) {
        EXPECT_EQ(IdOf(record), next_id++);
        if (read.address.page_no == own_pages[1] && read.address.slot == 0) {
          for (int32_t page : own_pages) {
            if (page != bad_page || !damaged) {
              EXPECT_TRUE(store_->IsCached(page)) << page;
            }
          }
          for (int32_t page : other_pages) EXPECT_FALSE(store_->IsCached(page)) << page;
        }
        return true;
      });
    };
    if (damaged) {
      EXPECT_EQ(NativeErrorOf(walk), 30446);
      EXPECT_EQ(next_id, 5 * n);
    } else {
      walk();
      EXPECT_EQ(request.result, kNoRecordAfter);
      EXPECT_EQ(next_id, 8 * n);
    }
  }
}

// A walk over a table larger than the cache's share for pages on probation,
// or larger than a big scan's bound in a cache that could hold it, passes
// its pages through the ring: the pages another table's reads keep stay
// cached and the cache does not grow by the table. A second walk soon after
// finds the pages it met as having left the ring, and caches them.
TEST_F(DiskRecordManagerTest, ABigWalkPassesThroughTheRingAndAWalkAgainCachesItsPages) {
  struct Case {
    const char* what;
    int32_t pages;
    int32_t cache_pages;
  };
  constexpr int32_t kOverBound = TRZPageManager::kBigScanPages + 100;
  testing::AddField(fields_.FieldDefs(), "TEXT", AdvancedFieldType::kString, 1800);
  fields_.CalcOffsets();
  for (const Case& c : {Case{"a small cache's share", 700, 4 * 700 - 1},
                        Case{"over the bound in a big cache", kOverBound, 64 * kOverBound}}) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    auto kept = NewManager(2);
    ASSERT_EQ(records_->RecordsPerPage(), 2);
    for (int32_t id = 0; id < 2 * c.pages; ++id) Insert(*records_, id);
    std::vector<int32_t> kept_pages;
    for (int32_t id = 0; id < 8; ++id) kept_pages.push_back(Insert(*kept, id).page_no);
    store_->ApplyChanges(kSession);
    store_->SetCachePages(c.cache_pages);
    ASSERT_TRUE(store_->PassesThroughRing(c.pages));
    store_->Close();

    const auto walk = [&](TRZDiskRecordManager& manager) {
      std::vector<uint8_t> record(fields_.FieldDefs().GetMemoryRecordSize());
      RecordRequest request{kRequestNext, -1, {}, record.data()};
      request.bof = true;
      int32_t read = 0;
      manager.WalkRecords(kSession, request, [&](const RecordRequest&) { return ++read > 0; });
      return read;
    };
    EXPECT_EQ(walk(*kept), 8);
    EXPECT_EQ(walk(*records_), 2 * c.pages);
    for (int32_t page : kept_pages) EXPECT_TRUE(store_->IsCached(page)) << page;
    EXPECT_LT(store_->CachedPageCount(), c.pages / 2) << "the walk's pages left the cache";
    EXPECT_EQ(walk(*records_), 2 * c.pages);
    EXPECT_GT(store_->CachedPageCount(), c.pages * 9 / 10) << "walked again: cached";
  }
}

// One damaged page of a table, first, in the middle or last, never reads
// as fewer rows: a walk delivers the pages before it and then raises,
// naming the table, whether it reads ahead (forward over a cold cache) or
// not (backward, or forward over pages it has already). Damage the
// checksum cannot see (the page header, or any page of a file made before
// pages carried one) is found by the tests of the page itself.
TEST_F(DiskRecordManagerTest, ADamagedPageRaisesWhereverAWalkMeetsIt) {
  struct Damage {
    const char* what;
    int32_t offset;  // in the page
    std::vector<uint8_t> bytes;
    bool checksummed_file;
    int32_t code;
  };
  const int32_t n = records_->RecordsPerPage();
  const int32_t past_last = kDiskPageHeaderSize + n / 8;
  const std::vector<Damage> damages = {
      {"page type", kPageTypeOffset, {11, 0}, true, 20153},
      {"owner", kPageOwnerOffset, {1 ^ 4, 0, 0, 0}, true, 20153},
      {"freed version", kPageVersionOffset, {0xFF, 0xFF, 0xFF, 0x7F}, true, 20153},
      {"signature", kPageSignatureOffset, {'X'}, true, 20153},
      {"record count", kDiskPageHeaderSize, {0xFE}, false, 20140},
      {"slot past the last", past_last, {static_cast<uint8_t>(0xFF)}, false, 20140},
      {"record bytes", kDiskPageHeaderSize + 200, {0x5A, 0xA5}, true, 30446},
  };
  enum class Walk { kForwardReadingAhead, kForwardOverCachedPages, kBackward };
  for (const Damage& damage : damages) {
    for (const int32_t bad : {0, 3, 7}) {
      for (const Walk walk : {Walk::kForwardReadingAhead, Walk::kForwardOverCachedPages,
                              Walk::kBackward}) {
        SCOPED_TRACE(::testing::Message() << damage.what << ", bad page " << bad << ", walk "
                                          << static_cast<int>(walk));
        StartAfresh();
        records_->SetTableName([] { return std::string("v_rent"); });
        std::vector<int32_t> pages;
        for (int32_t id = 0; id < 8 * n; ++id) {
          const int32_t page = Insert(*records_, id).page_no;
          if (pages.empty() || pages.back() != page) pages.push_back(page);
        }
        ASSERT_EQ(pages.size(), 8u);
        store_->ApplyChanges(kSession);
        store_->Close();
        {
          std::fstream file(name_, std::ios::in | std::ios::out | std::ios::binary);
          file.seekp(store_->GetPageOffset(pages[bad]) + damage.offset);
          file.write(reinterpret_cast<const char*>(damage.bytes.data()),
                     static_cast<std::streamsize>(damage.bytes.size()));
          // A file of the pages before checksums: its mark is off.
          file.seekp(TRZDatabaseHeader::kPageChecksumsOffset);
          file.put(damage.checksummed_file ? 1 : 0);
        }
        store_->ReadHeader();
        if (n % 8 == 0 && damage.offset == past_last) continue;  // no spare bit
        if (walk == Walk::kForwardOverCachedPages) {
          for (int32_t page : pages) {
            if (page != pages[bad]) ValueOf(*store_, page);
          }
        }

        const bool forward = walk != Walk::kBackward;
        std::vector<uint8_t> record(fields_.FieldDefs().GetMemoryRecordSize());
        RecordRequest request{forward ? kRequestNext : kRequestPrior, -1, {}, record.data()};
        request.bof = forward;
        request.eof = !forward;
        int32_t delivered = 0;
        const ERZException error = CaughtERZ([&] {
          records_->WalkRecords(kSession, request, [&](const RecordRequest&) {
            EXPECT_EQ(IdOf(record), forward ? delivered : 8 * n - 1 - delivered);
            ++delivered;
            return true;
          });
        });
        EXPECT_EQ(error.NativeError(), damage.code) << error.what();
        EXPECT_NE(std::string(error.what()).find("v_rent"), std::string::npos) << error.what();
        EXPECT_EQ(delivered, (forward ? bad : 7 - bad) * n);
        // Nor does a record number on the page pretend it holds fewer.
        if (damage.code != 20140) {
          EXPECT_EQ(NativeErrorOf([&] { records_->RecordAtRecNo(kSession, bad * n + 1); }),
                    damage.code);
        }
      }
    }
  }
}

TEST_F(DiskRecordManagerTest, CountersAndRootRoundTripAndRefuseShortData) {
  Insert(*records_, 1);
  Insert(*records_, 2);
  std::vector<uint8_t> buffer(12);
  int32_t offset = 4;
  records_->SaveCounters(buffer, offset);
  EXPECT_EQ(offset, 12);
  auto reopened = std::make_unique<TRZDiskRecordManager>(*store_, fields_, 1,
                                                         fields_.FieldDefs().GetMemoryRecordSize(),
                                                         fields_.FieldDefs().GetStoredRecordSize());
  offset = 4;
  reopened->LoadCounters(buffer, offset);
  EXPECT_EQ(reopened->RecordCount(), 2);
  EXPECT_EQ(reopened->ChangeCounter(), 2);
  offset = 5;
  EXPECT_EQ(NativeErrorOf([&] { reopened->LoadCounters(buffer, offset); }), 20164);
  EXPECT_EQ(NativeErrorOf([&] { TRZDiskRecordManager(*store_, fields_, 1, 5000, 4056); }), 20174);
}

}  // namespace
}  // namespace rz
