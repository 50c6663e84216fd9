#include "platform/report/page_builder.h"

#include <cmath>

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/report/expr_element.h"

namespace plat::report {

PageBuilder::PageBuilder(TQuickRep& report, bool final_pass, QDateTime started) : report_(report) {
  context_.report = &report;
  context_.final_pass = final_pass;
  context_.started = std::move(started);
  for (const auto& band : report.Bands()) {
    if (band->Type() == BandType::kGroupHeader) groups_.push_back(band.get());
    for (const auto& element : band->Elements()) {
      if (auto* expression = dynamic_cast<TQRExpr*>(element.get())) {
        expression->Reset();
        expressions_.push_back(expression);
      }
    }
  }
}

PageModel PageBuilder::Run() {
  report_.final_pass_ = context_.final_pass;
  report_.page_number_ = 0;
  report_.record_number_ = 0;
  model_.width = Tenths(report_.Page().Width());
  model_.height = Tenths(report_.Page().Height());
  TDataSet* data = report_.DataSet();
  if (data != nullptr && !data->Active()) data->Open();
  if (data != nullptr && data->IsEmpty() && !report_.PrintIfEmpty()) return std::move(model_);
  // The first page's bands print with the first record current, not the one
  // an earlier pass or the caller left current.
  if (data != nullptr) data->First();
  StartPage();
  if (data == nullptr) {
    context_.detail_number = report_.record_number_ = 1;
    PrintBand(First(BandType::kDetail));
  } else {
    WalkRecords();
  }
  PrintBand(First(BandType::kSummary));
  EndPage(true);
  return std::move(model_);
}

void PageBuilder::WalkRecords() {
  TDataSet& data = *report_.DataSet();
  if (data.Eof()) return;
  std::vector<std::string> values = GroupValues();
  PrintHeaders(0);
  while (true) {
    for (TQRExpr* expression : expressions_) expression->Accumulate(data);
    context_.detail_number = ++report_.record_number_;
    PrintBand(First(BandType::kDetail));
    data.Next();
    if (data.Eof()) break;
    std::vector<std::string> next = GroupValues();
    size_t changed = 0;
    while (changed < next.size() && next[changed] == values[changed]) ++changed;
    if (changed < next.size()) {
      // The footers print with the group's last record current.
      data.Prior();
      PrintFooters(changed);
      data.Next();
      PrintHeaders(changed);
    }
    values = std::move(next);
  }
  PrintFooters(0);
}

std::vector<std::string> PageBuilder::GroupValues() const {
  std::vector<std::string> values;
  for (TQRBand* group : groups_) {
    values.push_back(report_.DataSet()->FieldByName(group->GroupField())->AsString());
  }
  return values;
}

void PageBuilder::PrintFooters(size_t from_level) {
  for (size_t level = groups_.size(); level-- > from_level;)
    PrintBand(groups_[level]->FooterBand());
}

void PageBuilder::PrintHeaders(size_t from_level) {
  for (size_t level = from_level; level < groups_.size(); ++level) PrintBand(groups_[level]);
}

void PageBuilder::StartPage() {
  model_.pages.emplace_back();
  context_.page_number = ++report_.page_number_;
  y_ = Tenths(report_.Page().TopMargin());
  page_has_body_ = false;
  if (report_.page_number_ > 1 || report_.FirstPageHeader()) {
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
  PlaceBand(*footer,
            model_.height - Tenths(report_.Page().BottomMargin()) - Tenths(footer->Height()));
}

void PageBuilder::PrintBand(TQRBand* band, bool at_fixed_place) {
  if (band == nullptr || !band->Enabled()) return;
  bool print = true;
  if (band->BeforePrint) band->BeforePrint(*band, print);
  if (!print) return;
  if (!at_fixed_place && page_has_body_ && y_ + Tenths(band->Height()) > BodyLimit()) {
    EndPage(false);
    StartPage();
  }
  PlaceBand(*band, y_);
  y_ += Tenths(band->Height());
  if (!at_fixed_place) page_has_body_ = true;
}

void PageBuilder::PlaceBand(TQRBand& band, int top) {
  std::vector<PlacedItem>& items = model_.pages.back().items;
  QPoint origin(Tenths(report_.Page().LeftMargin()), top);
  if (band.Color().isValid()) {
    PlacedItem fill;
    fill.kind = PlacedItem::Kind::kFill;
    fill.box =
        QRect(origin.x(), top, model_.width - origin.x() - Tenths(report_.Page().RightMargin()),
              Tenths(band.Height()));
    fill.color = band.Color();
    fill.name = band.Name();
    items.push_back(std::move(fill));
  }
  for (const auto& element : band.Elements()) {
    if (element->Enabled()) element->Place(context_, origin, items);
  }
}

int PageBuilder::BodyLimit() const {
  int limit = model_.height - Tenths(report_.Page().BottomMargin());
  TQRBand* footer = First(BandType::kPageFooter);
  if (footer != nullptr && footer->Enabled()) limit -= Tenths(footer->Height());
  return limit;
}

int PageBuilder::Tenths(Length length) const {
  return static_cast<int>(std::lround(length.Tenths()));
}

TQRBand* PageBuilder::First(BandType type) const {
  for (const auto& band : report_.Bands()) {
    if (band->Type() == type) return band.get();
  }
  return nullptr;
}

}  // namespace plat::report
