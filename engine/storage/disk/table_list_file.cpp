/*
 * Keeps the table catalog as a vector in memory and converts it to and from fixed-size records in
 * an internal file. Open only attaches to the file; Load fills the vector, the add, rename and
 * delete calls change it, and Save writes the whole list back. Lookups by name share one linear
 * search, and the calls that need an existing table pass their own error code to it.
 */
#include "engine/storage/disk/table_list_file.h"

#include <algorithm>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"

namespace rz {

namespace {

// 256 bytes of name field plus four int32 values: 256 + 4 * 4 = 272.
constexpr int32_t kEntrySize = 272;
constexpr size_t kMaxNameLength = 255;
constexpr int32_t kIdOffset = 256;

// Converts without the C locale, so names match the same way on every machine; bytes outside a to
// z pass unchanged.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

std::string CutName(const std::string& name) { return name.substr(0, kMaxNameLength); }

}  // namespace

int32_t TRZTableListFile::CreateFile() {
  file_.CreateFile(kSystemSessionId);
  int32_t start = file_.StartPage();
  // Detaches from the new file so that a following Open does not raise 30393.
  Close();
  return start;
}

void TRZTableListFile::Open(int32_t start_page) {
  if (file_.Opened()) throw ERZException(30393, "Table list file already opened.");
  file_.Open(start_page);
}

void TRZTableListFile::Close() {
  file_.Close();
  entries_.clear();
}

void TRZTableListFile::Load() {
  // Only the salvage read updates unread_entries_; a normal Load leaves the earlier count as it
  // was.
  std::vector<uint8_t> bytes =
      salvage_ ? file_.ReadSurvivingEntries(kSystemSessionId, kEntrySize, unread_entries_)
               : file_.ReadEntries(kSystemSessionId, kEntrySize);
  entries_.clear();
  for (size_t i = 0; i < bytes.size(); i += kEntrySize) {
    const uint8_t* entry = bytes.data() + i;
    TRZTableListEntry table;
    table.name.assign(reinterpret_cast<const char*>(entry + 1), entry[0]);
    table.table_id = LoadValue<int32_t>(entry + kIdOffset);
    table.metadata_start = LoadValue<int32_t>(entry + kIdOffset + 4);
    table.most_updated_start = LoadValue<int32_t>(entry + kIdOffset + 8);
    table.locks_start = LoadValue<int32_t>(entry + kIdOffset + 12);
    entries_.push_back(std::move(table));
  }
}

void TRZTableListFile::Save() {
  // The vector starts zeroed, so the bytes behind a short name are written as zeros, not as
  // leftovers.
  std::vector<uint8_t> bytes(entries_.size() * kEntrySize);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const TRZTableListEntry& table = entries_[i];
    uint8_t* entry = bytes.data() + i * kEntrySize;
    // The length fits one byte because names enter the list either cut to 255 characters or read
    // back through a length byte.
    entry[0] = static_cast<uint8_t>(table.name.size());
    std::memcpy(entry + 1, table.name.data(), table.name.size());
    StoreValue(table.table_id, entry + kIdOffset);
    StoreValue(table.metadata_start, entry + kIdOffset + 4);
    StoreValue(table.most_updated_start, entry + kIdOffset + 8);
    StoreValue(table.locks_start, entry + kIdOffset + 12);
  }
  file_.WriteFile(kSystemSessionId, bytes.data(), 0, 0, static_cast<int32_t>(bytes.size()));
}

int32_t TRZTableListFile::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (SameName(entries_[i].name, name)) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TRZTableListFile::IndexOrRaise(const std::string& name, int32_t code) const {
  int32_t index = IndexOf(name);
  if (index < 0) throw ERZException::CreateFmt(code, "Table '%s' not exists.", name);
  return index;
}

void TRZTableListFile::AddTable(int32_t table_id, const std::string& name, int32_t locks_start,
                                int32_t most_updated_start, int32_t metadata_start) {
  // The test uses the cut name, since that is what gets stored: two 300-character names that agree
  // in their first 255 count as the same table.
  if (IndexOf(CutName(name)) >= 0) {
    throw ERZException::CreateFmt(30395, "Cannot create table. Table '%s' already exists", name);
  }
  // The fields follow the order of the struct, which differs from that of the parameters.
  entries_.push_back({CutName(name), table_id, metadata_start, most_updated_start, locks_start});
}

const TRZTableListEntry& TRZTableListFile::FindTable(const std::string& name) const {
  // The reference points into the vector, so adding or deleting a table, or loading again, can
  // invalidate it.
  return entries_[static_cast<size_t>(IndexOrRaise(name, 30396))];
}

void TRZTableListFile::DeleteTable(const std::string& name) {
  // An unknown name raises before erase runs, so the list stays unchanged.
  entries_.erase(entries_.begin() + IndexOrRaise(name, 30405));
}

void TRZTableListFile::RenameTable(const std::string& old_name, const std::string& new_name) {
  entries_[static_cast<size_t>(IndexOrRaise(old_name, 30397))].name = CutName(new_name);
}

bool TRZTableListFile::TableExists(const std::string& name) const { return IndexOf(name) >= 0; }

void TRZTableListFile::GetTableNames(std::vector<std::string>& names) {
  // Replaces the entries in memory, so changes not yet saved are lost here.
  Load();
  names.clear();
  for (const TRZTableListEntry& table : entries_) names.push_back(table.name);
}

}  // namespace rz
