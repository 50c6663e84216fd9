#include "platform/report/report_run.h"

#include "platform/data/data_source.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"

namespace plat::report {
namespace {

// Pages kept made: the one shown, the ones beside it, and a printer's.
constexpr size_t kKeptPages = 4;
// How long one step of a report made whole walks its data.
constexpr int kWalkStepMs = 40;

}  // namespace

// Tells the run when its dataset closes.
class ReportRun::DataWatch : public TDataLink {
 public:
  explicit DataWatch(ReportRun& run) : run_(run) {}

 protected:
  void ActiveChanged() override {
    if (!Active()) run_.DataClosed();
  }

 private:
  ReportRun& run_;
};

ReportRun::ReportRun(TQuickRep& report, QDateTime started)
    : report_(report), counter_(report, false, started), maker_(report, true, std::move(started)) {
  SetPaper(counter_.Width(), counter_.Height());
  report_.page_count_ = 0;
  std::optional<PageStart> first;
  Walking([&] { first = counter_.FirstPage(); });
  if (first) {
    starts_.push_back(std::move(*first));
  } else {
    Finish();
  }
  if (TDataSet* data = report_.DataSet()) {
    source_ = std::make_unique<TDataSource>();
    source_->SetDataSet(data);
    watch_ = std::make_unique<DataWatch>(*this);
    watch_->SetDataSource(source_.get());
  }
}

ReportRun::~ReportRun() = default;

bool ReportRun::CountUntil(QDeadlineTimer deadline) {
  if (!counting_) return true;
  Walking([&] {
    do {
      std::optional<PageStart> next = counter_.MakePage(starts_[counted_], nullptr);
      ++counted_;
      if (!next) {
        Finish();
        return;
      }
      starts_.push_back(std::move(*next));
    } while (!deadline.hasExpired());
  });
  return !counting_;
}

void ReportRun::StopCounting() {
  if (counting_) Finish();
}

const Page& ReportRun::PageAt(int index) {
  static const Page kNoPage;
  for (const auto& [number, page] : kept_) {
    if (number == index) return page;
  }
  if (lost_) return kNoPage;
  Page page;
  Walking([&] { maker_.MakePage(starts_.at(index), &page); });
  if (kept_.size() == kKeptPages) kept_.pop_front();
  kept_.emplace_back(index, std::move(page));
  return kept_.back().second;
}

PageModel ReportRun::AllPages() {
  // In steps, each a walk of its own: another process that writes the
  // report's tables waits for one step, not for the whole report.
  while (!CountUntil(QDeadlineTimer(kWalkStepMs))) {
  }
  PageModel model;
  model.width = Width();
  model.height = Height();
  model.pages.resize(starts_.size());
  for (size_t i = 0; i < starts_.size() && !lost_; ++i) {
    Walking([&] { maker_.MakePage(starts_[i], &model.pages[i]); });
  }
  return model;
}

void ReportRun::Walking(const std::function<void()>& walk) {
  TDataSet* data = report_.DataSet();
  if (data == nullptr || !data->Active()) {
    walk();
    return;
  }
  // Controls stay told of every record: data-bound elements read theirs
  // through the same links.
  // One span of reads: a dataset over a shared file locks once for the
  // step (TDataSet::ReadSpan).
  TDataSet::ReadSpan reads(*data);
  const TBookmark place = data->GetBookmark();
  walk();
  data->GotoBookmark(place);
}

void ReportRun::Finish() {
  counting_ = false;
  report_.page_count_ = PageCount();
}

void ReportRun::DataClosed() {
  if (lost_) return;
  lost_ = true;
  kept_.clear();
  StopCounting();
  if (OnDataLost) OnDataLost();
}

}  // namespace plat::report
