/*
 * Shows a PageSource one page at a time and counts its pages in short timed steps, with the event
 * loop running between them. Buttons and keys lead to ShowPage, SetZoom or ShowLastPage, which end
 * in Render; Render refreshes the labels through ShowProgress and then draws the current page.
 * Work that needs the full page count waits in when_counted_, which CountThen fills and CountOn
 * runs. Detach, Fail and closeEvent drop pages_; from then on PageCount gives 0 and Counting gives
 * false, so later calls find an empty window.
 */
#include "platform/report/preview_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/report/page_painter.h"
#include "platform/ui/data_aware/user_action.h"

namespace plat::report {
namespace {

constexpr double kScreenDpi = 96;
// Zooming in from 1.0 gives 1.25, 1.5625 and so on up to about 3.81, then the limit 4.0; zooming
// out from there gives 3.2, not 3.81 again.
constexpr double kMinZoom = 0.25, kMaxZoom = 4.0, kZoomStep = 1.25;
// Pages are counted before the window first shows for at most this long (a
// short report is then whole at once), later in steps of this long, each
// followed by the clerk's events.
constexpr int kFirstCountMs = 200, kCountStepMs = 40;

}  // namespace

TQRPreview::TQRPreview(PageModel model, std::function<void(QWidget*)> print,
                       std::function<void()> closed)
    : TQRPreview(std::make_unique<ModelPages>(std::move(model)), std::move(print),
                 std::move(closed)) {}

TQRPreview::TQRPreview(std::unique_ptr<PageSource> pages, std::function<void(QWidget*)> print,
                       std::function<void()> closed)
    : pages_(std::move(pages)), print_(std::move(print)), closed_(std::move(closed)) {
  // Qt deletes the window after an accepted close, so it must be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("ตัวอย่างก่อนพิมพ์"));
  auto* layout = new QVBoxLayout(this);
  toolbar_ = new QWidget(this);
  auto* tools = new QHBoxLayout(toolbar_);
  tools->setContentsMargins(0, 0, 0, 0);
  connect(AddButton("first", "|<", "หน้าแรก"), &QToolButton::clicked, this, [this] { ShowPage(0); });
  connect(AddButton("prior", "<", "หน้าก่อน"), &QToolButton::clicked, this,
          [this] { ShowPage(page_index_ - 1); });
  page_label_ = new QLabel(toolbar_);
  page_label_->setObjectName("pageLabel");
  // Wide enough for thousands of pages, so the buttons after it stay put
  // while the pages are counted.
  page_label_->setMinimumWidth(
      page_label_->fontMetrics().horizontalAdvance(QStringLiteral("หน้า 00000 / 00000")));
  tools->addWidget(page_label_);
  connect(AddButton("next", ">", "หน้าถัดไป"), &QToolButton::clicked, this,
          [this] { ShowPage(page_index_ + 1); });
  connect(AddButton("last", ">|", "หน้าสุดท้าย"), &QToolButton::clicked, this,
          &TQRPreview::ShowLastPage);
  connect(AddButton("zoomOut", "-", "ย่อ"), &QToolButton::clicked, this,
          [this] { SetZoom(zoom_ / kZoomStep); });
  zoom_label_ = new QLabel(toolbar_);
  zoom_label_->setObjectName("zoomLabel");
  tools->addWidget(zoom_label_);
  connect(AddButton("zoomIn", "+", "ขยาย"), &QToolButton::clicked, this,
          [this] { SetZoom(zoom_ * kZoomStep); });
  // A printer that fails is told in a box; the preview stays for another try.
  connect(AddButton("print", "พิมพ์", "พิมพ์"), &QToolButton::clicked, this, [this] {
    // The inner test matters after Detach: with the pages gone CountThen runs this at once, and
    // print_ is then null.
    CountThen([this] {
      plat::ui::RunUserAction([this] {
        if (print_) print_(this);
      });
    });
  });
  connect(AddButton("close", "ปิด", "ปิด"), &QToolButton::clicked, this, &QWidget::close);
  progress_label_ = new QLabel(toolbar_);
  progress_label_->setObjectName("progress");
  tools->addWidget(progress_label_);
  stop_button_ = AddButton("stop", "หยุด", "หยุดสร้างหน้า");
  connect(stop_button_, &QToolButton::clicked, this, &TQRPreview::PauseCounting);
  tools->addStretch();
  layout->addWidget(toolbar_);
  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignHCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  page_view_ = new QLabel;
  page_view_->setObjectName("page");
  // The scroll area takes ownership, which is why the label is made without a parent.
  scroll_->setWidget(page_view_);
  layout->addWidget(scroll_);
  resize(900, 700);
  count_timer_ = new QTimer(this);
  // CountOn starts the timer again after each step while pages remain, so counting ends by itself.
  count_timer_->setSingleShot(true);
  connect(count_timer_, &QTimer::timeout, this, [this] { CountOn(kCountStepMs); });
  // Must come after the labels, the stop button and the timer exist, since CountOn and Fail use
  // them.
  CountOn(kFirstCountMs);
  Render();
}

QToolButton* TQRPreview::AddButton(const QString& name, const QString& text, const QString& tip) {
  auto* button = new QToolButton(toolbar_);
  button->setObjectName(name);
  button->setText(text);
  button->setToolTip(tip);
  toolbar_->layout()->addWidget(button);
  return button;
}

void TQRPreview::ShowPage(int index) {
  // The inner max keeps the upper bound at 0 when there are no pages, as std::clamp needs low <=
  // high. With 5 pages, index 7 becomes 4 and -1 becomes 0, so callers need no range check.
  page_index_ = std::clamp(index, 0, std::max(0, PageCount() - 1));
  Render();
}

void TQRPreview::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  Render();
}

// The owner calls this before close(): with closed_ cleared, closeEvent no longer calls back into
// the report.
void TQRPreview::Detach() {
  print_ = nullptr;
  closed_ = nullptr;
  count_timer_->stop();
  pages_.reset();
  Render();
}

void TQRPreview::ShowLastPage() {
  ShowPage(PageCount() - 1);
  // PageCount is read again when the lambda runs: with 40 of 90 pages counted, index 39 shows now
  // and index 89 at the end.
  CountThen([this] { ShowPage(PageCount() - 1); });
}

void TQRPreview::CountOn(int milliseconds) {
  if (!Counting() || paused_) return;
  if (!plat::ui::RunUserAction([&] { pages_->CountUntil(QDeadlineTimer(milliseconds)); })) {
    Fail();
    return;
  }
  ShowProgress();
  if (Counting()) {
    count_timer_->start(0);
  } else if (when_counted_) {
    // Moved out and cleared before the call, because the action may itself call CountThen or close
    // the window; a moved-from std::function is not sure to be empty.
    std::function<void()> then = std::move(when_counted_);
    when_counted_ = nullptr;
    then();
  }
}

void TQRPreview::CountThen(std::function<void()> then) {
  if (!Counting()) {
    then();
    return;
  }
  // Only one action waits at a time; a print asked for after a jump to the last page replaces the
  // jump.
  when_counted_ = std::move(then);
  paused_ = false;
  ShowProgress();
  count_timer_->start(0);
}

void TQRPreview::PauseCounting() {
  count_timer_->stop();
  paused_ = true;
  // Stopping also cancels the waiting print or jump; counting resumes only through CountThen.
  when_counted_ = nullptr;
  ShowProgress();
}

// Leaves closed_ set, so the queued close still tells the owner through closeEvent.
void TQRPreview::Fail() {
  PauseCounting();
  // A page made or printed now would read the failed data again, and tell
  // it again.
  print_ = nullptr;
  pages_.reset();
  // Not at once: the failure may come while the window is being made.
  QMetaObject::invokeMethod(
      this,
      [this] {
        emit Failed();
        close();
      },
      Qt::QueuedConnection);
}

void TQRPreview::ShowProgress() {
  const int shown = PageCount() == 0 ? 0 : page_index_ + 1;
  page_label_->setText(Counting() ? QStringLiteral("หน้า %1 / …").arg(shown)
                                  : QStringLiteral("หน้า %1 / %2").arg(shown).arg(PageCount()));
  progress_label_->setText(
      paused_ ? QStringLiteral("หยุดสร้างหน้าไว้ที่ %1 หน้า (ยังไม่ครบ)").arg(PageCount())
              : QStringLiteral("กำลังสร้างหน้า… %1").arg(PageCount()));
  progress_label_->setVisible(Counting());
  stop_button_->setVisible(Counting() && !paused_);
}

void TQRPreview::Render() {
  ShowProgress();
  zoom_label_->setText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
  if (PageCount() == 0) {
    page_view_->setPixmap(QPixmap());
    page_view_->resize(0, 0);
    return;
  }
  // Zoom 1.25 on a screen with pixel ratio 2 gives 96 * 1.25 * 2 = 240 dpi.
  double dpi = kScreenDpi * zoom_ * devicePixelRatioF();
  QImage image;
  if (!plat::ui::RunUserAction([&] {
        image = RenderPage(pages_->PageAt(page_index_), pages_->Width(), pages_->Height(), dpi);
      })) {
    Fail();
    return;
  }
  // Without the ratio the extra pixels would enlarge the page instead of sharpening it.
  image.setDevicePixelRatio(devicePixelRatioF());
  page_view_->setPixmap(QPixmap::fromImage(image));
  // The scroll area leaves its widget's size alone, so the label must follow the new pixmap
  // itself.
  page_view_->adjustSize();
}

void TQRPreview::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (painted_) return;
  painted_ = true;
  // After this paint has reached the screen.
  QTimer::singleShot(0, this, &TQRPreview::FirstPageShown);
}

void TQRPreview::closeEvent(QCloseEvent* event) {
  event->accept();
  // The window is deleted later; its pages go now, while their report lives.
  count_timer_->stop();
  pages_.reset();
  // Moved out first, so a second close event finds nothing to call and the callback runs once.
  std::function<void()> closed = std::move(closed_);
  closed_ = nullptr;
  print_ = nullptr;
  if (closed) closed();
}

void TQRPreview::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown:
      ShowPage(page_index_ + 1);
      break;
    case Qt::Key_PageUp:
      ShowPage(page_index_ - 1);
      break;
    case Qt::Key_Home:
      ShowPage(0);
      break;
    case Qt::Key_End:
      ShowLastPage();
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

}  // namespace plat::report
