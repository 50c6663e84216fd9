#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include "platform/dialogs/headless_dialogs.h"
#include "platform/report/custom_element.h"
#include "platform/report/page_painter.h"
#include "platform/report/report.h"
#include "platform/report/preview_window.h"
#include "platform/report/report_test_support.h"
#include "platform/rtl/exception.h"

// The preview window and custom elements, on the grouped test layout with a
// custom element in its detail band added by code.
namespace plat::report {
namespace {

using testing::EnsureApplication;
using testing::ItemsNamed;
using testing::MakeDataSet;

const QString kGrouped = QStringLiteral(RZ_TESTDATA_DIR "/grouped.report");

std::unique_ptr<plat::testing::ArrayDataSet> Rows(int count) {
  std::vector<std::vector<Variant>> rows;
  for (int i = 0; i < count; ++i) {
    rows.push_back({VarFromString("R" + std::to_string(i / 40)),
                    VarFromString("C" + std::to_string(i / 10)), VarFromFloat(i)});
  }
  return MakeDataSet({{"REGION", TFieldType::ftString, 10},
                      {"CITY", TFieldType::ftString, 10},
                      {"AMOUNT", TFieldType::ftFloat}},
                     rows);
}

template <class T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

TEST(PreviewTest, NavigatesZoomsAndReportsItsClosing) {
  EnsureApplication();
  auto data = Rows(120);
  auto report = std::make_unique<TQuickRep>(kGrouped);
  report->BindDataSet("Lines", data.get());
  bool closed = false;
  // As the printouts do: they free themselves when the preview closes.
  report->AfterPreview = [&] {
    closed = true;
    report.reset();
  };
  report->Preview();
  TQRPreview* window = report->PreviewWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_GT(window->PageCount(), 2);
  QLabel* page_label = Child<QLabel>(window, "pageLabel");
  EXPECT_EQ(page_label->text(), QStringLiteral("หน้า 1 / %1").arg(window->PageCount()));
  Child<QToolButton>(window, "next")->click();
  EXPECT_EQ(window->PageIndex(), 1);
  Child<QToolButton>(window, "last")->click();
  EXPECT_EQ(window->PageIndex(), window->PageCount() - 1);
  Child<QToolButton>(window, "next")->click();
  EXPECT_EQ(window->PageIndex(), window->PageCount() - 1);
  Child<QToolButton>(window, "first")->click();
  Child<QToolButton>(window, "prior")->click();
  EXPECT_EQ(window->PageIndex(), 0);
  Child<QToolButton>(window, "zoomIn")->click();
  EXPECT_EQ(Child<QLabel>(window, "zoomLabel")->text(), "125%");
  QPixmap shot = window->grab();
  EXPECT_FALSE(shot.isNull());
  testing::SaveShot(shot.toImage(), "preview.png");

  Child<QToolButton>(window, "close")->click();
  EXPECT_TRUE(closed);
  EXPECT_EQ(report, nullptr);
}

// A printer that fails (a PDF file that cannot be written, a printer gone)
// is told in an error box; the preview stays open for another try.
TEST(PreviewTest, AFailedPrintIsShownAndThePreviewStays) {
  EnsureApplication();
  plat::HeadlessDialogs dialogs;
  PageModel model;
  model.width = 2100;
  model.height = 2970;
  model.pages.resize(1);
  int tries = 0;
  auto* window = new TQRPreview(
      model,
      [&](QWidget*) {
        ++tries;
        throw Exception("Printing in progress failed");
      },
      [] {});
  window->show();
  EXPECT_NO_THROW(Child<QToolButton>(window, "print")->click());
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Printing in progress failed"});
  EXPECT_TRUE(window->isVisible());
  window->close();
}

// Pages whose data cannot be read past the first page: counting fails, and
// so does making a page; every read is counted.
class UnreadablePages : public PageSource {
 public:
  explicit UnreadablePages(int& reads) : reads_(reads) {}
  int PageCount() const override { return 1; }
  bool Counted() const override { return false; }
  bool CountUntil(QDeadlineTimer) override { Fail(); }
  const Page& PageAt(int) override { Fail(); }

 private:
  [[noreturn]] void Fail() {
    ++reads_;
    throw Exception("Invalid page 265 in table product");
  }
  int& reads_;
};

// Data that cannot be read while the window is being made: the one box
// tells it, nothing reads the data again, and the window's maker, which
// could only connect once the window was made, hears of the failure as the
// window closes.
TEST(PreviewTest, DataThatCannotBeReadIsToldOnceAndTheWindowCloses) {
  EnsureApplication();
  plat::HeadlessDialogs dialogs;
  int reads = 0;
  bool closed = false;
  QPointer<TQRPreview> window = new TQRPreview(std::make_unique<UnreadablePages>(reads), nullptr,
                                               [&] { closed = true; });
  int failed = 0;
  QObject::connect(window, &TQRPreview::Failed, [&] { ++failed; });
  EXPECT_EQ(reads, 1);
  window->show();
  Child<QToolButton>(window, "print")->click();
  Child<QToolButton>(window, "last")->click();
  EXPECT_EQ(reads, 1);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Invalid page 265 in table product"});
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(closed);
  EXPECT_EQ(window, nullptr);
}

TEST(PreviewTest, ReportFreedWhilePreviewOpenClosesItQuietly) {
  EnsureApplication();
  auto report = std::make_unique<TQuickRep>(kGrouped);
  bool closed = false;
  report->AfterPreview = [&] { closed = true; };
  report->Preview();
  QPointer<TQRPreview> window = report->PreviewWindow();
  report.reset();
  EXPECT_FALSE(closed);
  EXPECT_FALSE(window->isVisible());
}

// Prints the amount of the record current in the final pass as a black box
// as wide as the amount in millimetres.
class AmountBox : public CustomPrintable {
 public:
  explicit AmountBox(TDataSet& data) : data_(data) {}
  CustomPaint Print(const PrintContext& context, QRect& box) override {
    EXPECT_TRUE(context.final_pass);
    ++calls;
    box.setWidth(static_cast<int>(data_.FieldByName("AMOUNT")->AsFloat() * 10));
    return [this](QPainter& painter, const QRectF& device_box, const PrinterFacts& facts) {
      ++facts_seen;
      EXPECT_FALSE(facts.is_printer_canvas);
      painter.fillRect(device_box, Qt::black);
    };
  }
  int calls = 0;
  int facts_seen = 0;

 private:
  TDataSet& data_;
};

TEST(PreviewTest, CustomElementsPrintInTheFinalPassWithTheirRecord) {
  EnsureApplication();
  auto data = Rows(20);
  TQuickRep report(kGrouped);
  report.BindDataSet("Lines", data.get());
  auto custom = std::make_unique<TQRCustom>("Bar");
  custom->SetLeft(Length::Mm(40));
  custom->SetHeight(Length::Mm(4));
  TQRCustom& element = static_cast<TQRCustom&>(report.Band("Detail").Add(std::move(custom)));
  auto box = std::make_unique<AmountBox>(*data);
  AmountBox& printable = *box;
  element.Attach(std::move(box));

  PageModel model = report.Prepare();
  EXPECT_EQ(printable.calls, 20);
  auto bars = ItemsNamed(model.pages[0], "Bar");
  ASSERT_EQ(bars.size(), 20u);
  EXPECT_EQ(bars[12]->box.width(), 120);
  QImage image = RenderPage(model, 0, 254);
  EXPECT_EQ(printable.facts_seen, 20);
  const QRect& twelve = bars[12]->box;
  EXPECT_EQ(qGray(image.pixel(twelve.left() + 110, twelve.top() + 20)), 0);
  EXPECT_EQ(qGray(image.pixel(twelve.left() + 130, twelve.top() + 20)), 255);
}

}  // namespace
}  // namespace plat::report
