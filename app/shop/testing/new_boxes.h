#pragma once

// The boxes a window test has not looked at yet; not part of the library.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/qt_text.h"

namespace app::testing {

// The texts of the boxes `dialogs` showed from the `seen`-th on, as UTF-8;
// `seen` then counts them all.
inline std::vector<std::string> NewBoxTexts(const plat::HeadlessDialogs& dialogs, size_t& seen) {
  const std::vector<std::string> all = dialogs.Texts();
  std::vector<std::string> texts;
  for (size_t i = seen; i < all.size(); ++i) {
    texts.push_back(plat::ui::ToQString(all[i]).toStdString());
  }
  seen = all.size();
  return texts;
}

}  // namespace app::testing
