#pragma once

// Dates typed into entry boxes, dd/mm/yyyy with the Buddhist-era year: a
// text that is not one stops a save with a message that names the box and
// says what is wrong (number_box.h), instead of the save's general failure.

#include <optional>
#include <string_view>

#include "platform/rtl/date_time.h"

class QLineEdit;

namespace app {

// The date of a code page 874 text of exactly 10 characters "dd/mm/yyyy"
// naming an existing day; none for any other text. Never raises.
std::optional<plat::TDateTime> TypedDate(std::string_view text);

// The date `box` holds. None when it holds no date: an information box
// then names the box and shows what was typed and how a date is typed, and
// the box gets the focus with its text selected.
std::optional<plat::TDateTime> ReadDateBox(QLineEdit& box);

}  // namespace app
