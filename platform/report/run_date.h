#pragma once

// The day a printout's run carries in its date elements. By default the
// system's date; a program that keeps a working day of its own gives the
// layer that day, so that its printouts are dated as its windows are. The
// time of day is always the system's.

#include <QDateTime>
#include <functional>

#include "platform/rtl/date_time.h"

namespace plat::report {

using RunDate = std::function<plat::TDateTime()>;

// Replaces the day of the runs; an empty function brings back the system's.
void SetRunDate(RunDate date);

// The moment a run starts, as its date and time elements print it.
QDateTime RunStarted();

}  // namespace plat::report
