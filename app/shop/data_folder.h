#pragma once

// Paths under the data folder. The stored paths are Windows paths
// ("D:\shop\", "picture\" + code + ".jpg"); on Linux every backslash in
// them is read as "/".

#include <string>

namespace app {

// The database file in the data folder, and the file naming the data folder
// (in the current folder at start, and a copy in the data folder).
inline constexpr char kDatabaseFileName[] = "dat_rent.abs";
inline constexpr char kAppPathFileName[] = "app_path.txt";

// The path with every backslash as "/".
std::string LocalPath(const std::string& path);

// The data folder a folder text names (the text of an app_path.txt, or one
// typed): without trailing line breaks or blanks, as a local path, ending
// with "/" (added when missing; an empty text stays empty, the current
// folder).
std::string DataFolderFromText(const std::string& text);

// The text of the app_path.txt file at `file_name`, as it is stored. Raises
// plat::Exception when the file cannot be read.
std::string ReadAppPathText(const std::string& file_name);

// The data folder named by the app_path.txt file at `file_name`
// (DataFolderFromText of its text). Raises plat::Exception when the file
// cannot be read.
std::string ReadDataPath(const std::string& file_name);

enum class PictureFolder { kItems, kMembers };

// The picture a window shows for a row: the row's code + ".jpg" in the
// folder's place under data_path, or, when that file cannot be read, the
// folder's "temp.jpg" with the label "ไม่พบรูป ...".
struct PictureChoice {
  std::string path;
  std::string label;  // the file name, or the not-found text (code page 874)
  bool found = false;
};
PictureChoice ChoosePicture(PictureFolder folder, const std::string& code);
// The folder's "temp.jpg", shown while a new row has no picture yet.
std::string PlaceholderPicture(PictureFolder folder);

}  // namespace app
