#pragma once

// The date range of a report window, "ตั้งแต่วันที่" (from) to "ถึงวันที่" (to):
// both start on the first and last day of the current month, and whenever
// the from-date changes (typed, or chosen in its calendar), and when its
// calendar closes, the to-date moves to the last day of the from-date's
// month.

#include <vector>

#include "app/shop/database/sql_statement.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/date_picker.h"

namespace app {

class ReportPeriod {
 public:
  ReportPeriod(plat::ui::DatePicker& from, plat::ui::DatePicker& to, plat::TDateTime today);

  // mBegin and mEnd for " between :mBegin and :mEnd " over a DATE column:
  // whole days, so that a line of either end day is selected and none of
  // the day before or after. A from-date after the to-date selects nothing.
  std::vector<SqlParam> Params() const;

 private:
  plat::ui::DatePicker& from_;
  plat::ui::DatePicker& to_;
};

// The first and the last day of the date's month.
plat::TDateTime MonthStart(plat::TDateTime date);
plat::TDateTime MonthEnd(plat::TDateTime date);

}  // namespace app
