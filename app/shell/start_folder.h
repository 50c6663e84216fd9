#pragma once

// The app_path.txt that start-up reads names the data folder. A program
// started in a folder without one (a desktop launcher that starts in the
// home folder) knows no data folder: the start and the windows that would
// open the shop's file say so in Thai, with the folder and the ways on,
// instead of a file error or a shop file without a path.

#include <string>

namespace app {

// Raises plat::Exception with that account when there is no file
// `app_path_file` (the start's app_path.txt).
void RequireAppPathFile(const std::string& app_path_file);

// Raises the same, for the current folder, when the start found no
// app_path.txt there and so no data folder (db_file is still empty).
void RequireKnownDataFolder();

}  // namespace app
