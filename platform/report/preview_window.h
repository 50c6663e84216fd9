#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/report/page_model.h"
#include "platform/report/page_source.h"

class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;

namespace plat::report {

// The preview of a report run: one page at a time, with page navigation,
// zoom, a print button and a close button. Pages are made as they are shown;
// while the run still counts its pages the window counts on in short steps
// between the clerk's actions, shows how far it has come and offers a stop
// button. A stop only pauses the counting: the pages counted so far are not
// the whole run, so going to the last page or printing counts on to its end
// first (with the progress shown), and the page label gives no total until
// every page is counted. A run whose data fails to read is told in a box and
// the window closes: a printout with pages missing must not look whole. The
// window deletes itself when closed, after calling `closed`.
class TQRPreview : public QWidget {
  Q_OBJECT

 public:
  // `print` runs the report again to a printer; `closed` runs once when the
  // window closes.
  TQRPreview(std::unique_ptr<PageSource> pages, std::function<void(QWidget* window)> print,
             std::function<void()> closed);
  TQRPreview(PageModel model, std::function<void(QWidget* window)> print,
             std::function<void()> closed);

  int PageIndex() const { return page_index_; }
  // The pages known so far; all of them once Counting is false.
  int PageCount() const { return pages_ != nullptr ? pages_->PageCount() : 0; }
  // True until every page is counted, also while the clerk paused it.
  bool Counting() const { return pages_ != nullptr && !pages_->Counted(); }
  bool Paused() const { return Counting() && paused_; }
  double Zoom() const { return zoom_; }
  void ShowPage(int index);
  // The last page counted so far at once, the run's last page once counted.
  void ShowLastPage();
  void SetZoom(double zoom);
  // Forgets the report and its pages: printing and the close callback do
  // nothing more.
  void Detach();

 signals:
  // Once, after the window has first been painted with its first page on
  // the screen: work that would hold the first page back may start here.
  void FirstPageShown();
  // Once the box has told that the run's data could not be read, as the
  // window closes (also after a failure while it was being made): what
  // shows that data may stop showing it.
  void Failed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QToolButton* AddButton(const QString& name, const QString& text, const QString& tip);
  // Counts pages for a moment, then lets the clerk act before the next step;
  // runs what waits for the last page once every page is counted.
  void CountOn(int milliseconds);
  // Runs `then` once every page is counted, counting on (also after a pause)
  // until then.
  void CountThen(std::function<void()> then);
  void PauseCounting();
  // The box is shown by the failed action; the window then reads nothing
  // more and goes.
  void Fail();
  void Render();
  void ShowProgress();

  std::unique_ptr<PageSource> pages_;
  std::function<void(QWidget*)> print_;
  std::function<void()> closed_;
  int page_index_ = 0;
  double zoom_ = 1.0;
  QLabel* page_label_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QLabel* progress_label_ = nullptr;
  QToolButton* stop_button_ = nullptr;
  QLabel* page_view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QTimer* count_timer_ = nullptr;
  bool paused_ = false;
  std::function<void()> when_counted_;
  bool painted_ = false;
};

}  // namespace plat::report
