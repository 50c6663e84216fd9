/*
 * Turns stored folder texts into local paths and picks the pictures shown for rows. The text of an
 * app_path.txt passes through ReadAppPathText and DataFolderFromText to become a data folder. The
 * picture functions build on the shared data_path, read anew at each call, so it must be set
 * before them.
 */
#include "app/shop/data_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/shop/app_values.h"
#include "platform/rtl/exception.h"

namespace app {
namespace {

// "ไม่พบรูป ..."
constexpr char kPictureMissing[] = "\xe4\xc1\xe8\xbe\xba\xc3\xd9\xbb ...";
constexpr char kPlaceholder[] = "temp.jpg";

bool Readable(const std::string& path) {
  // On Linux a stream can open a directory, so the file type is tested first.
  return std::filesystem::is_regular_file(path) && std::ifstream(path).good();
}

std::string PictureFolderPath(PictureFolder folder) {
  return data_path + (folder == PictureFolder::kItems ? "picture/" : "pict_member/");
}

}  // namespace

std::string LocalPath(const std::string& path) {
  std::string local = path;
  std::replace(local.begin(), local.end(), '\\', '/');
  return local;
}

std::string DataFolderFromText(const std::string& text) {
  std::string path = LocalPath(text);
  // For blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, erasing everything;
  // "D:/shop \r\n" is cut to "D:/shop".
  path.erase(path.find_last_not_of(" \t\r\n") + 1);
  // An empty text names the current folder and stays empty.
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string ReadAppPathText(const std::string& file_name) {
  std::ifstream file(file_name, std::ios::binary);
  if (!file) throw plat::Exception("Cannot open file \"" + file_name + "\".");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string ReadDataPath(const std::string& file_name) {
  return DataFolderFromText(ReadAppPathText(file_name));
}

PictureChoice ChoosePicture(PictureFolder folder, const std::string& code) {
  const std::string place = PictureFolderPath(folder);
  const std::string file_name = code + ".jpg";
  if (Readable(place + file_name)) return {place + file_name, file_name, true};
  // The placeholder's path is returned without testing that the file exists.
  return {place + kPlaceholder, kPictureMissing, false};
}

std::string PlaceholderPicture(PictureFolder folder) {
  return PictureFolderPath(folder) + kPlaceholder;
}

}  // namespace app
