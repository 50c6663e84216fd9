#pragma once

// The side logs of the torture workers: one file per worker in a folder,
// one acknowledged transaction key a line, appended only after the commit
// returned. The kernel keeps an appended line when its process is killed.

#include <set>
#include <string>

namespace rz::torture {

class SideLog {
 public:
  // Appends to "<folder>/<name>.log".
  SideLog(const std::string& folder, const std::string& name);
  ~SideLog();
  SideLog(const SideLog&) = delete;
  SideLog& operator=(const SideLog&) = delete;

  void Append(const std::string& txn);

 private:
  int fd_;
};

// Every key of every side log in the folder.
std::set<std::string> ReadSideLogs(const std::string& folder);

}  // namespace rz::torture
