/*
 * Replaces the backslashes in a copy of the path and changes nothing else.
 */
#include "platform/ui/local_path.h"

#include <algorithm>

namespace plat::ui {

std::string LocalPath(std::string_view windows_path) {
  std::string path(windows_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace plat::ui
