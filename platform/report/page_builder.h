#pragma once

#include <QDateTime>
#include <string>
#include <vector>

#include "platform/report/page_model.h"
#include "platform/report/report.h"

namespace plat::report {

class TQRExpr;

// One pass of a run over a report's data (see TQuickRep for the order of
// bands). Keeps the report's run state (page and record numbers) current
// for its events.
class PageBuilder {
 public:
  PageBuilder(TQuickRep& report, bool final_pass, QDateTime started);
  PageModel Run();

 private:
  void WalkRecords();
  void StartPage();
  void EndPage(bool last);
  // Fires the band's event and places it; a band that does not fit above
  // the page footer goes to a new page unless `at_fixed_place`.
  void PrintBand(TQRBand* band, bool at_fixed_place = false);
  void PlaceBand(TQRBand& band, int top);
  int Tenths(Length length) const;
  int BodyLimit() const;
  TQRBand* First(BandType type) const;
  std::vector<std::string> GroupValues() const;
  void PrintFooters(size_t from_level);
  void PrintHeaders(size_t from_level);

  TQuickRep& report_;
  PrintContext context_;
  PageModel model_;
  int y_ = 0;
  bool page_has_body_ = false;
  std::vector<TQRBand*> groups_;
  std::vector<TQRExpr*> expressions_;
};

}  // namespace plat::report
