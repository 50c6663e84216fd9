// Page cache costs on the in-memory store: a GetPage/PutPage pair of a page
// the shared cache holds (a sorted-list lookup), and of one it does not
// (the store's read path and the eviction of one page per PutPage).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/storage/memory_page_manager.h"

namespace {

constexpr int32_t kPages = 4096;
constexpr int64_t kBytesPerCachedPage = 65536;

// A store of kPages committed pages whose cache holds capacity of them.
void FillStore(rz::TRZMemoryPageManager& store) {
  for (int32_t i = 0; i < kPages; ++i) store.PutPage(store.AddPage(0, 0));
  store.ApplyChanges(0);
}

void BM_GetPutCachedPage(benchmark::State& state) {
  rz::TRZMemoryPageManager store(1000 * kBytesPerCachedPage);
  FillStore(store);
  int32_t n = 0;
  for (int32_t i = 0; i < 1000; ++i) store.PutPage(store.GetPage(0, i, rz::kAnyPageType));
  for (auto _ : state) {
    rz::TRZPage* page = store.GetPage(0, n, rz::kAnyPageType);
    benchmark::DoNotOptimize(page->GetData());
    store.PutPage(page);
    n = (n + 7) % 1000;  // all cached: capacity 1000
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPutCachedPage);

void BM_GetPutUncachedPage(benchmark::State& state) {
  rz::TRZMemoryPageManager store(16 * kBytesPerCachedPage);  // capacity 16
  FillStore(store);
  int32_t n = 0;
  for (auto _ : state) {
    rz::TRZPage* page = store.GetPage(0, n, rz::kAnyPageType);
    benchmark::DoNotOptimize(page->GetData());
    store.PutPage(page);
    n = (n + 97) % kPages;  // never one of the last 16 pages touched
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPutUncachedPage);

}  // namespace
