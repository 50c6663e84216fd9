/*
 * Keeps the replaceable day source in one function-local static and, when a run starts, lays its
 * date over the system clock's time.
 */
#include "platform/report/run_date.h"

namespace plat::report {
namespace {

RunDate& Day() {
  static RunDate day;
  return day;
}

}  // namespace

void SetRunDate(RunDate date) { Day() = std::move(date); }

QDateTime RunStarted() {
  QDateTime now = QDateTime::currentDateTime();
  if (const RunDate& day = Day()) {
    int32_t year = 0, month = 0, date = 0;
    plat::DecodeDate(day(), year, month, date);
    now.setDate(QDate(year, month, date));
  }
  return now;
}

}  // namespace plat::report
