// Thousands of random inserts, deletes and updates on a table with four
// indexes (duplicates, NULLs, descending and case-insensitive columns,
// multi-column keys, Thai and ASCII text, cut prefixes, keys wide enough for
// a deep tree), each index checked against an ordered set of the same
// entries under the same comparator: the tree's integrity after every batch,
// and every scan (both directions, every condition code, ranges) and every
// record number equal to the model's.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/btree/record_index.h"
#include "engine/storage/memory_test_table.h"
#include "engine/storage/table_managers.h"

namespace rz {
namespace {

using testing::TestCursor;
using testing::TestDatabase;
using Code = TRZScanConditionCode;

// Field numbers in the order SetUp adds the fields; the two must change together, because records
// are filled by number.
enum Field { kId = 0, kName = 1, kCode = 2, kNote = 3 };

// A leaf entry as the model holds it: the index key, cut as in the index, and the stored form of
// the record address.
struct Entry {
  std::vector<uint8_t> key;
  uint8_t address[kRecordAddressSize];
};

// The index's order: its key comparison with both addresses, then the
// addresses.
struct ModelLess {
  TRZRecordKeyRef* key_ref;
  bool operator()(const Entry& a, const Entry& b) const {
    // CompareKeys takes the second key's address before the first's, which is why b comes before a
    // here.
    int32_t r = key_ref->CompareKeys(a.key.data(), b.key.data(), b.address, a.address, 0, true);
    // Without this tie-break the set would take two records with equal keys for one entry and drop
    // the second.
    if (r == 0) r = TRZBTreeKeyRef::CompareRefs(a.address, b.address, kRecordAddressSize);
    return r < 0;
  }
};

struct IndexModel {
  int32_t index_id = 0;
  // Held by pointer because the set's comparator keeps a raw pointer to it: moving the model into
  // the vector, or growing the vector, leaves the object in place. Declared before entries, it is
  // also destroyed after them.
  std::unique_ptr<TRZRecordKeyRef> key_ref;  // the model's own copy
  std::unique_ptr<std::set<Entry, ModelLess>> entries;
};

// Draws from narrow ranges, so that equal keys turn up often. The seed fixes the sequence of
// draws, so a failing run can be repeated with the same standard library.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  // Gives 0 to n - 1, so n must be at least 1; callers drawing from a list check that it is not
  // empty.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Chance(int percent) { return Below(100) < percent; }

  std::optional<int32_t> Id() {
    if (Chance(8)) return std::nullopt;
    // From -60 to 239: negative numbers occur, and with many more records than values, duplicates
    // too.
    return Below(300) - 60;
  }
  std::optional<int32_t> SmallCode() {
    if (Chance(8)) return std::nullopt;
    // Only eleven values, -5 to 5, so in BY_CODE_NOTE the second column often decides the order.
    return Below(11) - 5;
  }
  std::optional<std::string> Name() {
    if (Chance(8)) return std::nullopt;
    switch (Below(4)) {
      case 0:
        return Ascii(1 + Below(6));
      case 1:
        return Thai(1 + Below(8));
      case 2:  // long values that share a cut prefix and differ after it
        // The prefix is 20 characters long, the whole cut length of BY_NAME_DESC_ID, so the parts
        // that differ lie outside its key. The two spellings are equal only where case is ignored.
        return std::string(Chance(50) ? "Shelfwise-catalogue-" : "SHELFWISE-catalogue-") +
               Ascii(1 + Below(12));
      default:
        // At least 16 bytes, longer than the 12 that BY_NAME_NO_CASE keeps.
        return Thai(14) + Thai(2 + Below(10));
    }
  }
  std::optional<std::string> Note() {
    if (Chance(5)) return std::nullopt;
    std::string note = Ascii(1 + Below(3));
    // Makes notes of up to 3 + 219 = 222 characters, within the column's 240. Such wide keys leave
    // few entries to a page and so deepen the tree.
    if (Chance(30)) note += std::string(100 + Below(120), 'x');
    return note;
  }

 private:
  std::string Ascii(int length) {
    static const char kLetters[] = "aAbBcCzZ09 -";
    std::string s;
    // The size of the array counts the terminating zero, which must not be drawn.
    for (int i = 0; i < length; ++i) s += kLetters[Below(sizeof kLetters - 1)];
    return s;
  }
  // Each round adds one to three bytes, so a length of 8 gives 8 to 24 bytes.
  std::string Thai(int length) {
    static const uint8_t kVowels[] = {0xD0, 0xD2, 0xD3, 0xE0, 0xE1, 0xE4};
    std::string s;
    for (int i = 0; i < length; ++i) {
      if (Chance(20)) s += static_cast<char>(kVowels[Below(sizeof kVowels)]);
      s += static_cast<char>(0xA1 + Below(0xCE - 0xA1 + 1));
      if (Chance(15)) s += static_cast<char>(Chance(50) ? 0xE8 : 0xE9);
    }
    return s;
  }

  std::mt19937 random_;
};

class RecordIndexModelTest : public ::testing::Test {
 protected:
  // Creates the table with its four indexes and then an empty model for each. The cut lengths
  // differ, so the same name is cut in one index and may be whole in another.
  void SetUp() override {
    TRZFieldDefs fields;
    testing::AddField(fields, "ID", AdvancedFieldType::kInteger);
    testing::AddField(fields, "NAME", AdvancedFieldType::kChar, 40);
    testing::AddField(fields, "CODE", AdvancedFieldType::kSmallint);
    testing::AddField(fields, "NOTE", AdvancedFieldType::kChar, 240);
    TRZIndexDefs indexes;
    AddIndexDef(indexes, "BY_ID", {"ID"}, {"ASC"}, {"CASE"}, 20);
    AddIndexDef(indexes, "BY_NAME_NO_CASE", {"NAME"}, {"ASC"}, {"NO_CASE"}, 12);
    AddIndexDef(indexes, "BY_NAME_DESC_ID", {"NAME", "ID"}, {"DESC", "ASC"}, {"CASE", "CASE"}, 20);
    AddIndexDef(indexes, "BY_CODE_NOTE", {"CODE", "NOTE"}, {"DESC", "ASC"}, {"CASE", "CASE"}, 300);
    cursor_.SetTableName("T");
    table_ = &db_.GetTableData(cursor_);
    table_->CreateTable(cursor_, fields, indexes, TRZConstraintDefs());
    // Read back from the created table, because the models need the object ids under which Index
    // looks the indexes up.
    const TRZIndexDefs& defs = table_->IndexManager().IndexDefs();
    for (int32_t i = 0; i < defs.GetCount(); ++i) {
      IndexModel model;
      model.index_id = defs.GetIndexDef(i).ObjectId();
      model.key_ref = std::make_unique<TRZRecordKeyRef>();
      // Set up the same way as the index's own key reference but kept apart, so that Expected can
      // change its compared columns without touching the index.
      model.key_ref->InitFromIndexDef(defs.GetIndexDef(i), *table_);
      model.key_ref->SetReferenceSize(kRecordAddressSize);
      model.entries = std::make_unique<std::set<Entry, ModelLess>>(ModelLess{model.key_ref.get()});
      models_.push_back(std::move(model));
    }
  }

  static void AddIndexDef(TRZIndexDefs& indexes, const char* name,
                          const std::vector<std::string>& fields,
                          const std::vector<std::string>& directions,
                          const std::vector<std::string>& cases, int32_t max_length) {
    TRZIndexDef& def = indexes.AddIndexDef();
    def.SetName(name);
    def.SetColumns(fields, directions, cases);
    for (int32_t c = 0; c < def.GetColumnCount(); ++c) def.GetColumn(c).max_length = max_length;
  }

  TRZBTreeRecordIndex& Index(const IndexModel& model) {
    // The cast relies on the B-tree being the index's real class; it is needed for CheckIntegrity,
    // which the base class does not offer.
    return static_cast<TRZBTreeRecordIndex&>(table_->IndexManager().GetIndex(model.index_id));
  }

  std::vector<uint8_t> RandomRecord() {
    std::vector<uint8_t> record = testing::NewRecord(*table_);
    std::optional<int32_t> id = gen_.Id(), code = gen_.SmallCode();
    std::optional<std::string> name = gen_.Name(), note = gen_.Note();
    testing::SetInt(*table_, record, kId, id ? &*id : nullptr);
    testing::SetText(*table_, record, kName, name ? &*name : nullptr);
    // CODE is a smallint field, so the value is narrowed first and the address of a 16-bit
    // variable is passed, not that of the 32-bit draw.
    std::optional<int16_t> small;
    if (code) small = static_cast<int16_t>(*code);
    SetFieldDataInRecord(kCode, table_->FieldManager().FieldDefs(), small ? &*small : nullptr,
                         record.data());
    testing::SetText(*table_, record, kNote, note ? &*note : nullptr);
    return record;
  }

  // Half of the time a record whose values are those of a live record, so
  // that searches meet equal keys.
  std::vector<uint8_t> ConditionRecord() {
    // With no live record there is nothing to pick, and Below(0) would have an empty range.
    if (live_.empty() || gen_.Chance(50)) return RandomRecord();
    return ReadRecord(live_[gen_.Below(static_cast<int>(live_.size()))]);
  }

  std::vector<uint8_t> ReadRecord(const TRZRecordAddress& address) {
    std::vector<uint8_t> record = testing::NewRecord(*table_);
    RecordRequest request;
    request.address = address;
    request.record_buffer = record.data();
    table_->RecordManager()->GetRecord(0, request);
    // EXPECT rather than ASSERT, because an ASSERT can only be used in a function returning void.
    EXPECT_EQ(request.result, kRecordDelivered);
    return record;
  }

  Entry EntryOf(IndexModel& model, const std::vector<uint8_t>& record,
                const TRZRecordAddress& address) {
    Entry entry;
    // Starts from zeros at full key size, so bytes that the key builder may leave alone are the
    // same in every entry.
    entry.key.assign(model.key_ref->KeySize(), 0);
    model.key_ref->BuildIndexKey(record.data(), entry.key.data());
    StoreRecordAddress(address, entry.address);
    return entry;
  }

  // Needs the values the record had when it was put in, since the entry is found by key and
  // address. A failed ASSERT leaves only this helper; the test's loop looks at HasFatalFailure to
  // stop.
  void ModelErase(const std::vector<uint8_t>& record, const TRZRecordAddress& address) {
    for (IndexModel& model : models_) {
      auto it = model.entries->find(EntryOf(model, record, address));
      ASSERT_NE(it, model.entries->end());
      model.entries->erase(it);
    }
  }

  void ModelInsert(const std::vector<uint8_t>& record, const TRZRecordAddress& address) {
    for (IndexModel& model : models_) model.entries->insert(EntryOf(model, record, address));
  }

  void Insert() {
    std::vector<uint8_t> record = RandomRecord();
    cursor_.SetRecordBuffer(record.data());
    ASSERT_TRUE(table_->InsertRecord(cursor_));
    // The address is known only now, after the insert has set it on the cursor; the model is
    // updated last for that reason.
    live_.push_back(cursor_.CurrentAddress());
    ModelInsert(record, cursor_.CurrentAddress());
  }

  void Delete() {
    const int at = gen_.Below(static_cast<int>(live_.size()));
    const TRZRecordAddress address = live_[at];
    // The stored values are read before the record goes: the model finds its entries by them, and
    // the table is given them in the cursor.
    std::vector<uint8_t> record = ReadRecord(address);
    ModelErase(record, address);
    cursor_.SetRecordBuffer(record.data());
    cursor_.SetCurrentAddress(address);
    ASSERT_TRUE(table_->DeleteRecord(cursor_));
    live_.erase(live_.begin() + at);
  }

  void Update() {
    const TRZRecordAddress address = live_[gen_.Below(static_cast<int>(live_.size()))];
    std::vector<uint8_t> old_record = ReadRecord(address);
    // One update in five changes nothing, which takes the path in UpdateRecordKey that returns
    // early.
    std::vector<uint8_t> record = gen_.Chance(20) ? old_record : RandomRecord();
    ModelErase(old_record, address);
    cursor_.SetRecordBuffer(record.data());
    cursor_.SetOldRecordBuffer(old_record.data());
    cursor_.SetCurrentAddress(address);
    ASSERT_TRUE(table_->UpdateRecord(cursor_));
    ModelInsert(record, address);
  }

  static std::vector<int64_t> Flat(const std::vector<TRZRecordAddress>& addresses) {
    std::vector<int64_t> flat;
    // Packs an address into one number that can be compared and printed: page 3, slot 5 becomes 3
    // * 65536 + 5 = 196613.
    for (const auto& a : addresses) flat.push_back(int64_t{a.page_no} << 16 | a.slot);
    return flat;
  }

  std::vector<TRZRecordAddress> Scan(TRZIndex& index, const TRZIndexBound* start,
                                     const TRZIndexBound* end, bool forward) {
    std::vector<TRZRecordAddress> found;
    TRZIndexScanState state;
    TRZRecordAddress address;
    for (bool from_start = true;
         index.ScanNext(0, from_start, &state, address, nullptr, end, start, forward);
         from_start = false) {
      found.push_back(address);
      // One address more than there are records is kept, so the comparison with the model fails
      // instead of the test hanging.
      if (found.size() > live_.size()) break;  // a scan that never ends
    }
    return found;
  }

  // The model's entries that meet every bound, in index order.
  std::vector<TRZRecordAddress> Expected(IndexModel& model,
                                         const std::vector<const TRZIndexBound*>& bounds,
                                         bool forward) {
    std::vector<TRZRecordAddress> expected;
    for (const Entry& entry : *model.entries) {
      bool meets = true;
      for (const TRZIndexBound* bound : bounds) {
        std::vector<uint8_t> key(model.key_ref->KeySize(), 0);
        model.key_ref->BuildIndexKey(bound->key_buffer, key.data());
        model.key_ref->SetComparedColumns(bound->key_field_count);
        // The comparison puts the bound first, so the sign is turned to say where the entry lies.
        // Greater means later in index order: on a descending column, an entry with a smaller
        // value has c > 0.
        const int32_t c = -model.key_ref->CompareKeys(key.data(), entry.key.data(), entry.address,
                                                      nullptr, 0, true);
        // The set orders its entries through this same key reference, so all columns must count
        // again before its next insert or lookup.
        model.key_ref->SetComparedColumns(model.key_ref->ColumnCount());
        switch (bound->code) {
          case Code::kNone:
            break;
          case Code::kEqual:
            meets = meets && c == 0;
            break;
          case Code::kLess:
            meets = meets && c < 0;
            break;
          case Code::kGreater:
            meets = meets && c > 0;
            break;
          case Code::kLessOrEqual:
            meets = meets && c <= 0;
            break;
          case Code::kGreaterOrEqual:
            meets = meets && c >= 0;
            break;
        }
      }
      if (meets) expected.push_back(LoadRecordAddress(entry.address));
    }
    // A backward scan meets the same entries in opposite order, also among equal keys.
    if (!forward) std::reverse(expected.begin(), expected.end());
    return expected;
  }

  void CheckAgainstModel() {
    for (IndexModel& model : models_) {
      TRZBTreeRecordIndex& index = Index(model);
      SCOPED_TRACE(index.IndexDef().Name());
      // Checked before the scans, so a broken tree is reported as such and not as a wrong list of
      // records.
      ASSERT_NO_THROW(index.CheckIntegrity(0));
      for (bool forward : {true, false}) {
        ASSERT_EQ(Flat(Scan(index, nullptr, nullptr, forward)), Flat(Expected(model, {}, forward)));
      }
      const int32_t columns = model.key_ref->ColumnCount();
      // The six condition codes have the values 0 to 5, so the loop runs through each of them,
      // with a random number of leading columns from 1 to all.
      for (int n = 0; n < 6; ++n) {
        std::vector<uint8_t> record = ConditionRecord();
        const TRZIndexBound bound{static_cast<Code>(n), record.data(), 1 + gen_.Below(columns)};
        for (bool forward : {true, false}) {
          SCOPED_TRACE(::testing::Message() << "code " << n << " columns " << bound.key_field_count
                                            << " forward " << forward);
          // The one bound is passed as start in both directions and no end is given, so this also
          // tests that ScanNext takes the far end from the start bound.
          ASSERT_EQ(Flat(Scan(index, &bound, nullptr, forward)),
                    Flat(Expected(model, {&bound}, forward)));
        }
      }
      for (int n = 0; n < 2; ++n) {
        // Drawn independently, so low may lie above high; then scan and model must both come out
        // empty.
        std::vector<uint8_t> low = ConditionRecord(), high = ConditionRecord();
        const int32_t count = 1 + gen_.Below(columns);
        const TRZIndexBound lower{gen_.Chance(50) ? Code::kGreater : Code::kGreaterOrEqual,
                                  low.data(), count};
        const TRZIndexBound upper{gen_.Chance(50) ? Code::kLess : Code::kLessOrEqual, high.data(),
                                  count};
        ASSERT_EQ(Flat(Scan(index, &lower, &upper, true)),
                  Flat(Expected(model, {&lower, &upper}, true)));
        // Backwards the upper bound is where the scan starts and the lower where it ends; the
        // model's bounds need no order, as an entry must meet both.
        ASSERT_EQ(Flat(Scan(index, &upper, &lower, false)),
                  Flat(Expected(model, {&lower, &upper}, false)));
      }
      CheckRecordNumbers(model, index);
    }
  }

  void CheckRecordNumbers(IndexModel& model, TRZBTreeRecordIndex& index) {
    if (model.entries->empty()) return;
    std::vector<const Entry*> ordered;
    for (const Entry& entry : *model.entries) ordered.push_back(&entry);
    for (int n = 0; n < 4; ++n) {
      const int at = gen_.Below(static_cast<int>(ordered.size()));
      const TRZRecordAddress address = LoadRecordAddress(ordered[at]->address);
      std::vector<uint8_t> record = ReadRecord(address);
      // Checks both directions of the numbering: from record to number and back. Numbers start at
      // 1, positions in the ordered list at 0.
      EXPECT_EQ(index.GetRecNoOfRecord(0, address, record.data()), at + 1);
      EXPECT_EQ(index.GetRecordByRecNo(0, at + 1), address);
    }
  }

  TestDatabase db_;
  TestCursor cursor_;
  TRZTableData* table_ = nullptr;
  std::vector<IndexModel> models_;
  std::vector<TRZRecordAddress> live_;
  Generator gen_{20240611};
};

TEST_F(RecordIndexModelTest, RandomChangesKeepEveryIndexEqualToTheModel) {
  for (int batch = 0; batch < 34; ++batch) {
    // Grow to a tree three levels deep, then shrink most of the way back,
    // so that splits, merges and root collapses all happen.
    const int insert_percent = batch < 18 ? 70 : 5;
    for (int op = 0; op < 150; ++op) {
      // With 70 percent inserts, rolls 0 to 69 insert, 70 to 89 delete (30 * 2 / 3 = 20) and 90 to
      // 99 update, a gain of about 75 records a batch. With 5 percent, 5 to 67 delete and 68 to 99
      // update.
      const int roll = gen_.Below(100);
      // An empty table always gets an insert, since Delete and Update need a live record to draw.
      if (live_.empty() || roll < insert_percent) {
        Insert();
      } else if (roll < insert_percent + (100 - insert_percent) * 2 / 3) {
        Delete();
      } else {
        Update();
      }
      // A fatal failure inside Insert, Delete or Update returns from that helper alone; going on
      // would compare a table and a model that no longer match.
      if (HasFatalFailure()) return;
    }
    table_->PageStore()->ApplyChanges(0);
    SCOPED_TRACE(::testing::Message() << "batch " << batch << ", " << live_.size() << " records");
    CheckAgainstModel();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace rz
