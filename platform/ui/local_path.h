#pragma once

#include <string>
#include <string_view>

namespace plat::ui {

// A path as the windows build it, Windows-style ("picture\" + code + ".jpg",
// a data folder ending in a backslash), with every backslash turned into
// "/". The one place where windows' paths meet the file system.
std::string LocalPath(std::string_view windows_path);

}  // namespace plat::ui
