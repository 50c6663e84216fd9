#pragma once

// The record copier under table copy, import and restructure.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/components/operation_steps.h"
#include "platform/data/dataset.h"

namespace rz {

// Appends every record of `source` (open) to `destination` (open),
// leaving the source at the record it was on. A destination field is found
// by the source field's name or, with match_by_id and both datasets
// tables, by the column identifier through the source's restructure field
// definitions. Autoincrement values are copied as stored, so rows keep
// their numbers and the destination's counter ends past the highest. A
// value that cannot be set is logged and left NULL, a
// record that cannot be posted is logged and cancelled; either is raised on
// unless ignore_errors. `progress` (when given) hears the percent between
// lowest and highest; answering Continue false stops the copy with
// "Terminated by User." in the log. `record_posted` (when given) runs after
// each record the destination took. True when nothing failed or stopped.
bool CopyRecords(plat::TDataSet& source, plat::TDataSet& destination, int32_t highest,
                 int32_t lowest, const TRZProgressEvent& progress, bool match_by_id,
                 bool ignore_errors, bool& continue_copy, std::string& log,
                 const std::function<void()>& record_posted = nullptr);

}  // namespace rz
