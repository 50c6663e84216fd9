/*
 * Drives a B-tree index through a real table in a test database and checks both its answers and
 * the bytes of its pages. A fixture creates the table first and adds the index in a separate step.
 * Records then go in and out through the table's cursor, and the tree is read back by scans, key
 * paths or pages loaded straight from the index's store. The cases cover splits and merges, record
 * numbers, damaged pages, key order, keys cut to a prefix, duplicate marking and range estimates.
 * Failures are compared by native error number.
 */
#include "engine/storage/btree/record_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/base/test_helpers.h"
#include "engine/storage/memory_test_table.h"
#include "engine/storage/table_managers.h"

namespace rz {
namespace {

using testing::TestCursor;
using testing::TestDatabase;
using Code = TRZScanConditionCode;

// A table of a text column K and an integer column N with one index.
class IndexFixture : public ::testing::Test {
 protected:
  // Creates the table and fills in def_, but adds no index, so a test can expect AddIndex() itself
  // to fail or can work with keys alone. max_length goes to each index column and limits how much
  // of a text enters the key: 5 on a 40-character column keeps a prefix, 1000 on a 492-character
  // one keeps it whole.
  void Build(int32_t text_size, const std::vector<std::string>& columns,
             const std::vector<std::string>& directions, const std::vector<std::string>& cases,
             int32_t max_length) {
    TRZFieldDefs fields;
    testing::AddField(fields, "K", AdvancedFieldType::kChar, text_size);
    testing::AddField(fields, "N", AdvancedFieldType::kInteger);
    cursor_.SetTableName("T");
    table_ = &db_.GetTableData(cursor_);
    table_->CreateTable(cursor_, fields, TRZIndexDefs(), TRZConstraintDefs());
    def_.SetName("IX");
    def_.SetColumns(columns, directions, cases);
    for (int32_t c = 0; c < def_.GetColumnCount(); ++c) def_.GetColumn(c).max_length = max_length;
  }
  void AddIndex() { table_->AddIndex(def_, cursor_); }

  // Looks the index up by object ID on each call instead of keeping a reference, so it can still
  // be used after a test has closed the index.
  TRZBTreeRecordIndex& Index() {
    const int32_t id = table_->IndexManager().IndexDefs().GetIndexDef(0).ObjectId();
    return static_cast<TRZBTreeRecordIndex&>(table_->IndexManager().GetIndex(id));
  }

  // A null pointer for either argument stores NULL in that column; an empty text is a value of its
  // own.
  std::vector<uint8_t> Record(const char* text, const int32_t* number) {
    std::vector<uint8_t> record = testing::NewRecord(*table_);
    std::string value = text == nullptr ? "" : text;
    testing::SetText(*table_, record, 0, text == nullptr ? nullptr : &value);
    testing::SetInt(*table_, record, 1, number);
    return record;
  }

  // The record buffer lives only for this call, so each operation through cursor_ has to set its
  // own buffer first. The returned address is what Delete() and the record number tests need
  // later.
  TRZRecordAddress Insert(const char* text, int32_t number = 0) {
    std::vector<uint8_t> record = Record(text, &number);
    cursor_.SetRecordBuffer(record.data());
    EXPECT_TRUE(table_->InsertRecord(cursor_));
    return cursor_.CurrentAddress();
  }

  // The record is found by its address alone; the buffer passed in is a new record that carries
  // none of the old values.
  void Delete(const TRZRecordAddress& address) {
    std::vector<uint8_t> record = testing::NewRecord(*table_);
    cursor_.SetRecordBuffer(record.data());
    cursor_.SetCurrentAddress(address);
    EXPECT_TRUE(table_->DeleteRecord(cursor_));
  }

  // Walks the whole index and returns column N of the records in index order, from the last entry
  // backwards when forward is false. N serves as the identity of a record, so tests give each
  // insert its own number. Only the first call has from_start set; after it, state carries the
  // position.
  std::vector<int32_t> Numbers(bool forward = true) {
    std::vector<int32_t> numbers;
    TRZIndexScanState state;
    TRZRecordAddress address;
    for (bool from_start = true;
         Index().ScanNext(0, from_start, &state, address, nullptr, nullptr, nullptr, forward);
         from_start = false) {
      std::vector<uint8_t> record = testing::NewRecord(*table_);
      RecordRequest request;
      request.address = address;
      request.record_buffer = record.data();
      table_->RecordManager()->GetRecord(0, request);
      int32_t n = 0;
      GetFieldDataFromRecord(1, table_->FieldManager().FieldDefs(), &n, record.data());
      numbers.push_back(n);
    }
    return numbers;
  }

  // The page, loaded for session 0.
  std::unique_ptr<TRZBTreePage> Page(int32_t page_no) {
    auto page = std::make_unique<TRZBTreePage>(Index().Store(), Index().KeyRef());
    page->Load(0, page_no);
    return page;
  }
  int32_t Root() { return Index().IndexDef().RootPage(); }

  TestDatabase db_;
  TestCursor cursor_;
  TRZTableData* table_ = nullptr;
  TRZIndexDef def_;
};

// Keys of 494 bytes: a leaf holds eight entries of 500 bytes.
class WideKeyTree : public IndexFixture {
 protected:
  // The maximum length of 1000 exceeds the column, so the whole text is in the key. Nine records,
  // "a" to "i" numbered 0 to 8, are one more than a leaf holds, so each test starts with a tree
  // that has split once.
  void SetUp() override {
    Build(492, {"K"}, {"ASC"}, {"CASE"}, 1000);
    AddIndex();
    for (int32_t i = 0; i < 9; ++i)
      addresses_.push_back(Insert(std::string(1, 'a' + i).c_str(), i));
  }
  std::vector<TRZRecordAddress> addresses_;
};

// The split leaves "a" to "d" on the left and "e" to "i" on the right. The siblings must link to
// each other in both directions, as scans and integrity checks rely on that.
TEST_F(WideKeyTree, NineEntriesSplitFourAndFiveUnderANewRoot) {
  auto root = Page(Root());
  ASSERT_FALSE(root->IsLeaf());
  ASSERT_EQ(root->Count(), 2);
  auto left = Page(root->ChildAt(0)), right = Page(root->ChildAt(1));
  EXPECT_EQ(left->Count(), 4);
  EXPECT_EQ(right->Count(), 5);
  EXPECT_EQ(left->NextPage(), right->GetPageNumber());
  EXPECT_EQ(right->PrevPage(), left->GetPageNumber());
  // A separator is a copy of the first key of the child it leads to. The leftmost entry has no
  // lower limit to state, and its key is all zeros.
  EXPECT_EQ(std::memcmp(root->KeyAt(1), right->KeyAt(0), root->KeySize()), 0);
  const std::vector<uint8_t> zeros(root->KeySize(), 0);
  EXPECT_EQ(std::memcmp(root->KeyAt(0), zeros.data(), zeros.size()), 0);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_NO_THROW(Index().CheckIntegrity(0));
}

// After "a" is gone the leaves hold 3 + 5 = 8 entries, exactly what one leaf can take. A root with
// a single child left has no purpose, so the merged leaf is the root.
TEST_F(WideKeyTree, AnUnderfullLeafMergesAndTheRootCollapses) {
  Delete(addresses_[0]);  // the left leaf keeps 3 and fits into its right neighbour
  auto root = Page(Root());
  EXPECT_TRUE(root->IsLeaf());
  EXPECT_TRUE(root->IsRoot());
  EXPECT_EQ(root->Count(), 8);
  // Lets go of the loaded root before the deletes below change the tree.
  root.reset();
  EXPECT_EQ(Numbers(false), (std::vector<int32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  for (size_t i = 1; i < addresses_.size(); ++i) Delete(addresses_[i]);
  TRZKeyPath path;
  EXPECT_FALSE(Index().GoFirst(0, path));
  EXPECT_FALSE(Index().GoLast(0, path));
}

// Record numbers count from 1 in index order: "f" is the sixth key, so addresses_[5] has number 6,
// and 9 is the last valid number.
TEST_F(WideKeyTree, RecordNumbersAndTheirLimits) {
  std::vector<uint8_t> record = Record("f", nullptr);
  EXPECT_EQ(Index().GetRecNoOfRecord(0, addresses_[5], record.data()), 6);
  EXPECT_EQ(Index().GetRecordByRecNo(0, 9), addresses_[8]);
  EXPECT_EQ(NativeErrorOf([&] { Index().GetRecordByRecNo(0, 10); }), 20075);
  // A request whose mode was never set is refused with an error, not treated as a search without a
  // result.
  RecordRequest request;
  EXPECT_EQ(NativeErrorOf([&] { Index().LocateRecord(0, request, -1, nullptr); }), 20053);
  // An empty tree has its own error for a lookup by number, 20074 instead of 20075. Asking for the
  // number of a record gives -1, and moving to the next record from the start reports its outcome
  // in request.result without raising.
  for (const TRZRecordAddress& address : addresses_) Delete(address);
  EXPECT_EQ(NativeErrorOf([&] { Index().GetRecordByRecNo(0, 1); }), 20074);
  EXPECT_EQ(Index().GetRecNoOfRecord(0, addresses_[5], record.data()), -1);
  request.mode = kRequestNext;
  request.bof = true;
  request.record_buffer = record.data();
  Index().LocateRecord(0, request, -1, nullptr);
  EXPECT_EQ(request.result, kNoSuchRecord);
}

// Damaged trees: each walk stops with an engine error instead of looping or
// reading past a page.
TEST_F(WideKeyTree, DamagedLinksAreReportedNotFollowedForever) {
  const int32_t root_no = Root();
  const int32_t right_no = Page(root_no)->ChildAt(1);
  const int32_t left_no = Page(root_no)->ChildAt(0);
  // The page object ends with the call, so the walks that follow load the page anew and meet the
  // change. Each damage but the last is undone before the next, so that an error can come from one
  // cause only.
  auto damage = [&](int32_t page_no, const std::function<void(TRZBTreePage&)>& change) {
    auto page = Page(page_no);
    change(*page);
    page->SetDirty(true);
  };
  std::vector<uint8_t> h = Record("h", nullptr);

  // The right child's previous link names itself.
  damage(right_no, [&](TRZBTreePage& page) { page.SetPrevPage(right_no); });
  EXPECT_EQ(NativeErrorOf([&] { Index().CheckIntegrity(0); }), 20033);
  // "h" lies in the right leaf, so counting the entries before it leads over the broken previous
  // link.
  EXPECT_EQ(NativeErrorOf([&] { Index().GetRecNoOfRecord(0, addresses_[7], h.data()); }), 20032);
  damage(right_no, [&](TRZBTreePage& page) { page.SetPrevPage(left_no); });

  // The last separator lies above the first key of its child.
  damage(root_no, [&](TRZBTreePage& page) { page.KeyAt(1)[1] = 'z'; });
  EXPECT_EQ(NativeErrorOf([&] { Index().CheckIntegrity(0); }), 20031);
  damage(root_no, [&](TRZBTreePage& page) { page.KeyAt(1)[1] = 'e'; });
  EXPECT_NO_THROW(Index().CheckIntegrity(0));

  // The root names itself as its right child: a cycle of pages.
  damage(root_no,
         [&](TRZBTreePage& page) { StoreLE32(page.RefAt(1), static_cast<uint32_t>(root_no)); });
  TRZKeyPath path;
  EXPECT_EQ(NativeErrorOf([&] { Index().CheckIntegrity(0); }), 20034);  // left's next link
  // Each of these goes down through the last child: "h" and "z" sort after the separator "e",
  // GoLast() takes the last entry, and dropping the storage visits the children. They come back to
  // the root and must give up with 20032.
  EXPECT_EQ(NativeErrorOf([&] { Index().FindRecordKeyPath(0, addresses_[7], path, h.data()); }),
            20032);
  EXPECT_EQ(NativeErrorOf([&] { Index().GoLast(0, path); }), 20032);
  EXPECT_EQ(NativeErrorOf([&] { Insert("z"); }), 20032);
  EXPECT_EQ(NativeErrorOf([&] { Index().DropIndexStorage(0); }), 20032);
}

// A page whose header claims entries past its data area, or keys of
// another size than the tree's, is refused when loaded: no entry is read.
TEST_F(WideKeyTree, PageHeadersThatLeaveTheDataAreaAreRefused) {
  const int32_t left_no = Page(Root())->ChildAt(0);
  const std::vector<std::function<void(TRZBTreePage&)>> damages = {
      [](TRZBTreePage& page) { page.SetCount(1000); },
      [](TRZBTreePage& page) { page.SetKeySize(static_cast<uint16_t>(page.KeySize() - 1)); },
      [](TRZBTreePage& page) { page.GetData()[17] = 0xEA; },  // extra header bytes
  };
  // The header is saved first and put back after each damage, so the damages are tested one at a
  // time on an otherwise whole tree.
  for (size_t i = 0; i < damages.size(); ++i) {
    SCOPED_TRACE(i);
    TRZPage* raw = Index().Store().GetPage(0, left_no, kIndexPageType);
    const std::vector<uint8_t> saved(raw->GetData(), raw->GetData() + kBTreePageHeaderSize);
    Index().Store().PutPage(raw);
    {
      auto page = Page(left_no);
      damages[i](*page);
      page->SetDirty(true);
    }
    // GoFirst() goes down to the leftmost leaf, which is the damaged one.
    TRZKeyPath path;
    EXPECT_EQ(NativeErrorOf([&] { Index().GoFirst(0, path); }), 20028);
    // The repair works on the raw page, because loading it as a B-tree page would be refused just
    // like the walk above. Each GetPage() is paired with a PutPage().
    raw = Index().Store().GetPage(0, left_no, kIndexPageType);
    std::copy(saved.begin(), saved.end(), raw->GetData());
    Index().Store().PutPage(raw);
    EXPECT_NO_THROW(Index().CheckIntegrity(0));
  }
}

// With the same two extra bytes as in the wide keys and a 6-byte address, an entry takes 1500 + 2
// + 6 = 1508 bytes, and three take 4524. Nine entries of 500 bytes, 4500 in all, already do not
// fit a page. The refused index must leave no definition behind, and the message has to name it.
TEST_F(IndexFixture, AKeyTooLargeForThreeEntriesAPageIsRefused) {
  Build(1500, {"K"}, {"ASC"}, {"CASE"}, 2000);
  const ERZException error = CaughtERZ([&] { AddIndex(); });
  EXPECT_EQ(error.NativeError(), 20026);
  EXPECT_NE(std::string(error.what()).find("'IX'"), std::string::npos);
  EXPECT_EQ(table_->IndexManager().IndexDefs().GetCount(), 0);
}

// Works on keys in memory: no index is added, and the key layout comes from a definition made for
// each case. Only the direction and case option of K vary; N is ascending throughout and decides
// when K ties.
TEST_F(IndexFixture, KeyColumnOrder) {
  Build(10, {"K", "N"}, {"ASC", "ASC"}, {"CASE", "CASE"}, 20);
  struct Case {
    const char* a_text;
    int32_t a_number;
    const char* b_text;
    int32_t b_number;
    const char* direction;
    const char* case_option;
    int32_t compared;
    int32_t expected;
  } cases[] = {
      {nullptr, 1, "a", 1, "ASC", "CASE", 2, -1},      // NULL first ascending
      {nullptr, 1, "a", 1, "DESC", "CASE", 2, 1},      // and last descending
      {nullptr, 1, nullptr, 2, "ASC", "CASE", 2, -1},  // two NULLs tie; the next column decides
      {"abc", 1, "ABC", 1, "ASC", "NO_CASE", 2, 0},
      {"abc", 1, "ABC", 1, "ASC", "CASE", 2, -1},  // lower case first in the locale
      {"x", 1, "x", 2, "ASC", "CASE", 1, 0},       // one compared column
  };
  for (const Case& c : cases) {
    TRZIndexDef def;
    def.SetColumns({"K", "N"}, {c.direction, "ASC"}, {c.case_option, "CASE"});
    TRZRecordKeyRef key_ref;
    key_ref.InitFromIndexDef(def, *table_);
    // Limits the comparison to the leading columns. With one column, ("x", 1) and ("x", 2) are
    // equal although N differs.
    key_ref.SetComparedColumns(c.compared);
    std::vector<uint8_t> a = Record(c.a_text, &c.a_number), b = Record(c.b_text, &c.b_number);
    std::vector<uint8_t> key_a(key_ref.KeySize()), key_b(key_ref.KeySize());
    key_ref.BuildIndexKey(a.data(), key_a.data());
    key_ref.BuildIndexKey(b.data(), key_b.data());
    EXPECT_EQ(key_ref.CompareKeys(key_a.data(), key_b.data(), nullptr, nullptr, 0, false),
              c.expected)
        << (c.a_text ? c.a_text : "NULL") << " " << c.b_text << " " << c.direction;
  }
  // Addresses are ordered by value, not by their stored bytes. The page number is signed, so -1
  // comes before 0, and the slot is unsigned, so 65535 comes after 1.
  uint8_t minus_one[6], zero[6], slot_1[6], slot_max[6];
  StoreRecordAddress({-1, 0}, minus_one);
  StoreRecordAddress({0, 0}, zero);
  StoreRecordAddress({0, 1}, slot_1);
  StoreRecordAddress({0, 65535}, slot_max);
  EXPECT_EQ(TRZBTreeKeyRef::CompareRefs(minus_one, zero, 6), -1);
  EXPECT_EQ(TRZBTreeKeyRef::CompareRefs(slot_max, slot_1, 6), 1);
}

// Prefixes of 5 characters of a 40-character column.
TEST_F(IndexFixture, CutPrefixesAreOrderedByTheRecordsWithoutTouchingThePage) {
  Build(40, {"K"}, {"ASC"}, {"CASE"}, 5);
  AddIndex();
  // Both keys hold just "abcde", so the tie is settled by the full texts in the records:
  // "abcdefgh" sorts before "abcdefzz", and number 2 comes first.
  Insert("abcdefzz", 1);
  Insert("abcdefgh", 2);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{2, 1}));
  auto leaf = Page(Root());
  // The keys compared next are pointers into this page, so a copy taken beforehand shows whether
  // the comparison wrote to it while fetching the records.
  const std::vector<uint8_t> before(leaf->GetData(), leaf->GetData() + leaf->GetDataSize());
  TRZRecordKeyRef& key_ref = Index().KeyRef();
  EXPECT_EQ(
      key_ref.CompareKeys(leaf->KeyAt(1), leaf->KeyAt(0), leaf->RefAt(0), leaf->RefAt(1), 0, true),
      1);
  EXPECT_EQ(std::vector<uint8_t>(leaf->GetData(), leaf->GetData() + leaf->GetDataSize()), before);

  // A value shorter than the prefix is whole in the key: no record is read,
  // so an address without a record does no harm; a cut one needs it.
  uint8_t nowhere[kRecordAddressSize];
  StoreRecordAddress({999, 0}, nowhere);
  std::vector<uint8_t> short_a = Record("ab", nullptr), short_b = Record("ab", nullptr);
  std::vector<uint8_t> key_a(key_ref.KeySize()), key_b(key_ref.KeySize());
  key_ref.BuildIndexKey(short_b.data(), key_b.data());
  key_ref.BuildIndexKey(short_a.data(), key_a.data());
  EXPECT_EQ(key_ref.CompareKeys(key_a.data(), key_b.data(), nowhere, nullptr, 0, true), 0);
  // NativeErrorOf() gives 0 when nothing is raised. "ab" and "abcde" already differ within the
  // prefix, so the bad address is not used.
  EXPECT_EQ(NativeErrorOf([&] {
              key_ref.CompareKeys(key_a.data(), leaf->KeyAt(0), nowhere, nullptr, 0, true);
            }),
            0);
  // "abcdefaa" is cut to the same "abcde" as the leaf's key. Only the records can decide now, and
  // reading address {999, 0} fails.
  std::vector<uint8_t> cut = Record("abcdefaa", nullptr);
  key_ref.BuildIndexKey(cut.data(), key_a.data());
  EXPECT_EQ(NativeErrorOf([&] {
              key_ref.CompareKeys(key_a.data(), leaf->KeyAt(0), nowhere, nullptr, 0, true);
            }),
            20170);
}

// The primary letters decide where the case of the last letter kept would
// say otherwise: "...rstu" is greater than "...rsT". An index of an earlier
// file, built by the prefixes' own order, keeps that order for its entries
// to be found again.
TEST_F(IndexFixture, CutTextsAreOrderedByTheirWholeValuesExceptInAnEarlierFilesIndex) {
  // The first text has exactly 20 characters and fits the key; the second has 21 and is cut to
  // "...rst". By prefix alone "...rst" sorts before "...rsT", as lower case comes first, which
  // gives 2, 1. By whole values the extra "u" makes the second text the greater one, which gives
  // 1, 2.
  Build(40, {"K"}, {"ASC"}, {"CASE"}, 20);
  AddIndex();
  EXPECT_EQ(Index().IndexDef().IndexKind(), TRZIndexDef::kCutByWholeValues);
  const TRZRecordAddress upper = Insert("abcdefghijklmnopqrsT", 1);
  const TRZRecordAddress longer = Insert("abcdefghijklmnopqrstu", 2);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2}));
  // The tree is emptied before the kind changes, since entries placed by one order could not be
  // found by the other.
  Delete(upper);
  Delete(longer);

  TRZIndexDef& stored = table_->IndexManager().IndexDefs().GetIndexDef(0);
  stored.SetIndexKind(TRZIndexDef::kCutByPrefixOrder);
  // Closes the open index so that its next use starts from the changed kind.
  table_->IndexManager().CloseIndex(stored.ObjectId());
  const TRZRecordAddress earlier_upper = Insert("abcdefghijklmnopqrsT", 1);
  const TRZRecordAddress earlier_longer = Insert("abcdefghijklmnopqrstu", 2);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{2, 1}));
  EXPECT_NO_THROW(Index().CheckIntegrity(0));
  // Deleting has to find the entries by the same prefix order that placed them; an empty tree at
  // the end proves that it did.
  Delete(earlier_longer);
  Delete(earlier_upper);
  TRZKeyPath path;
  EXPECT_FALSE(Index().GoFirst(0, path));
}

// Includes every position and remembers the ones taken out.
class AllPositions : public TRZIndexPositionSet {
 public:
  bool IsIndexPositionIncluded(int32_t, const TRZKeyPath&) override { return true; }
  // Keeps the entry index within the leaf but not the page, so the results are unambiguous only
  // while the tree is a single leaf.
  void ExcludeIndexPosition(int32_t, const TRZKeyPath& path) override {
    excluded.insert(path.Last().entry_index);
  }
  std::set<int32_t> excluded;
};

TEST_F(IndexFixture, BitmapsKeepTheFirstOfEqualKeysAndRangesAreEstimated) {
  Build(10, {"N"}, {"ASC"}, {"CASE"}, 20);
  AddIndex();
  // The entries sit at positions 0 to 5. The first 1, the first 2 and the 3 stay at 0, 2 and 5, so
  // 1, 3 and 4 are taken out.
  for (int32_t n : {1, 1, 2, 2, 2, 3}) Insert("x", n);
  AllPositions positions;
  Index().FillRecordBitmap(0, &positions, 1);
  EXPECT_EQ(positions.excluded, (std::set<int32_t>{1, 3, 4}));
  EXPECT_EQ(NativeErrorOf([&] { Index().FillRecordBitmap(0, nullptr, 1); }), 20076);

  for (int32_t n : {4, 5}) Insert("x", n);  // eight entries in one leaf: 1 1 2 2 2 3 4 5
  int32_t two = 2, four = 4, nine = 9;
  std::vector<uint8_t> low = Record("x", &two), high = Record("x", &four),
                       above = Record("x", &nine);
  const TRZIndexBound from{Code::kGreaterOrEqual, low.data(), 1};
  const TRZIndexBound to{Code::kLessOrEqual, high.data(), 1};
  const TRZIndexBound past{Code::kGreaterOrEqual, above.data(), 1};
  // First entry >= 2 sits at 2/8, last <= 4 at 6/8.
  EXPECT_EQ(Index().EstimateRangeRecordCount(0, to, from, 1000), 500);
  // No entry reaches 9, so the range is empty and the estimate is exactly 0.
  EXPECT_EQ(Index().EstimateRangeRecordCount(0, past, to, 1000), 0);
}

// A DISTINCT read over N may walk an index over (N, K): only N counts.
TEST_F(IndexFixture, BitmapsCompareOnlyTheKeyColumnsAsked) {
  Build(10, {"N", "K"}, {"ASC", "ASC"}, {"CASE", "CASE"}, 20);
  AddIndex();
  // The index order is (1, a), (1, b), (1, c), (2, a). By N alone, positions 1 and 2 repeat
  // position 0; by both columns no entry repeats another.
  for (const char* text : {"a", "b", "c"}) Insert(text, 1);
  Insert("a", 2);
  AllPositions by_n;
  Index().FillRecordBitmap(0, &by_n, 1);
  EXPECT_EQ(by_n.excluded, (std::set<int32_t>{1, 2}));
  AllPositions by_both;
  Index().FillRecordBitmap(0, &by_both, 2);
  EXPECT_EQ(by_both.excluded, (std::set<int32_t>{}));
}

}  // namespace
}  // namespace rz
