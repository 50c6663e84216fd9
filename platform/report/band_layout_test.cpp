/*
 * Prepares reports from the grouped test layout, and from one small layout written on the spot,
 * and checks the resulting page model: page counts, item boxes in tenths of a millimetre and
 * printed texts. Sales makes the records, SalesData puts them in a dataset, the test hands it to a
 * TQuickRep, and Prepare yields pages that are searched by element name. RunSums works out the
 * expected group sums from the same records without the report. EnsureApplication comes first,
 * since Qt needs an application object before it can work with fonts. A dataset is declared before
 * its report and so destroyed after it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>

#include "platform/report/expr_element.h"
#include "platform/report/report.h"
#include "platform/report/report_test_support.h"
#include "platform/report/run_date.h"
#include "platform/report/text_elements.h"
#include "platform/report/text_measure.h"
#include "platform/rtl/format_float.h"

namespace plat::report {
namespace {

using testing::EnsureApplication;
using testing::ItemsNamed;
using testing::MakeDataSet;
using testing::TextsNamed;

// RZ_TESTDATA_DIR must be a string literal set by the build, since it is joined to the file name
// at compile time.
const QString kGrouped = QStringLiteral(RZ_TESTDATA_DIR "/grouped.report");

struct Sale {
  std::string region, city;
  double amount;
};

// 250 rows in 4 regions of uneven sizes, each with cities of uneven sizes.
std::vector<Sale> Sales() {
  std::vector<Sale> sales;
  for (int i = 0; i < 250; ++i) {
    // The regions get 40, 90, 1 and 119 rows, so one group consists of a single record.
    int region = i < 40 ? 0 : i < 130 ? 1 : i < 131 ? 2 : 3;
    // The city changes at least every 7 rows, and the region's offset keeps names of different
    // regions apart: row 39 gives 5 % 3 + 0, C2, and row 40 gives 5 % 3 + 3, C5. Names return
    // within a region: C0 has rows 0 to 6 and again 21 to 27, which count as two groups.
    int city = (i / 7) % 3 + region * 3;
    // Amounts are whole quarters, which a double holds exactly, so no rounding creeps into the
    // sums: row 28 gives 1036 % 1000 / 4 = 9.00.
    sales.push_back(
        {"R" + std::to_string(region), "C" + std::to_string(city), (i * 37 % 1000) / 4.0});
  }
  return sales;
}

std::unique_ptr<plat::testing::ArrayDataSet> SalesData(const std::vector<Sale>& sales) {
  std::vector<std::vector<Variant>> rows;
  for (const Sale& sale : sales) {
    // The values stand in the order of the fields declared below.
    rows.push_back(
        {VarFromString(sale.region), VarFromString(sale.city), VarFromFloat(sale.amount)});
  }
  return MakeDataSet({{"REGION", TFieldType::ftString, 10},
                      {"CITY", TFieldType::ftString, 10},
                      {"AMOUNT", TFieldType::ftFloat}},
                     rows);
}

// Sums are compared as printed text, so this pattern has to give the same digits and separators as
// the layout's masks.
QString Money(double value) { return QString::fromStdString(FormatFloat("##,###,##0.00", value)); }

// Sums of consecutive runs of the same key, as a group footer prints them.
std::vector<QString> RunSums(const std::vector<Sale>& sales, bool by_city) {
  std::vector<QString> sums;
  double sum = 0;
  for (size_t i = 0; i < sales.size(); ++i) {
    sum += sales[i].amount;
    // The size test comes first so that sales[i + 1] is not read past the end. A change of region
    // also closes a city run, as an outer group closes the inner one.
    bool last = i + 1 == sales.size() || sales[i + 1].region != sales[i].region ||
                (by_city && sales[i + 1].city != sales[i].city);
    // The comma keeps the reset under the same condition as the push, so the next run starts from
    // zero.
    if (last) sums.push_back(Money(sum)), sum = 0;
  }
  return sums;
}

TEST(BandLayoutTest, TwoLevelGroupsBreakPagesAndSumPerGroup) {
  EnsureApplication();
  std::vector<Sale> sales = Sales();
  auto data = SalesData(sales);
  TQuickRep report(kGrouped);
  report.BindDataSet("Lines", data.get());
  PageModel model = report.Prepare();

  // At least four pages give the loop a first, a last and two middle ones. ASSERT stops the test
  // here if the run came out short.
  ASSERT_GT(model.pages.size(), 3u);
  EXPECT_EQ(report.PageCount(), static_cast<int>(model.pages.size()));
  // Letter paper, 215.9 by 279.4 mm, in tenths of a millimetre.
  EXPECT_EQ(model.width, 2159);
  EXPECT_EQ(model.height, 2794);
  const int body_limit = 2794 - 100 - 100;  // bottom margin and page footer
  int details = 0;
  for (size_t p = 0; p < model.pages.size(); ++p) {
    const Page& page = model.pages[p];
    SCOPED_TRACE("page " + std::to_string(p + 1));
    EXPECT_EQ(ItemsNamed(page, "HeaderText").size(), 1u);
    EXPECT_EQ(ItemsNamed(page, "TitleText").size(), p == 0 ? 1u : 0u);
    EXPECT_EQ(ItemsNamed(page, "AmountCaption").size(), 1u);
    auto footer = ItemsNamed(page, "PageNo");
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_EQ(footer[0]->text, QStringLiteral("หน้า %1").arg(p + 1));
    // The footer band starts at 2594 and its text 2 mm lower, at 2614.
    EXPECT_EQ(footer[0]->box.top(), 2794 - 100 - 100 + 20);
    for (const PlacedItem& item : page.items) {
      if (item.name == "PageNo") continue;
      // QRect::bottom() is the last row inside the box, so the edge itself is one further down.
      EXPECT_LE(item.box.bottom() + 1, body_limit) << item.name.toStdString();
    }
    details += static_cast<int>(ItemsNamed(page, "Amount").size());
    // The page header is on top, then (first page) the title.
    EXPECT_EQ(ItemsNamed(page, "HeaderText")[0]->box.top(), 100 + 10);
  }
  // Added up over the pages, so that a record lost or printed twice at a page break shows.
  EXPECT_EQ(details, 250);
  EXPECT_EQ(TextsNamed(model, "LineNo").back(), "250");
  QString date = TextsNamed(model, "PrintDate")[0];
  // Years print in the Buddhist era, 543 ahead of the Gregorian: 2008 is 2551. One year less is
  // accepted because midnight may pass between Prepare and this check.
  EXPECT_TRUE(date.endsWith(QString::number(QDate::currentDate().year() + 543)) ||
              date.endsWith(QString::number(QDate::currentDate().year() + 542)))  // New Year's Eve
      << date.toStdString();
  EXPECT_EQ(date.size(), 10);

  EXPECT_EQ(TextsNamed(model, "CitySum"), RunSums(sales, true));
  EXPECT_EQ(TextsNamed(model, "RegionSum"), RunSums(sales, false));
  // A footer prints with its group's last record current.
  EXPECT_EQ(TextsNamed(model, "RegionOfFooter"), (std::vector<QString>{"R0", "R1", "R2", "R3"}));
  // One header for each region's run; a header repeated on a new page would raise the count.
  EXPECT_EQ(TextsNamed(model, "RegionName").size(), 4u);
  EXPECT_EQ(TextsNamed(model, "CityName").size(), RunSums(sales, true).size());
  double total = 0;
  for (const Sale& sale : sales) total += sale.amount;
  EXPECT_EQ(TextsNamed(model, "GrandTotal"), std::vector<QString>{Money(total)});
  EXPECT_EQ(ItemsNamed(model.pages.back(), "Summary").size(), 1u);  // its colour
}

// A layout with a text of the record's NAME in a band of every kind.
QString EveryBandLayout(const QTemporaryDir& dir) {
  static const char* const kBands[] = {"pageHeader", "title",       "columnHeader", "groupHeader",
                                       "detail",     "groupFooter", "summary",      "pageFooter"};
  QJsonArray bands;
  for (const char* type : kBands) {
    // Each text is named after its band, so that the test can look up what that band printed.
    QJsonObject text{{"type", "dbText"}, {"name", QString(type) + "Name"},
                     {"field", "NAME"},  {"left", 0},
                     {"top", 0},         {"width", 60},
                     {"height", 6}};
    QJsonObject band{{"name", type}, {"type", type}, {"height", 8}, {"elements", QJsonArray{text}}};
    if (QString(type) == "groupHeader") {
      band["groupField"] = "GROUP";
      // The header refers to its footer by band name, so this must match the entry in kBands.
      band["footer"] = "groupFooter";
    }
    bands.append(band);
  }
  QJsonObject layout{{"units", "mm"},
                     {"dataset", "Lines"},
                     {"bands", bands},
                     {"paper", QJsonObject{{"size", "Letter"}}}};
  const QString path = dir.filePath("every_band.report");
  QFile file(path);
  // EXPECT, because ASSERT needs a function returning void. The file closes as it goes out of
  // scope, so its content is written out before the caller opens the path.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(layout).toJson());
  return path;
}

TEST(BandLayoutTest, BandsBeforeTheDetailsReadTheFirstRecordAndAfterThemTheLast) {
  EnsureApplication();
  QTemporaryDir dir;
  auto data = MakeDataSet({{"GROUP", TFieldType::ftString, 4}, {"NAME", TFieldType::ftString, 10}},
                          {{VarFromString("G"), VarFromString("first")},
                           {VarFromString("G"), VarFromString("middle")},
                           {VarFromString("G"), VarFromString("last")}});
  TQuickRep report(EveryBandLayout(dir));
  report.BindDataSet("Lines", data.get());
  // Also when the caller left another record current.
  data->Last();
  PageModel model = report.Prepare();
  // Seven bands print once and the detail three times: 10 bands of 8 mm take 80 mm, well within a
  // Letter page. So the page header and footer have one text each.
  ASSERT_EQ(model.pages.size(), 1u);
  const std::map<QString, std::vector<QString>> expected{
      {"pageHeaderName", {"first"}},
      {"titleName", {"first"}},
      {"columnHeaderName", {"first"}},
      {"groupHeaderName", {"first"}},
      {"detailName", {"first", "middle", "last"}},
      {"groupFooterName", {"last"}},
      {"summaryName", {"last"}},
      {"pageFooterName", {"last"}}};
  for (const auto& [name, texts] : expected) {
    EXPECT_EQ(TextsNamed(model, name), texts) << name.toStdString();
  }
}

TEST(BandLayoutTest, PageHeaderAndFooterOptionsLeaveOutFirstHeaderAndLastFooter) {
  EnsureApplication();
  auto data = SalesData(Sales());
  TQuickRep report(kGrouped);
  report.BindDataSet("Lines", data.get());
  report.SetFirstPageHeader(false);
  report.SetLastPageFooter(false);
  PageModel model = report.Prepare();
  // With three pages or more, pages[1] is neither the first nor the last.
  ASSERT_GT(model.pages.size(), 2u);
  EXPECT_TRUE(ItemsNamed(model.pages[0], "HeaderText").empty());
  // With no header above it, the title band starts at the top margin, 100, and its text 20 below.
  EXPECT_EQ(ItemsNamed(model.pages[0], "TitleText")[0]->box.top(), 100 + 20);
  EXPECT_EQ(ItemsNamed(model.pages[1], "HeaderText").size(), 1u);
  EXPECT_EQ(ItemsNamed(model.pages[0], "PageNo").size(), 1u);
  EXPECT_TRUE(ItemsNamed(model.pages.back(), "PageNo").empty());
}

TEST(BandLayoutTest, DetailHeightSetPerRowByItsEvent) {
  EnsureApplication();
  // One region and one city throughout, so no group band comes between two rows and spoils the
  // distances measured below.
  std::vector<Sale> sales(60, Sale{"R", "C", 1});
  auto data = SalesData(sales);
  TQuickRep report(kGrouped);
  report.BindDataSet("Lines", data.get());
  // As the sale documents do: 25, 51 or 69 layout units by the row.
  std::vector<int> heights;
  std::vector<bool> passes;
  report.Band("Detail").BeforePrint = [&](TQRBand& band, bool&) {
    static constexpr int kUnits[] = {25, 51, 69};
    // A layout unit is 1/96 inch, so 25, 51 and 69 units are about 66, 135 and 183 tenths of a
    // millimetre.
    band.SetHeight(Length::In(ReportUnit::kLayout, kUnits[report.RecordNumber() % 3]));
    // Recorded in the final pass alone, so that heights has one entry per printed row.
    if (report.FinalPass()) heights.push_back(kUnits[report.RecordNumber() % 3]);
    passes.push_back(report.FinalPass());
  };
  PageModel model = report.Prepare();
  // 60 rows in each of two passes.
  EXPECT_EQ(passes.size(), 120u);  // the counting pass fires it too
  EXPECT_FALSE(passes.front());
  ASSERT_EQ(heights.size(), 60u);
  int checked = 0;
  for (const Page& page : model.pages) {
    auto rows = ItemsNamed(page, "Amount");
    for (size_t i = 1; i < rows.size(); ++i) {
      // The distance between two tops is the height of the upper row, which is the one checked
      // stands for. Boxes lie on whole tenths, hence the tolerance of 1.
      EXPECT_NEAR(rows[i]->box.top() - rows[i - 1]->box.top(), heights[checked] * 254.0 / 96, 1);
      ++checked;
    }
    // The last row of a page has no row below it to measure against, but its height must still be
    // stepped over to stay in line with the next page.
    ++checked;
  }
  EXPECT_EQ(checked, 60);
  EXPECT_GT(model.pages.size(), 1u);
}

TEST(BandLayoutTest, EmptyDataPrintsFrameOnlyWithPrintIfEmpty) {
  EnsureApplication();
  auto data = SalesData({});
  TQuickRep report(kGrouped);
  report.BindDataSet("Lines", data.get());
  // Without PrintIfEmpty an empty dataset gives no pages at all, not even a header.
  EXPECT_TRUE(report.Prepare().pages.empty());

  report.SetPrintIfEmpty(true);
  PageModel model = report.Prepare();
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_EQ(ItemsNamed(model.pages[0], "HeaderText").size(), 1u);
  EXPECT_EQ(ItemsNamed(model.pages[0], "PageNo").size(), 1u);
  EXPECT_TRUE(ItemsNamed(model.pages[0], "Amount").empty());
  EXPECT_TRUE(ItemsNamed(model.pages[0], "CitySum").empty());
  // The summary still prints, with its sum at the starting zero.
  EXPECT_EQ(TextsNamed(model, "GrandTotal"), std::vector<QString>{"0.00"});
}

TEST(BandLayoutTest, EventsStopBandsAndRuns) {
  EnsureApplication();
  auto data = SalesData(Sales());
  TQuickRep report(kGrouped);
  report.BindDataSet("Lines", data.get());
  report.Band("Detail").BeforePrint = [&](TQRBand&, bool& print) {
    // Keeps 125 of the 250 records. The answer depends on the record number alone, so both passes
    // can lay out the same rows.
    print = report.RecordNumber() % 2 == 0;
  };
  report.Element<TQRLabel>("TitleText").SetCaption("ชื่อใหม่");
  PageModel model = report.Prepare();
  EXPECT_EQ(TextsNamed(model, "Amount").size(), 125u);
  EXPECT_EQ(TextsNamed(model, "TitleText"), std::vector<QString>{"ชื่อใหม่"});
  // Sums count every record, printed or not.
  EXPECT_EQ(TextsNamed(model, "RegionSum"), RunSums(Sales(), false));

  report.BeforePrint = [](TQuickRep&, bool& print) { print = false; };
  EXPECT_TRUE(report.Prepare().pages.empty());
}

TEST(BandLayoutTest, DatasetSetByCodeFeedsGroupsAndSums) {
  EnsureApplication();
  std::vector<Sale> sales = Sales();
  auto data = SalesData(sales);
  TQuickRep report(kGrouped);
  // The dataset is given without the name "Lines": the report's own aggregates and groups can use
  // it, but an element that looks for that name finds nothing.
  report.SetDataSet(data.get());
  PageModel model = report.Prepare();
  EXPECT_EQ(TextsNamed(model, "RegionSum"), RunSums(sales, false));
  EXPECT_TRUE(TextsNamed(model, "Amount").empty());  // its dataset is bound by name only
}

TEST(BandLayoutTest, DetailWithoutDatasetPrintsOnce) {
  EnsureApplication();
  TQuickRep report(kGrouped);
  PageModel model = report.Prepare();
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_EQ(TextsNamed(model, "LineNo"), std::vector<QString>{"1"});
  EXPECT_TRUE(TextsNamed(model, "Amount").empty());
}

TEST(BandLayoutTest, DateElementsPrintTheDayTheProgramWorksOn) {
  EnsureApplication();
  TQuickRep report(kGrouped);
  // 6 March 2008 prints day first with the year 2008 + 543 = 2551.
  SetRunDate([] { return plat::EncodeDate(2008, 3, 6); });
  EXPECT_EQ(TextsNamed(report.Prepare(), "PrintDate"), std::vector<QString>{"06/03/2551"});
  // An empty function brings back the current date. The run date outlives the report, so left in
  // place it would reach later tests; the EXPECT above lets this line run even when it fails.
  SetRunDate({});
  const QString today = TextsNamed(report.Prepare(), "PrintDate").at(0);
  EXPECT_TRUE(today.endsWith(QString::number(QDate::currentDate().year() + 543)) ||
              today.endsWith(QString::number(QDate::currentDate().year() + 542)))
      << today.toStdString();
}

TEST(BandLayoutTest, AutoSizeKeepsTheEdgeItsAlignmentNames) {
  EnsureApplication();
  TQuickRep report(kGrouped);
  TQRLabel& title = report.Element<TQRLabel>("TitleText");  // 0 to 195 mm
  title.SetAutoSize(true);
  struct AlignCase {
    Qt::Alignment alignment;
    int left, right;  // -1: follows the text's width
  };
  // The full box is 1950 wide from the margin at 100, so its right edge is 100 + 1950 - 1 = 2049,
  // as QRect::right() is the last column inside.
  for (AlignCase c : {AlignCase{Qt::AlignLeft, 100, -1}, AlignCase{Qt::AlignRight, -1, 2049},
                      AlignCase{Qt::AlignHCenter, -1, -1}}) {
    title.SetAlignment(c.alignment);
    // The box is copied, because the page model is a temporary that ends with this statement.
    QRect box = ItemsNamed(report.Prepare().pages[0], "TitleText")[0]->box;
    EXPECT_GT(box.width(), 300);
    // Far below the full 1950, so the box has shrunk to its text.
    EXPECT_LT(box.width(), 1000);
    if (c.left >= 0) {
      EXPECT_EQ(box.left(), c.left);
    }
    if (c.right >= 0) {
      EXPECT_EQ(box.right(), c.right);
    }
    if (c.alignment == Qt::AlignHCenter) {
      // The middle of the full box, 100 + 1950 / 2 = 1075; halving and rounding may shift it a
      // little.
      EXPECT_NEAR(box.center().x(), 100 + 975, 2);
    }
  }
}

// A text too wide shrinks, but no further than a size legible on paper,
// stays on the baseline it would have had, and what still does not fit is
// cut with a visible mark.
TEST(BandLayoutTest, ALongTextPrintsSmallerAndAShortOneAsItIs) {
  EnsureApplication();
  TQuickRep report(kGrouped);
  TQRLabel& header = report.Element<TQRLabel>("HeaderText");  // 100 mm wide
  const QString thai_line = QString::fromUtf8("สารานุกรมประวัติศาสตร์ไทยฉบับสมบูรณ์ เล่มที่ ๑๒");
  struct ShrinkCase {
    QString caption;
    bool smaller;
    bool cut;
  };
  // Set by the case that fits, which must therefore stay first in the list: the shrunk cases are
  // measured against it.
  double row_baseline = 0;
  for (const ShrinkCase& c :
       {ShrinkCase{QString::fromUtf8("บริษัท ตัวอย่าง จำกัด"), false, false},
        ShrinkCase{thai_line + " / " + thai_line.left(20), true, false},
        ShrinkCase{thai_line + " / " + thai_line + " / " + thai_line, true, true}}) {
    SCOPED_TRACE(c.caption.toStdString());
    header.SetCaption(c.caption);
    const PageModel model = report.Prepare();
    const PlacedItem& item = *ItemsNamed(model.pages[0], "HeaderText")[0];
    EXPECT_EQ(item.font.point_size < header.Font().point_size, c.smaller);
    EXPECT_LE(TextWidth(item.font, item.text), item.box.width());
    // No text goes below 6.5 points; the small allowance is for floating-point error.
    EXPECT_GE(DeviceFont(item.font).pointSizeF(), 6.5 - 1e-9);
    // A cut text ends in an ellipsis, and even with that mark it is shorter than its caption.
    EXPECT_EQ(item.text.endsWith(QChar(0x2026)), c.cut);
    EXPECT_EQ(item.text.size() < c.caption.size(), c.cut);
    // The baseline of the row: where the text that fits has it.
    const double baseline = item.box.top() + TextAscent(item.font);
    if (!c.smaller) row_baseline = baseline;
    EXPECT_NEAR(baseline, row_baseline, 1);
  }
}

}  // namespace
}  // namespace plat::report
