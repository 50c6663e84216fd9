#pragma once

// The side logs of the torture workers: one file per worker in a folder,
// one acknowledged transaction key a line, appended only after the commit
// returned; the crash torture's scratch logs likewise (scratch_table.h).
// The kernel keeps an appended line when its process is killed.

#include <set>
#include <string>
#include <vector>

namespace rz::torture {

class SideLog {
 public:
  // Appends to "<folder>/<name><extension>".
  SideLog(const std::string& folder, const std::string& name,
          const std::string& extension = ".log");
  ~SideLog();
  SideLog(const SideLog&) = delete;
  SideLog& operator=(const SideLog&) = delete;

  void Append(const std::string& txn);

 private:
  int fd_;
};

// Every key of every side log in the folder.
std::set<std::string> ReadSideLogs(const std::string& folder);

// The lines of every file "<folder>/*<extension>", each file's in order.
std::vector<std::string> ReadLogLines(const std::string& folder, const std::string& extension);

// Removes the files "<folder>/*<extension>".
void RemoveLogs(const std::string& folder, const std::string& extension);

}  // namespace rz::torture
