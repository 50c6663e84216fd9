#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include "platform/report/page_output.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/preview_window.h"
#include "platform/report/report.h"
#include "platform/report/report_run.h"
#include "platform/report/report_test_support.h"
#include "platform/report/run_date.h"

// Pages made when they are asked for: a run of a few hundred grouped rows
// (page breaks inside groups, group sums that run over pages), its pages
// made in any order against the same report's pages made in one go, its
// PDF, and its preview counting and stopped.
namespace plat::report {
namespace {

using testing::EnsureApplication;
using testing::MakeDataSet;
using testing::PdfText;
using testing::RunTool;

const QString kGrouped = QStringLiteral(RZ_TESTDATA_DIR "/grouped.report");
constexpr int kRows = 250;

std::unique_ptr<plat::testing::ArrayDataSet> Rows() {
  std::vector<std::vector<Variant>> rows;
  for (int i = 0; i < kRows; ++i) {
    rows.push_back({VarFromString("R" + std::to_string(i / 90)),
                    VarFromString("C" + std::to_string(i / 17)), VarFromFloat(i * 1.25)});
  }
  return MakeDataSet({{"REGION", TFieldType::ftString, 10},
                      {"CITY", TFieldType::ftString, 10},
                      {"AMOUNT", TFieldType::ftFloat}},
                     rows);
}

// What a page shows, item by item.
std::vector<QString> Drawn(const Page& page) {
  std::vector<QString> drawn;
  for (const PlacedItem& item : page.items) {
    drawn.push_back(QStringLiteral("%1 %2,%3 %4x%5 %6")
                        .arg(item.name)
                        .arg(item.box.left())
                        .arg(item.box.top())
                        .arg(item.box.width())
                        .arg(item.box.height())
                        .arg(item.text));
  }
  return drawn;
}

class ReportRunTest : public ::testing::Test {
 protected:
  ReportRunTest() {
    EnsureApplication();
    report_.BindDataSet("Lines", data_.get());
  }
  std::unique_ptr<plat::testing::ArrayDataSet> data_ = Rows();
  TQuickRep report_{kGrouped};
};

TEST_F(ReportRunTest, PagesMadeOnDemandInAnyOrderAreThePagesOfTheWholeRun) {
  const PageModel whole = report_.Prepare();
  ASSERT_GT(whole.pages.size(), 5u);
  data_->MoveBy(7);  // the clerk's record, which the run puts back

  ReportRun run(report_, RunStarted());
  // The first page exists before the others are counted.
  EXPECT_FALSE(run.Counted());
  EXPECT_EQ(run.PageCount(), 1);
  EXPECT_EQ(Drawn(run.PageAt(0)), Drawn(whole.pages[0]));
  EXPECT_EQ(report_.PageCount(), 0);
  EXPECT_FALSE(run.CountUntil(QDeadlineTimer(0)));  // one page further
  EXPECT_EQ(run.PageCount(), 2);
  while (!run.CountUntil(QDeadlineTimer(QDeadlineTimer::Forever))) {
  }
  ASSERT_EQ(run.PageCount(), static_cast<int>(whole.pages.size()));
  EXPECT_EQ(report_.PageCount(), run.PageCount());
  // Backwards, then every third page: each made from where it starts, with
  // its groups' running sums, line numbers and page number.
  for (int i = run.PageCount() - 1; i >= 0; --i) {
    EXPECT_EQ(Drawn(run.PageAt(i)), Drawn(whole.pages[i])) << "page " << i + 1;
  }
  for (int i = 0; i < run.PageCount(); i += 3) {
    EXPECT_EQ(Drawn(run.PageAt(i)), Drawn(whole.pages[i])) << "page " << i + 1;
  }
  EXPECT_EQ(data_->RecNo(), 8);
}

// The streamed PDF against the PDF of the pages made in one go, page for
// page as pdftotext reads them; a progress that says stop ends the file
// after that page.
TEST_F(ReportRunTest, StreamedPdfIsThePdfOfTheWholeRunAndStopsWhenTold) {
  QTemporaryDir dir;
  const PageModel whole = report_.Prepare();
  WritePdf(whole, dir.filePath("whole.pdf"));
  report_.ExportToPdf(dir.filePath("streamed.pdf"));
  const QStringList expected = PdfText(dir.filePath("whole.pdf")).split('\f');
  const QStringList streamed = PdfText(dir.filePath("streamed.pdf")).split('\f');
  ASSERT_EQ(streamed.size(), static_cast<qsizetype>(whole.pages.size()) + 1);
  EXPECT_EQ(streamed, expected);
  EXPECT_TRUE(streamed.at(streamed.size() - 2).contains(QStringLiteral("รวมทั้งสิ้น")));

  ReportRun run(report_, RunStarted());
  int told = 0;
  WritePdf(run, dir.filePath("stopped.pdf"), [&](int drawn, int) {
    ++told;
    return drawn < 3;
  });
  EXPECT_EQ(told, 3);
  EXPECT_TRUE(RunTool("pdfinfo", {dir.filePath("stopped.pdf")}).contains(QRegularExpression("Pages:\\s+3\\n")));
  EXPECT_EQ(PdfText(dir.filePath("stopped.pdf")).split('\f').mid(0, 3), expected.mid(0, 3));
}

// A run stopped mid-way keeps the pages counted so far as its pages.
TEST_F(ReportRunTest, StoppedRunKeepsThePagesCountedSoFar) {
  ReportRun run(report_, RunStarted());
  for (int i = 0; i < 3; ++i) run.CountUntil(QDeadlineTimer(0));
  run.StopCounting();
  EXPECT_TRUE(run.Counted());
  EXPECT_EQ(run.PageCount(), 4);
  EXPECT_TRUE(run.CountUntil(QDeadlineTimer(QDeadlineTimer::Forever)));
  EXPECT_EQ(run.PageCount(), 4);
  EXPECT_EQ(report_.PageCount(), 4);
}

// A detail band that takes two milliseconds to print: the preview opens on its
// first page while its pages are still being counted.
class SlowPreviewTest : public ReportRunTest {
 protected:
  SlowPreviewTest() {
    report_.Band("Detail").BeforePrint = [](TQRBand&, bool&) { QThread::msleep(2); };
  }
  template <class T>
  T& Child(const char* name) {
    T* child = report_.PreviewWindow()->findChild<T*>(name);
    if (child == nullptr) throw std::runtime_error(name);
    return *child;
  }
};

// The stop pauses the counting: the pages counted so far are not the run,
// so the label gives no total and the last page counts on to the run's end.
TEST_F(SlowPreviewTest, ShowsItsFirstPageAndProgressWhileCountingAndPausesAtTheStop) {
  const int pages = static_cast<int>(report_.Prepare().pages.size());
  report_.Preview();
  TQRPreview* window = report_.PreviewWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Counting());
  const int known = window->PageCount();
  EXPECT_LT(known, 15);
  EXPECT_FALSE(Child<QLabel>("page").pixmap().isNull());
  EXPECT_TRUE(Child<QLabel>("progress").isVisibleTo(window));
  EXPECT_TRUE(Child<QLabel>("progress").text().startsWith(QStringLiteral("กำลังสร้างหน้า")));
  EXPECT_EQ(Child<QLabel>("pageLabel").text(), QStringLiteral("หน้า 1 / …"));
  EXPECT_TRUE(Child<QToolButton>("stop").isVisibleTo(window));
  testing::SaveShot(window->grab().toImage(), "preview_counting.png");

  Child<QToolButton>("stop").click();
  EXPECT_TRUE(window->Paused());
  EXPECT_TRUE(Child<QLabel>("progress").isVisibleTo(window));
  EXPECT_TRUE(Child<QLabel>("progress").text().contains(QStringLiteral("ยังไม่ครบ")));
  EXPECT_FALSE(Child<QToolButton>("stop").isVisibleTo(window));
  const int stopped = window->PageCount();
  EXPECT_GE(stopped, known);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->PageCount(), stopped);
  EXPECT_EQ(Child<QLabel>("pageLabel").text(), QStringLiteral("หน้า 1 / …"));
  testing::SaveShot(window->grab().toImage(), "preview_paused.png");
  Child<QToolButton>("last").click();
  EXPECT_TRUE(Child<QToolButton>("stop").isVisibleTo(window));
  QDeadlineTimer limit(20000);
  while (window->Counting() && !limit.hasExpired()) QCoreApplication::processEvents();
  EXPECT_EQ(window->PageCount(), pages);
  EXPECT_EQ(window->PageIndex(), pages - 1);
  EXPECT_EQ(Child<QLabel>("pageLabel").text(), QStringLiteral("หน้า %1 / %1").arg(pages));
  window->close();
}

TEST_F(SlowPreviewTest, CountsOnBetweenTheClerksActionsToTheLastPage) {
  const int pages = static_cast<int>(report_.Prepare().pages.size());
  report_.Preview();
  TQRPreview* window = report_.PreviewWindow();
  ASSERT_TRUE(window->Counting());
  Child<QToolButton>("next").click();  // the clerk pages on meanwhile
  EXPECT_EQ(window->PageIndex(), 1);
  QDeadlineTimer limit(20000);
  while (window->Counting() && !limit.hasExpired()) QCoreApplication::processEvents();
  EXPECT_EQ(window->PageCount(), pages);
  EXPECT_EQ(Child<QLabel>("pageLabel").text(), QStringLiteral("หน้า 2 / %1").arg(pages));
  EXPECT_FALSE(Child<QLabel>("progress").isVisibleTo(window));
  window->close();
}

// Closing the dataset (a new search of the window that prints it) leaves
// nothing to make pages from: the preview closes.
TEST_F(ReportRunTest, PreviewClosesWhenItsDatasetCloses) {
  bool after_preview = false;
  report_.AfterPreview = [&] { after_preview = true; };
  report_.Preview();
  QPointer<TQRPreview> window = report_.PreviewWindow();
  ASSERT_NE(window, nullptr);
  data_->Close();
  EXPECT_FALSE(after_preview);  // not inside the closing
  QCoreApplication::processEvents();
  EXPECT_TRUE(after_preview);
  EXPECT_EQ(report_.PreviewWindow(), nullptr);
}

}  // namespace
}  // namespace plat::report
