// Text comparison in the locale's order, which every index key comparison of
// text goes through. The counter "vs_icu" is our speed relative to asking
// ICU directly with the text widened per call, as comparing used to work
// (0.5: half as fast; 2: twice as fast).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string_view>

#include "engine/values/like_match.h"
#include "engine/values/value_compare.h"
#include "platform/text/code_page_874.h"
#include "platform/text/collation.h"

namespace {

const std::string kLeft = plat::Utf16ToCp874(u"เรื่องสั้นชุดที่ ๑๒ ฉบับพิมพ์ใหม่");
const std::string kRight = plat::Utf16ToCp874(u"เรื่องสั้นชุดที่ ๑๒ ฉบับพิมพ์เก่า");

void BM_CompareThaiText(benchmark::State& state) {
  const rz::ValueRef left{kLeft.c_str(), rz::BaseFieldType::kString, false};
  const rz::ValueRef right{kRight.c_str(), rz::BaseFieldType::kString, false};
  for (auto _ : state) {
    benchmark::DoNotOptimize(rz::CompareValues(left, right, -1, state.range(0) != 0));
  }
}
BENCHMARK(BM_CompareThaiText)->Arg(0)->Arg(1);

struct TextPair {
  const char* name;
  std::string left, right;
};

const TextPair kPairs[] = {
    {"thai, same start", kLeft, kRight},
    {"thai, other start", plat::Utf16ToCp874(u"การ์ตูนญี่ปุ่น เล่ม ๓"),
     plat::Utf16ToCp874(u"ขายหัวเราะ ฉบับพิเศษ")},
    {"thai, tone mark only", plat::Utf16ToCp874(u"เช่าหนังสือการ์ตูน"),
     plat::Utf16ToCp874(u"เช้าหนังสือการ์ตูน")},
    {"ascii", "Harry Potter and the Goblet of Fire", "Harry Potter and the Half-Blood Prince"},
    {"ascii, case only", "customer name", "Customer Name"},
};

int CompareThroughIcu(std::string_view left, std::string_view right, bool ignore_case) {
  std::array<char16_t, 64> l, r;
  for (size_t i = 0; i < left.size(); ++i) l[i] = plat::Cp874ToChar16(left[i]);
  for (size_t i = 0; i < right.size(); ++i) r[i] = plat::Cp874ToChar16(right[i]);
  return plat::CompareWideText({l.data(), left.size()}, {r.data(), right.size()}, ignore_case);
}

// Ours under the benchmark's loop, then ICU as many times on the same pair.
void BM_CompareText(benchmark::State& state) {
  const TextPair& pair = kPairs[state.range(0)];
  const bool ignore_case = state.range(1) != 0;
  state.SetLabel(pair.name);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(plat::CompareText(pair.left, pair.right, ignore_case));
  }
  auto ours = std::chrono::steady_clock::now() - start;
  start = std::chrono::steady_clock::now();
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
    benchmark::DoNotOptimize(CompareThroughIcu(pair.left, pair.right, ignore_case));
  }
  auto icu = std::chrono::steady_clock::now() - start;
  state.counters["vs_icu"] = static_cast<double>(icu.count()) / static_cast<double>(ours.count());
}
BENCHMARK(BM_CompareText)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});

void BM_LikeThaiText(benchmark::State& state) {
  const std::string pattern = plat::Utf16ToCp874(u"%ชุด%พิมพ์%");
  for (auto _ : state) {
    benchmark::DoNotOptimize(rz::MatchLikePattern(kLeft, pattern, true));
  }
}
BENCHMARK(BM_LikeThaiText);

}  // namespace
