/*
 * Keeps the from and to pickers of a report on whole months and turns them into query bounds.
 * Month limits go by way of Thai date text: a date is written out, split into parts and rebuilt
 * from its month and year.
 */
#include "app/reports/report_period.h"

#include <QObject>
#include <cmath>

#include "app/shop/text/thai_date.h"

namespace app {
namespace {

ThaiDateParts PartsOf(plat::TDateTime date) { return ReadThaiDateParts(ThaiDateStr(date)); }

}  // namespace

plat::TDateTime MonthStart(plat::TDateTime date) {
  const ThaiDateParts parts = PartsOf(date);
  return ThaiStrToDate(MonthStartStr(parts.month, parts.year));
}

plat::TDateTime MonthEnd(plat::TDateTime date) {
  const ThaiDateParts parts = PartsOf(date);
  return ThaiStrToDate(MonthEndStr(parts.month, parts.year));
}

ReportPeriod::ReportPeriod(plat::ui::DatePicker& from, plat::ui::DatePicker& to,
                           plat::TDateTime today)
    : from_(from), to_(to) {
  from_.SetDate(MonthStart(today));
  to_.SetDate(MonthEnd(today));
  const auto follow = [this] { to_.SetDate(MonthEnd(from_.Date())); };
  // The connections end with a picker, not with this object.
  QObject::connect(&from_, &plat::ui::DatePicker::dateChanged, &to_, follow);
  QObject::connect(&from_, &plat::ui::DatePicker::closeUp, &to_, follow);
}

std::vector<SqlParam> ReportPeriod::Params() const {
  // Drops the time of day: 45000.75 becomes 45000.
  return {SqlParam::Date("mBegin", std::floor(from_.Date())),
          SqlParam::Date("mEnd", std::floor(to_.Date()))};
}

}  // namespace app
