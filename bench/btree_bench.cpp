// The record index against std::multimap with the same key comparison, on
// the in-memory page store: 1 000 000 inserts of random integer keys and of
// random 20-character text keys (ASCII and Thai), then point lookups and
// range scans of 10 000 entries. The peer runs in the same program on the
// same keys; compare items_per_second. Memory per key is reported as the
// bytes_per_key counter (B-tree: the engine blocks its pages take; multimap:
// the heap its nodes and key strings take).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/base/memory_manager.h"
#include "engine/storage/btree/record_index.h"
#include "engine/storage/memory_test_table.h"
#include "engine/storage/table_managers.h"

namespace {

using rz::TRZRecordAddress;

constexpr int32_t kKeys = 1000000;
constexpr int32_t kRange = 10000;

// The values double as benchmark arguments and as positions in workloads and peers, so they must
// stay 0 and 1.
enum KeyKind { kInteger = 0, kText = 1 };
const std::string kFieldName = "K";

// Builds 20 single-byte characters, each with an even chance of being a letter a to z or a byte
// from 0xA1 to 0xCE (0xA1 + 45).
std::string RandomText(std::mt19937& random) {
  std::string text;
  for (int i = 0; i < 20; ++i) {
    text += random() % 2 ? static_cast<char>('a' + random() % 26)
                         : static_cast<char>(0xA1 + random() % 46);  // Thai consonants
  }
  return text;
}

// One table with one index, filled with kKeys records of the kind, and
// the same keys in a multimap.
struct Workload {
  // Creates the table and its index, then prepares records and their keys side by side: keys[i] is
  // built from records[i]. The index gets its entries later, from InsertIntoIndex.
  explicit Workload(KeyKind kind) {
    rz::TRZFieldDefs fields;
    rz::TRZFieldDef& field = fields.AddFieldDef();
    field.SetName(kFieldName);
    field.SetDataType(
        kind == kInteger ? rz::AdvancedFieldType::kInteger : rz::AdvancedFieldType::kChar,
        kind == kInteger ? 0 : 20);
    cursor.SetTableName("T");
    table = &database.GetTableData(cursor);
    table->CreateTable(cursor, fields, rz::TRZIndexDefs(), rz::TRZConstraintDefs());
    rz::TRZIndexDef def;
    def.SetName("IX");
    def.SetColumns({"K"}, {"ASC"}, {"CASE"});
    def.GetColumn(0).max_length = 21;  // whole values in the keys
    def.SetUnique(true);               // lookups search
    table->AddIndex(def, cursor);
    // The cast is unchecked, so the index defined above has to be a B-tree one. The pointer is
    // borrowed from the table's index manager.
    index = &static_cast<rz::TRZBTreeRecordIndex&>(table->IndexManager().GetIndex(
        table->IndexManager().IndexDefs().GetIndexDef(0).ObjectId()));
    // The fixed seed gives the same keys in each run, so results of different runs stay
    // comparable.
    std::mt19937 random(42);
    for (int32_t i = 0; i < kKeys; ++i) {
      std::vector<uint8_t> record = rz::testing::NewRecord(*table);
      if (kind == kInteger) {
        // Draws from 2^31 up turn negative (4294967295 becomes -1), so the keys cover both signs.
        const int32_t value = static_cast<int32_t>(random());
        rz::testing::SetInt(*table, record, 0, &value);
      } else {
        const std::string value = RandomText(random);
        rz::testing::SetText(*table, record, 0, &value);
      }
      records.push_back(std::move(record));
      std::string key(index->KeyRef().KeySize(), '\0');
      // Reads the record through records.back() because the local one has just been moved from.
      // The key is raw bytes of the index's fixed key size and may contain zeros; the string
      // serves as a byte buffer, not as text.
      index->KeyRef().BuildIndexKey(records.back().data(), reinterpret_cast<uint8_t*>(key.data()));
      keys.push_back(std::move(key));
    }
  }

  // Uses the index's own key comparison, so the multimap sorts by the same rules. Equal keys give
  // false both ways, as the map's strict ordering requires.
  bool Less(const std::string& a, const std::string& b) {
    return index->KeyRef().CompareKeys(reinterpret_cast<const uint8_t*>(a.data()),
                                       reinterpret_cast<const uint8_t*>(b.data()), nullptr, nullptr,
                                       0, false) < 0;
  }

  rz::testing::TestDatabase database;
  rz::testing::TestCursor cursor;
  rz::TRZTableData* table = nullptr;
  rz::TRZBTreeRecordIndex* index = nullptr;
  std::vector<std::vector<uint8_t>> records;
  std::vector<std::string> keys;
};

// Holds a pointer because the map copies its comparator; the workload must outlive the map's use.
struct KeyLess {
  Workload* workload;
  bool operator()(const std::string& a, const std::string& b) const { return workload->Less(a, b); }
};
using Peer = std::multimap<std::string, TRZRecordAddress, KeyLess>;

// Built once per kind by the insert benchmarks, used by the others.
std::unique_ptr<Workload> workloads[2];
// The multimap lookup and scan dereference their entry without a check, so BM_MultimapInsert has
// to run first for the same kind. BM_BTreeInsert likewise has to precede the B-tree ones, since
// WorkloadOf alone leaves the index without entries.
std::unique_ptr<Peer> peers[2];

Workload& WorkloadOf(KeyKind kind) {
  if (!workloads[kind]) workloads[kind] = std::make_unique<Workload>(kind);
  return *workloads[kind];
}

// Entry i gets the address {i, 0}, as in the multimap. The cursor carries both record and address,
// so both are set before the insert. A second call would offer the same keys to a unique index
// again, hence the single iteration of BM_BTreeInsert.
void InsertIntoIndex(Workload& w) {
  for (int32_t i = 0; i < kKeys; ++i) {
    w.cursor.SetRecordBuffer(w.records[i].data());
    w.cursor.SetCurrentAddress({i, 0});
    w.index->InsertRecordKey(w.cursor);
  }
}

void BM_BTreeInsert(benchmark::State& state) {
  const auto kind = static_cast<KeyKind>(state.range(0));
  Workload& w = WorkloadOf(kind);
  // Taken after the workload exists, so its records and prepared keys don't count towards
  // bytes_per_key.
  const int64_t before = rz::EngineMemoryManager().AllocatedBytes();
  for (auto _ : state) InsertIntoIndex(w);
  // Runs after the timed loop, so it adds nothing to the insert time, but before the memory is
  // read.
  w.index->Store().ApplyChanges(0);
  state.counters["bytes_per_key"] =
      static_cast<double>(rz::EngineMemoryManager().AllocatedBytes() - before) / kKeys;
  // Not multiplied by the iterations, because the registration fixes them at one.
  state.SetItemsProcessed(kKeys);
}
BENCHMARK(BM_BTreeInsert)->Arg(kInteger)->Arg(kText)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MultimapInsert(benchmark::State& state) {
  const auto kind = static_cast<KeyKind>(state.range(0));
  Workload& w = WorkloadOf(kind);
  // The bytes malloc has handed out so far. The growth from here includes the copy of the key that
  // emplace puts into each node.
  const size_t before = mallinfo2().uordblks;
  for (auto _ : state) {
    peers[kind] = std::make_unique<Peer>(KeyLess{&w});
    for (int32_t i = 0; i < kKeys; ++i) peers[kind]->emplace(w.keys[i], TRZRecordAddress{i, 0});
  }
  state.counters["bytes_per_key"] = static_cast<double>(mallinfo2().uordblks - before) / kKeys;
  state.SetItemsProcessed(kKeys);
}
BENCHMARK(BM_MultimapInsert)
    ->Arg(kInteger)
    ->Arg(kText)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_BTreeLookup(benchmark::State& state) {
  Workload& w = WorkloadOf(static_cast<KeyKind>(state.range(0)));
  int32_t i = 0;
  for (auto _ : state) {
    // Asking whether the key could be inserted makes a unique index search for it, without
    // changing the index.
    benchmark::DoNotOptimize(w.index->CanInsertKey(0, w.records[i].data()));
    // 7919 shares no factor with 1000000, so the steps visit every key before one repeats, in
    // scattered order: 0, 7919, up to 997794, then 5713.
    i = (i + 7919) % kKeys;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BTreeLookup)->Arg(kInteger)->Arg(kText);

void BM_MultimapLookup(benchmark::State& state) {
  const auto kind = static_cast<KeyKind>(state.range(0));
  Workload& w = WorkloadOf(kind);
  int32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(peers[kind]->find(w.keys[i]));
    i = (i + 7919) % kKeys;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultimapLookup)->Arg(kInteger)->Arg(kText);

void BM_BTreeRangeScan(benchmark::State& state) {
  Workload& w = WorkloadOf(static_cast<KeyKind>(state.range(0)));
  int32_t i = 0;
  for (auto _ : state) {
    // The bound points into the record's buffer, which the workload keeps alive during the scan.
    const rz::TRZIndexBound from{rz::TRZScanConditionCode::kGreaterOrEqual, w.records[i].data(), 1};
    rz::TRZIndexScanState scan;
    TRZRecordAddress address;
    int32_t n = 0;
    // The first call positions the scan at the bound; later ones continue from the state left in
    // scan and address. The count is tested first, so no entry beyond the 10000th is fetched. A
    // start near the largest key ends sooner, when ScanNext returns false.
    for (bool first = true;
         n < kRange && w.index->ScanNext(0, first, &scan, address, nullptr, nullptr, &from, true);
         first = false) {
      ++n;
    }
    benchmark::DoNotOptimize(address);
    i = (i + 7919) % kKeys;
  }
  state.SetItemsProcessed(state.iterations() * kRange);
}
BENCHMARK(BM_BTreeRangeScan)->Arg(kInteger)->Arg(kText);

void BM_MultimapRangeScan(benchmark::State& state) {
  const auto kind = static_cast<KeyKind>(state.range(0));
  Workload& w = WorkloadOf(kind);
  int32_t i = 0;
  for (auto _ : state) {
    // lower_bound finds the first key not less than the start, matching the kGreaterOrEqual bound
    // of the B-tree scan.
    auto it = peers[kind]->lower_bound(w.keys[i]);
    for (int32_t n = 0; n < kRange && it != peers[kind]->end(); ++n, ++it) {
      benchmark::DoNotOptimize(it->second);
    }
    i = (i + 7919) % kKeys;
  }
  // Counts full ranges even where a scan met the end early; the B-tree side counts the same way,
  // so the two rates compare.
  state.SetItemsProcessed(state.iterations() * kRange);
}
BENCHMARK(BM_MultimapRangeScan)->Arg(kInteger)->Arg(kText);

}  // namespace
