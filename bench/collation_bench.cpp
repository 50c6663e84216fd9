#include <benchmark/benchmark.h>

#include "engine/values/like_match.h"
#include "engine/values/value_compare.h"
#include "platform/text/code_page_874.h"

// Every index key comparison of text goes through the collation.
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

void BM_LikeThaiText(benchmark::State& state) {
  const std::string pattern = plat::Utf16ToCp874(u"%ชุด%พิมพ์%");
  for (auto _ : state) {
    benchmark::DoNotOptimize(rz::MatchLikePattern(kLeft, pattern, true));
  }
}
BENCHMARK(BM_LikeThaiText);

}  // namespace
