/*
 * Lays a report out page by page as a resumable walk over the dataset. FirstPage prepares the data
 * and gives the first PageStart; MakePage restores such a start, prints bands until one does not
 * fit, and returns the start of the next page, or nothing after the last. The walk's place is held
 * in step_, level_ and footers_to_, and a PageStart saves it with the record's bookmark, the
 * counters and the expression values. Positions are whole tenths of a millimetre.
 */
#include "platform/report/page_builder.h"

#include <cmath>

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/report/expr_element.h"

namespace plat::report {

using Step = PageStart::Step;

PageBuilder::PageBuilder(TQuickRep& report, bool final_pass, QDateTime started) : report_(report) {
  context_.report = &report;
  context_.final_pass = final_pass;
  context_.started = std::move(started);
  for (const auto& band : report.Bands()) {
    // Groups keep the order of the bands, outermost first, and level_ indexes this list. It is
    // gathered once, like expressions_, so bands must not be added or removed while the builder is
    // in use.
    if (band->Type() == BandType::kGroupHeader) groups_.push_back(band.get());
    for (const auto& element : band->Elements()) {
      if (auto* expression = dynamic_cast<TQRExpr*>(element.get())) {
        expressions_.push_back(expression);
      }
    }
  }
  width_ = Tenths(report.Page().Width());
  height_ = Tenths(report.Page().Height());
}

std::optional<PageStart> PageBuilder::FirstPage() {
  report_.final_pass_ = context_.final_pass;
  report_.page_number_ = 0;
  report_.record_number_ = 0;
  for (TQRExpr* expression : expressions_) expression->Reset();
  TDataSet* data = report_.DataSet();
  if (data != nullptr && !data->Active()) data->Open();
  // No start means no pages at all.
  if (data != nullptr && data->IsEmpty() && !report_.PrintIfEmpty()) return std::nullopt;
  // The first page's bands print with the first record current, not the one
  // an earlier pass or the caller left current.
  if (data == nullptr) {
    // Without a dataset the detail band prints once, as record 1. EnterDetail is avoided because
    // it dereferences the dataset.
    context_.detail_number = report_.record_number_ = 1;
    step_ = Step::kDetail;
  } else {
    data->First();
    if (data->Eof()) {
      // An empty dataset with PrintIfEmpty still gets its page bands and summary, but no groups or
      // details.
      step_ = Step::kSummary;
    } else if (!groups_.empty()) {
      step_ = Step::kGroupHeader;
      level_ = 0;
    } else {
      EnterDetail();
    }
  }
  report_.page_number_ = 1;
  return Capture();
}

std::optional<PageStart> PageBuilder::MakePage(const PageStart& start, Page* page) {
  // Going on from the page this pass has just ended, nothing run in between:
  // the band that did not fit there has had its event and opens this page
  // without another.
  opening_band_fired_ = report_.walks_ == ended_walk_ && start.page_number == ended_before_page_;
  // The count lives in the report, so a page made by another builder on the same report also
  // changes it, and the band's event then fires again.
  ++report_.walks_;
  report_.final_pass_ = context_.final_pass;
  // Must precede StartPage, which reads the page number to choose the page's opening bands.
  Restore(start);
  page_ = page;
  StartPage();
  while (step_ != Step::kEnd) {
    if (!TakeStep()) {
      // The step that failed left the walk's place unchanged, so this start retries the same band
      // on the next page.
      PageStart next = Capture();
      ++next.page_number;
      page_ = nullptr;
      ended_walk_ = report_.walks_;
      ended_before_page_ = next.page_number;
      return next;
    }
  }
  EndPage(true);
  page_ = nullptr;
  return std::nullopt;
}

void PageBuilder::Restore(const PageStart& start) {
  step_ = start.step;
  level_ = start.level;
  footers_to_ = start.footers_to;
  after_last_ = start.after_last;
  report_.page_number_ = start.page_number;
  context_.detail_number = report_.record_number_ = start.record_number;
  for (size_t i = 0; i < expressions_.size() && i < start.sums.size(); ++i) {
    expressions_[i]->SetValue(start.sums[i]);
  }
  TDataSet* data = report_.DataSet();
  if (data == nullptr || start.record.empty()) return;
  // Counting goes on from where the page before left the dataset: moving
  // there again would read the records around it once more.
  if (data->Eof() || data->Bof() || data->GetBookmark() != start.record) {
    data->GotoBookmark(start.record);
  }
  // The group values are not part of a PageStart; they are read again from the restored record.
  values_ = GroupValues();
}

PageStart PageBuilder::Capture() const {
  PageStart start;
  start.step = step_;
  start.level = level_;
  start.footers_to = footers_to_;
  start.after_last = after_last_;
  if (TDataSet* data = report_.DataSet()) start.record = data->GetBookmark();
  start.page_number = report_.page_number_;
  start.record_number = report_.record_number_;
  for (TQRExpr* expression : expressions_) start.sums.push_back(expression->Value());
  return start;
}

// Each step prints one band first and changes the walk's place only after
// it has printed, so that a page that ends before the band starts the next
// page at the same step.
bool PageBuilder::TakeStep() {
  switch (step_) {
    case Step::kGroupHeader:
      if (!PrintBand(groups_[level_])) return false;
      // With two groups, level_ goes 0, 1, 2; on reaching 2 the innermost header has printed and
      // the record's detail follows.
      if (++level_ == groups_.size()) EnterDetail();
      return true;
    case Step::kDetail:
      if (!PrintBand(First(BandType::kDetail))) return false;
      AfterDetail();
      return true;
    case Step::kGroupFooter:
      if (!PrintBand(groups_[level_]->FooterBand())) return false;
      AfterFooter();
      return true;
    case Step::kSummary:
      if (!PrintBand(First(BandType::kSummary))) return false;
      step_ = Step::kEnd;
      return true;
    case Step::kEnd:
      break;
  }
  return true;
}

// Adds the current record to the expressions before its band prints, so totals in that band
// include it. If the band then moves to the next page, step_ is already kDetail and the record is
// not added twice.
void PageBuilder::EnterDetail() {
  for (TQRExpr* expression : expressions_) expression->Accumulate(*report_.DataSet());
  context_.detail_number = ++report_.record_number_;
  step_ = Step::kDetail;
}

void PageBuilder::AfterDetail() {
  TDataSet* data = report_.DataSet();
  if (data == nullptr) {
    step_ = Step::kSummary;
    return;
  }
  data->Next();
  if (data->Eof()) {
    // The last footers print with the last record current.
    if (groups_.empty()) {
      step_ = Step::kSummary;
    } else {
      step_ = Step::kGroupFooter;
      level_ = groups_.size() - 1;
      footers_to_ = 0;
      after_last_ = true;
    }
    return;
  }
  std::vector<std::string> next = GroupValues();
  // Finds the outermost group whose value differs. Going from {N, 7} to {N, 8} gives 1, so only
  // the inner group closes; going to {S, 7} gives 0 and closes both, although the inner value is
  // the same.
  size_t changed = 0;
  while (changed < next.size() && next[changed] == values_[changed]) ++changed;
  if (changed == next.size()) {
    EnterDetail();
    return;
  }
  // The footers print with the group's last record current.
  data->Prior();
  step_ = Step::kGroupFooter;
  level_ = groups_.size() - 1;
  footers_to_ = changed;
  after_last_ = false;
}

void PageBuilder::AfterFooter() {
  // Footers print from the innermost group out to footers_to_, which is included.
  if (level_ > footers_to_) {
    --level_;
    return;
  }
  if (after_last_) {
    step_ = Step::kSummary;
    return;
  }
  // Steps forward again to the record that opened the new group, which AfterDetail had stepped
  // back from.
  report_.DataSet()->Next();
  values_ = GroupValues();
  step_ = Step::kGroupHeader;
  // Headers restart at the outermost group that changed; those outside it are still running and
  // are not repeated.
  level_ = footers_to_;
}

std::vector<std::string> PageBuilder::GroupValues() const {
  std::vector<std::string> values;
  for (TQRBand* group : groups_) {
    values.push_back(report_.DataSet()->FieldByName(group->GroupField())->AsString());
  }
  return values;
}

void PageBuilder::StartPage() {
  context_.page_number = report_.page_number_;
  y_ = Tenths(report_.Page().TopMargin());
  page_has_body_ = false;
  if (report_.page_number_ > 1 || report_.FirstPageHeader()) {
    // The result can be ignored, because a band at a fixed place is never refused for lack of
    // room.
    PrintBand(First(BandType::kPageHeader), true);
  }
  if (report_.page_number_ == 1) PrintBand(First(BandType::kTitle), true);
  PrintBand(First(BandType::kColumnHeader), true);
}

void PageBuilder::EndPage(bool last) {
  TQRBand* footer = First(BandType::kPageFooter);
  if (footer == nullptr || (last && !report_.LastPageFooter())) return;
  bool print = footer->Enabled();
  if (print && footer->BeforePrint) footer->BeforePrint(*footer, print);
  if (!print) return;
  // Measured up from the bottom edge: on a 2970 high page with a margin of 100 and a footer of
  // 150, the footer starts at 2720.
  PlaceBand(*footer, height_ - Tenths(report_.Page().BottomMargin()) - Tenths(footer->Height()));
}

// False means only that the band did not fit and the page has been ended. A missing, disabled or
// vetoed band gives true, so the walk moves on past it.
bool PageBuilder::PrintBand(TQRBand* band, bool at_fixed_place) {
  if (band == nullptr || !band->Enabled()) return true;
  bool print = true;
  if (!at_fixed_place && opening_band_fired_) {
    opening_band_fired_ = false;
  } else if (band->BeforePrint) {
    band->BeforePrint(*band, print);
  }
  if (!print) return true;
  // The height is read after the event, so a change made there counts. The first body band is
  // placed even if it is too tall; otherwise each new page would refuse it again and the walk
  // would never end.
  if (!at_fixed_place && page_has_body_ && y_ + Tenths(band->Height()) > BodyLimit()) {
    EndPage(false);
    return false;
  }
  PlaceBand(*band, y_);
  y_ += Tenths(band->Height());
  if (!at_fixed_place) page_has_body_ = true;
  return true;
}

void PageBuilder::PlaceBand(TQRBand& band, int top) {
  // Without a page the elements are still placed, into a list that is discarded, so a counting
  // pass makes the same Place calls as a printing one.
  std::vector<PlacedItem>& items = page_ != nullptr ? page_->items : scratch_;
  QPoint origin(Tenths(report_.Page().LeftMargin()), top);
  if (band.Color().isValid()) {
    PlacedItem fill;
    fill.kind = PlacedItem::Kind::kFill;
    fill.box = QRect(origin.x(), top, width_ - origin.x() - Tenths(report_.Page().RightMargin()),
                     Tenths(band.Height()));
    fill.color = band.Color();
    fill.name = band.Name();
    items.push_back(std::move(fill));
  }
  for (const auto& element : band.Elements()) {
    if (element->Enabled()) element->Place(context_, origin, items);
  }
  scratch_.clear();
}

// Room for an enabled page footer is kept on every page, even where EndPage later leaves the
// footer out.
int PageBuilder::BodyLimit() const {
  int limit = height_ - Tenths(report_.Page().BottomMargin());
  TQRBand* footer = First(BandType::kPageFooter);
  if (footer != nullptr && footer->Enabled()) limit -= Tenths(footer->Height());
  return limit;
}

// Rounds to the nearest tenth: a band of 182.56 takes up 183, both in the fit test and in moving
// y_ on.
int PageBuilder::Tenths(Length length) const {
  return static_cast<int>(std::lround(length.Tenths()));
}

// Where several bands share a type, only the first in the report's order is used; group bands are
// reached through groups_ instead.
TQRBand* PageBuilder::First(BandType type) const {
  for (const auto& band : report_.Bands()) {
    if (band->Type() == type) return band.get();
  }
  return nullptr;
}

}  // namespace plat::report
