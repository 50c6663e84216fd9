#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/disk/internal_file.h"

namespace rz {

inline constexpr uint16_t kTableListPageType = 6;

// Where a table's files start.
struct TRZTableListEntry {
  std::string name;
  int32_t table_id = 0;
  int32_t metadata_start = -1;
  int32_t most_updated_start = -1;
  int32_t locks_start = -1;
};

// The list of every table with its ID and the start pages of its files,
// in creation order: entries of 272 bytes (name as a length byte and up to
// 255 characters in 256 bytes, then int32 ID, metadata, most-updated and
// locks file starts), uncompressed, kept in the system session. Lookups work
// on the entries in memory (read by Load and GetTableNames) and compare
// names with only a to z and A to Z matching each other.
class TRZTableListFile {
 public:
  explicit TRZTableListFile(TRZDiskPageManager& manager) : file_(manager, kTableListPageType) {}

  // An empty list; returns its start page and leaves the object closed.
  int32_t CreateFile();
  // Raises 30393 when a list is open.
  void Open(int32_t start_page);
  void Close();
  void Load();
  // A list read for a salvage (a file cut short or damaged): Load keeps the
  // entries ahead of the first page it cannot read instead of raising, and
  // counts those it could not read.
  void SetSalvage(bool value) { salvage_ = value; }
  int32_t UnreadEntries() const { return unread_entries_; }
  // Writes the entries; they reach the file with the system session's
  // commit.
  void Save();

  // Names are cut to 255 characters. Raises 30395 for a name in the list.
  void AddTable(int32_t table_id, const std::string& name, int32_t locks_start,
                int32_t most_updated_start, int32_t metadata_start);
  // Raises 30396 for an unknown name.
  const TRZTableListEntry& FindTable(const std::string& name) const;
  // Later entries keep their order. Raises 30405 for an unknown name.
  void DeleteTable(const std::string& name);
  // Raises 30397 for an unknown name.
  void RenameTable(const std::string& old_name, const std::string& new_name);
  bool TableExists(const std::string& name) const;
  // Loads the entries again and replaces names by theirs, in list order.
  void GetTableNames(std::vector<std::string>& names);

 private:
  // -1 when the name is not in the list.
  int32_t IndexOf(const std::string& name) const;
  int32_t IndexOrRaise(const std::string& name, int32_t code) const;

  TRZInternalDBTransactedAccessFile file_;
  std::vector<TRZTableListEntry> entries_;
  bool salvage_ = false;
  int32_t unread_entries_ = 0;
};

}  // namespace rz
