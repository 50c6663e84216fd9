#pragma once

#include <QDateTime>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/db_types.h"
#include "platform/report/page_model.h"
#include "platform/report/report.h"

namespace plat::report {

class TQRExpr;

// Where the making of a page starts: the band that opens it, the record
// then current and the run's counters and sums, so that any page can be
// made again without making the pages before it.
struct PageStart {
  enum class Step { kGroupHeader, kDetail, kGroupFooter, kSummary, kEnd };
  Step step = Step::kDetail;
  size_t level = 0;         // group headers and footers: the band's group level
  size_t footers_to = 0;    // group footers: the outermost level that closes
  bool after_last = false;  // group footers: after the last record (the summary follows)
  TBookmark record;         // empty without a dataset
  int page_number = 1;
  int record_number = 0;
  std::vector<double> sums;  // the values of the run's expressions
};

// A pass of a run over a report's data (see TQuickRep for the order of
// bands), walked page by page: each page is made from its PageStart, and
// making it tells where the next one starts. Keeps the report's run state
// (page and record numbers) current for its events.
class PageBuilder {
 public:
  PageBuilder(TQuickRep& report, bool final_pass, QDateTime started);

  // Opens the dataset and returns the first page's start; none when the
  // run prints nothing (an empty dataset without PrintIfEmpty).
  std::optional<PageStart> FirstPage();
  // Makes the page that starts at `start` into `page` (nullptr: lays it out
  // without keeping what it draws) and returns where the next page starts,
  // none after the last page.
  std::optional<PageStart> MakePage(const PageStart& start, Page* page);
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  void Restore(const PageStart& start);
  PageStart Capture() const;
  // Prints the band of the current step and moves to the next step; false
  // when the band did not fit and the page ended before it.
  bool TakeStep();
  void EnterDetail();
  void AfterDetail();
  void AfterFooter();
  void StartPage();
  void EndPage(bool last);
  // Fires the band's event and places it; false when the band does not fit
  // above the page footer (the page then ends) unless `at_fixed_place`.
  bool PrintBand(TQRBand* band, bool at_fixed_place = false);
  void PlaceBand(TQRBand& band, int top);
  int Tenths(Length length) const;
  int BodyLimit() const;
  TQRBand* First(BandType type) const;
  std::vector<std::string> GroupValues() const;

  TQuickRep& report_;
  PrintContext context_;
  int width_ = 0;
  int height_ = 0;
  std::vector<TQRBand*> groups_;
  std::vector<TQRExpr*> expressions_;
  // The walk's place.
  PageStart::Step step_ = PageStart::Step::kDetail;
  size_t level_ = 0;
  size_t footers_to_ = 0;
  bool after_last_ = false;
  std::vector<std::string> values_;  // the current group's values
  // The page being made.
  Page* page_ = nullptr;
  std::vector<PlacedItem> scratch_;  // what a page laid out without keeping draws
  int y_ = 0;
  bool page_has_body_ = false;
  // Where this pass last ended a page (the report's walk and the next
  // page's number), and whether the band opening the page being made has
  // had its event.
  int64_t ended_walk_ = -1;
  int ended_before_page_ = 0;
  bool opening_band_fired_ = false;
};

}  // namespace plat::report
