#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/disk/internal_file.h"

namespace rz {

inline constexpr uint16_t kSystemDirectoryPageType = 4;
inline constexpr int32_t kSystemDirectoryPage = 2;
// File kinds of directory entries.
inline constexpr uint8_t kTableListFileKind = 1;
inline constexpr uint8_t kActiveSessionsFileKind = 2;

// The directory at page 2 that says where the other catalog files start:
// entries of 5 bytes, {byte file kind, int32 start page}, kept in the
// system session.
class TRZSystemDirectory {
 public:
  explicit TRZSystemDirectory(TRZDiskPageManager& manager)
      : file_(manager, kSystemDirectoryPageType) {}

  // Creates the empty directory; raises 30392 when it does not land on
  // page 2.
  void CreateDirectory();
  void Load();
  // Writes the entries; they reach the file with the system session's
  // commit.
  void Save();
  void AddEntry(uint8_t kind, int32_t start_page);
  // The first entry's start page for the kind; -1 when there is none.
  int32_t FindStartPage(uint8_t kind) const;

 private:
  struct Entry {
    uint8_t kind;
    int32_t start_page;
  };

  TRZInternalDBTransactedAccessFile file_;
  std::vector<Entry> entries_;
};

}  // namespace rz
