#pragma once

// Information boxes go through the process-wide dialog service; this header
// only keeps the older spelling for the sources that still use it.
#include "platform/dialogs/dialogs.h"

namespace app {

using plat::ShowInformation;

}  // namespace app
