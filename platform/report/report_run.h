#pragma once

#include <QDateTime>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/report/page_builder.h"
#include "platform/report/page_source.h"

namespace plat {
class TDataSource;
}

namespace plat::report {

class TQuickRep;

// A run of a report whose pages are made when they are asked for. The
// counting pass lays every page out and keeps only where each one starts;
// a page is made from its start when it is shown or printed, and the last
// few made are kept. Memory so stays small whatever the number of pages,
// and the first pages can be shown while the rest are still counted.
// Counting and making pages put the dataset back on the record it was on.
class ReportRun : public PageSource {
 public:
  // After the report's BeforePrint; opens the report's dataset.
  ReportRun(TQuickRep& report, QDateTime started);
  ~ReportRun() override;
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  int PageCount() const override { return static_cast<int>(starts_.size()); }
  bool Counted() const override { return !counting_; }
  bool CountUntil(QDeadlineTimer deadline) override;
  // Counts no further: the pages known so far are the run's pages.
  void StopCounting();
  const Page& PageAt(int index) override;
  // Counts every page and makes each one: the whole run in memory.
  PageModel AllPages();

  // Runs once when the report's dataset closes under the run: its pages
  // can no longer be made (PageAt then gives empty pages).
  std::function<void()> OnDataLost;

 private:
  class DataWatch;
  // Runs `walk` and puts the dataset back on its record afterwards.
  void Walking(const std::function<void()>& walk);
  void Finish();
  void DataClosed();

  TQuickRep& report_;
  PageBuilder counter_;
  PageBuilder maker_;
  std::vector<PageStart> starts_;
  size_t counted_ = 0;  // pages laid out by the counting pass
  bool counting_ = true;
  bool lost_ = false;
  std::deque<std::pair<int, Page>> kept_;
  std::unique_ptr<TDataSource> source_;
  std::unique_ptr<DataWatch> watch_;
};

}  // namespace plat::report
