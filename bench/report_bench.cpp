// A 1 000-row report grouped on two columns (the grouped test layout: title,
// page header, column header, two group levels with sums, detail, summary,
// page footer) run into the page model (what the preview shows) and into a
// PDF file. Pages per second are the pages_per_second counter; the goal is a
// preview of the whole report in under a second (the model's time per
// iteration). The peer writes the same 1 000 detail lines with a bare
// QPainter on a QPdfWriter, without bands, groups or sums: the ratio of the
// two PDF times is the layer's own cost.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "platform/data/testing_array_dataset.h"
#include "platform/data/variant_convert.h"
#include "platform/report/report.h"
#include "platform/report/text_measure.h"
#include "platform/text/code_page_874.h"

namespace {

using plat::report::PageModel;
using plat::report::TQuickRep;

constexpr int kRows = 1000;

const QString kLayout = QStringLiteral(RZ_REPORT_LAYOUT);

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "report_bench";
  static char* argv[] = {name, nullptr};
  if (QGuiApplication::instance() == nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
  }
}

// The group key `prefix` and `number`, built by appending: GCC 12 warns
// falsely (-Wrestrict) on a literal plus a temporary string.
std::string Key(const char* prefix, int number) {
  std::string key = prefix;
  key += std::to_string(number);
  return key;
}

std::unique_ptr<plat::testing::ArrayDataSet> Rows() {
  auto data = std::make_unique<plat::testing::ArrayDataSet>();
  data->FieldDefs().Add("REGION", plat::TFieldType::ftString, 10);
  data->FieldDefs().Add("CITY", plat::TFieldType::ftString, 10);
  data->FieldDefs().Add("AMOUNT", plat::TFieldType::ftFloat);
  data->Open();
  for (int i = 0; i < kRows; ++i) {
    data->AppendRecord({plat::VarFromString(Key("R", i / 200)),
                        plat::VarFromString(Key("C", i / 25)),
                        plat::VarFromFloat(i * 1.25)});
  }
  return data;
}

void BM_ReportIntoPageModel(benchmark::State& state) {
  EnsureApplication();
  auto data = Rows();
  TQuickRep report(kLayout);
  report.BindDataSet("Lines", data.get());
  size_t pages = 0;
  for (auto _ : state) {
    PageModel model = report.Prepare();
    pages += model.pages.size();
    benchmark::DoNotOptimize(model);
  }
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  state.counters["pages"] = static_cast<double>(pages) / state.iterations();
}
BENCHMARK(BM_ReportIntoPageModel)->Unit(benchmark::kMillisecond);

void BM_ReportIntoPdf(benchmark::State& state) {
  EnsureApplication();
  auto data = Rows();
  TQuickRep report(kLayout);
  report.BindDataSet("Lines", data.get());
  QTemporaryDir dir;
  size_t pages = 0;
  for (auto _ : state) {
    report.ExportToPdf(dir.filePath("report.pdf"));
    pages += report.PageCount();
  }
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportIntoPdf)->Unit(benchmark::kMillisecond);

void BM_PeerBareQPainterPdf(benchmark::State& state) {
  EnsureApplication();
  QTemporaryDir dir;
  QFont font = plat::report::DeviceFont({"EucrosiaUPC", 14, false, false, false});
  size_t pages = 0;
  for (auto _ : state) {
    QPdfWriter writer(dir.filePath("peer.pdf"));
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    QPainter painter(&writer);
    painter.setFont(font);
    const int line = 6 * 600 * 10 / 254;  // 6 mm
    int y = 600, page_pages = 1;
    for (int i = 0; i < kRows; ++i) {
      if (y + line > writer.height() - 600) writer.newPage(), y = 600, ++page_pages;
      painter.drawText(QRect(4000, y, 1000, line), Qt::AlignRight,
                       QString::number(i * 1.25, 'f', 2));
      y += line;
    }
    painter.end();
    pages += page_pages;
  }
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerBareQPainterPdf)->Unit(benchmark::kMillisecond);

// The item list's layout over 12 000 items with 50-character Thai names:
// 353 pages written to PDF, as the shop prints its whole stock. The goals
// are a page under 60 KB (bytes_per_page) and the list within 10 s.
void BM_ItemListIntoPdf(benchmark::State& state) {
  EnsureApplication();
  const std::string name = plat::Utf16ToCp874(
      QString::fromUtf8("สารานุกรมประวัติศาสตร์ไทยฉบับสมบูรณ์ เล่มที่ ").toStdU16String());
  const std::string unit = plat::Utf16ToCp874(QString::fromUtf8("เล่ม").toStdU16String());
  auto data = std::make_unique<plat::testing::ArrayDataSet>();
  for (const char* field : {"PRO_NO", "PRO_NAME", "PRO_UNIT", "PRO_GROUP"}) {
    data->FieldDefs().Add(field, plat::TFieldType::ftString, 60);
  }
  data->FieldDefs().Add("m_pro_total", plat::TFieldType::ftFloat);
  data->FieldDefs().Add("total_after_rent", plat::TFieldType::ftFloat);
  data->Open();
  for (int i = 0; i < 12000; ++i) {
    data->AppendRecord({plat::VarFromString(Key("B", 100000 + i)),
                        plat::VarFromString(name + std::to_string(i)), plat::VarFromString(unit),
                        plat::VarFromString(Key("G", i % 40)), plat::VarFromFloat(i % 9),
                        plat::VarFromFloat(i % 7)});
  }
  TQuickRep report(QStringLiteral(RZ_FORMS_DIR "/Tfind_product_code.report"));
  report.BindDataSet("Query1", data.get());
  QTemporaryDir dir;
  const QString pdf = dir.filePath("items.pdf");
  size_t pages = 0;
  for (auto _ : state) {
    report.ExportToPdf(pdf);
    pages += report.PageCount();
  }
  state.counters["pages"] = static_cast<double>(pages) / state.iterations();
  state.counters["bytes_per_page"] =
      static_cast<double>(QFileInfo(pdf).size()) / report.PageCount();
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ItemListIntoPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
