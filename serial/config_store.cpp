/*
 * Stores each value as a file of its own below one folder, with the parts of the key as nested
 * folders. Read and Write both get the file from ValuePath, which checks the key and the name
 * before the disk is touched. Write fills a temporary file and renames it over the old one.
 */
#include "serial/config_store.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/rtl/exception.h"

namespace ser {
namespace {

namespace fs = std::filesystem;

// The file name of an unnamed (default) value.
constexpr const char* kDefaultValueName = "(default)";
constexpr const char* kValueSuffix = ".value";

// A NUL is refused because the system calls would end the path there and so name a different file.
bool UnsafePart(const std::string& part) {
  return part == "." || part == ".." || part.find('/') != std::string::npos ||
         part.find('\0') != std::string::npos;
}

[[noreturn]] void Fail(const std::string& what, const fs::path& path) {
  throw plat::Exception(what + " " + path.string());
}

}  // namespace

fs::path UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the result would depend on the current directory.
  if (xdg != nullptr && *xdg == '/') return fs::path(xdg) / "shelfwise";
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "") / ".config" / "shelfwise";
}

// Empty pieces are skipped, so leading and doubled separators do no harm: the key "\A\\B/1" with
// an empty name gives A/B/1/(default).value under the folder.
fs::path ConfigStore::ValuePath(const std::string& key, const std::string& name) const {
  fs::path path = folder_;
  std::string part;
  std::istringstream parts(key);
  while (std::getline(parts, part, '\\')) {
    std::istringstream inner(part);
    std::string piece;
    while (std::getline(inner, piece, '/')) {
      if (piece.empty()) continue;
      if (UnsafePart(piece)) throw plat::Exception("Invalid key " + key);
      path /= piece;
    }
  }
  const std::string file = name.empty() ? kDefaultValueName : name;
  if (UnsafePart(file) || file.find('\\') != std::string::npos) {
    throw plat::Exception("Invalid value name " + name);
  }
  return path / (file + kValueSuffix);
}

std::optional<std::string> ConfigStore::Read(const std::string& key,
                                             const std::string& name) const {
  const fs::path path = ValuePath(key, name);
  std::error_code error;
  if (!fs::exists(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // An empty file sets the fail bit of `bytes`, not of `in`, so it comes back as an empty value; a
  // file that could not be opened is caught here.
  if (!in) Fail("Cannot read", path);
  return bytes.str();
}

void ConfigStore::Write(const std::string& key, const std::string& name,
                        const std::string& bytes) const {
  const fs::path path = ValuePath(key, name);
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) Fail("Cannot create", path.parent_path());
  // The temporary file lies in the target's folder so that the rename stays within one file
  // system; the process id keeps two writing processes apart.
  const fs::path temp = path.string() + "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out write errors, such as a full disk, before the stream is checked.
    out.flush();
    if (!out) {
      fs::remove(temp, error);
      Fail("Cannot write", path);
    }
  }
  fs::rename(temp, path, error);
  if (error) {
    fs::remove(temp, error);
    Fail("Cannot write", path);
  }
}

}  // namespace ser
