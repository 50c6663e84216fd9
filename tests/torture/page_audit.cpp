/*
 * Walks the structures that an open database's catalog names, notes an owner for the pages they
 * hold, and compares the result with the free-space map. AuditPages gathers the claims in a
 * PageOwners from page chains, B-trees and the page lists in tree leaves, and calls Settle once
 * all claims are in. Large BLOB pages are named in the records themselves, so ForEachStoredRecord
 * scans the table for them. A bad link, a damaged node or a second owner becomes a violation text
 * and ends at most that one walk, so a single audit can report several problems.
 */
#include "tests/torture/page_audit.h"

#include <algorithm>

#include "engine/base/byte_order.h"
#include "engine/storage/btree/btree_page.h"
#include "engine/storage/disk/system_directory.h"
#include "engine/storage/disk/table_list_file.h"
#include "engine/storage/disk_table/byte_fields.h"

namespace rz::torture {

namespace {

constexpr int32_t kMaxTreeDepth = 32;

// Keeps the first owner of a page and reports later ones. The page count is copied at
// construction, so the store's header must be read before that, and the file must not grow until
// Settle has run.
class PageOwners {
 public:
  explicit PageOwners(TRZDiskPageManager& store)
      : store_(store), page_count_(store.GetDatabaseHeader().PageCount()) {}

  void Claim(int32_t page_no, const std::string& owner) {
    if (page_no < 0 || page_no >= page_count_) {
      Violation(owner + " names page " + std::to_string(page_no) + " outside the file");
      return;
    }
    // emplace leaves an existing entry alone, so a third claimant is also reported against the
    // first. Numbers outside the file are not stored, which keeps them out of Settle's owned
    // count.
    auto [it, fresh] = owners_.emplace(page_no, owner);
    if (!fresh) {
      Violation("page " + std::to_string(page_no) + " owned by " + it->second + " and " + owner);
    }
  }

  // Pages linked by the next field of their headers.
  void ClaimChain(int32_t start, const std::string& owner) {
    int32_t steps = 0;
    for (int32_t page_no = start; page_no != -1; ++steps) {
      // A sound chain has at most page_count_ pages. In a file of 3 pages a loop is claimed at
      // steps 0 to 3, its repeats being reported as second owners, and step 4 ends the walk.
      if (steps > page_count_) {
        Violation(owner + " chain goes in circles");
        return;
      }
      Claim(page_no, owner);
      if (page_no < 0 || page_no >= page_count_) return;
      page_no = static_cast<int32_t>(LoadLE32(Raw(page_no).data() + kPageNextOffset));
    }
  }

  // The pages of a B-tree, through the children of its node pages.
  void ClaimTree(int32_t page_no, const std::string& owner, int32_t depth = 0) {
    // The root is depth 0, so 33 levels are walked and a 34th is reported. The limit also ends the
    // recursion when a child points back to a page above it.
    if (depth > kMaxTreeDepth) {
      Violation(owner + " tree deeper than " + std::to_string(kMaxTreeDepth));
      return;
    }
    Claim(page_no, owner);
    if (page_no < 0 || page_no >= page_count_) return;
    // Each level of the recursion holds its own copy of its page, so data stays valid while the
    // children are read.
    const std::vector<uint8_t> page = Raw(page_no);
    if (disk_table::LoadLE16(page.data() + kPageTypeOffset) != kIndexPageType) {
      Violation(owner + " page " + std::to_string(page_no) + " is not an index page");
      return;
    }
    const uint8_t* data = page.data() + kDiskPageHeaderSize;
    if (data[1] != 0) return;  // a leaf
    const int32_t key_size = disk_table::LoadLE16(data + 12);
    const int32_t count = disk_table::LoadLE16(data + 14);
    // An entry is the key, the child reference, and 6 more bytes when byte 11 is set. With a
    // 4-byte key, entry 2 has its child's number at first + 2 * entry_size + 4.
    const int32_t entry_size = key_size + kNodeReferenceSize + (data[11] != 0 ? 6 : 0);
    const int32_t first = kBTreePageHeaderSize + disk_table::LoadLE16(data + 16);
    if (first + count * entry_size > store_.DataSize()) {
      Violation(owner + " node page " + std::to_string(page_no) + " overruns its page");
      return;
    }
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* child = data + first + i * entry_size + key_size;
      ClaimTree(static_cast<int32_t>(LoadLE32(child)), owner, depth + 1);
    }
  }

  // A page-number tree's own pages and the pages it lists in its leaves.
  void ClaimPageTree(TRZBTreePageIndex& tree, int32_t session_id, const std::string& owner) {
    // ClaimTree stops at the leaves, so the pages listed there need a second pass with the tree's
    // own cursor.
    ClaimTree(tree.Root(), owner + " tree");
    TRZKeyPath path;
    int32_t steps = 0;
    for (bool more = tree.GoFirst(session_id, path); more; more = tree.Next(session_id, path)) {
      if (++steps > page_count_) {
        Violation(owner + " list goes in circles");
        return;
      }
      Claim(tree.GetPageAtPath(session_id, path), owner);
    }
  }

  PageAuditResult Settle() {
    result_.pages = page_count_;
    result_.owned = static_cast<int32_t>(owners_.size());
    TRZDatabaseFreeSpaceManager& map = store_.FreeSpace();
    for (int32_t page_no = 0; page_no < page_count_; ++page_no) {
      // AuditPages has already claimed the map pages, which makes another owner of one a
      // violation; their own mark is not compared.
      if (map.IsMapPage(page_no)) continue;
      const bool used = map.IsPageMarkedUsed(page_no);
      auto it = owners_.find(page_no);
      if (it == owners_.end()) {
        if (used) ++result_.leaked;
      } else if (!used) {
        Violation("page " + std::to_string(page_no) + " of " + it->second + " is free in the map");
      }
    }
    return result_;
  }

  void Violation(const std::string& text) { result_.violations.push_back(text); }

 private:
  std::vector<uint8_t> Raw(int32_t page_no) {
    std::vector<uint8_t> page(store_.PageSize());
    store_.ReadPagePart(page.data(), page_no, store_.PageSize(), 0);
    return page;
  }

  TRZDiskPageManager& store_;
  int32_t page_count_;
  std::map<int32_t, std::string> owners_;
  PageAuditResult result_;
};

// Every page of the table: catalog files, trees, listed pages and the
// pages of its large BLOB values.
void ClaimTable(PageOwners& owners, TRZDiskTableData& table, const TRZTableListEntry& entry,
                int32_t session_id) {
  const std::string name = table.TableName();
  owners.ClaimChain(entry.metadata_start, name + " metadata");
  owners.ClaimChain(entry.most_updated_start, name + " counters");
  owners.ClaimChain(entry.locks_start, name + " locks");
  TRZDiskRecordManager& records = *table.DiskRecords();
  owners.ClaimPageTree(records.Pages(), session_id, name + " records");
  TRZDiskBlobManager* blobs = table.Blobs();
  // ClaimTree would report a negative root as a page outside the file, so a table without a BLOB
  // page tree is passed over.
  if (blobs != nullptr && blobs->Pages().Root() >= 0) {
    owners.ClaimPageTree(blobs->Pages(), session_id, name + " shared BLOBs");
    ForEachStoredRecord(records, session_id, [&](const TRZRecordAddress&, const uint8_t* record) {
      for (int32_t page_no : blobs->LargeValuePages(session_id, record)) {
        owners.Claim(page_no, name + " large BLOB");
      }
    });
  }
  const TRZIndexDefs& defs = table.IndexManager().IndexDefs();
  for (int32_t i = 0; i < defs.GetCount(); ++i) {
    const TRZIndexDef& def = defs.GetIndexDef(i);
    if (!def.Temporary()) owners.ClaimTree(def.RootPage(), name + " index " + def.Name());
  }
}

}  // namespace

void ForEachStoredRecord(
    TRZDiskRecordManager& records, int32_t session_id,
    const std::function<void(const TRZRecordAddress&, const uint8_t*)>& visit) {
  // One buffer serves all records: visit must copy what it wants to keep, as the next GetRecord
  // gets the same buffer. Any result other than kRecordDelivered ends the walk.
  std::vector<uint8_t> record(records.RecordSize());
  RecordRequest request;
  request.mode = kRequestNext;
  request.bof = true;
  request.record_buffer = record.data();
  for (records.GetRecord(session_id, request); request.result == kRecordDelivered;
       records.GetRecord(session_id, request)) {
    visit(request.address, record.data());
  }
}

PageAuditResult AuditPages(TRZDiskDatabaseData& database,
                           const std::vector<TRZDiskTableData*>& tables, int32_t session_id) {
  TRZDiskPageManager& store = *database.DiskPageManager();
  store.ReadHeader();
  PageOwners owners(store);
  for (int32_t page_no = 0; page_no < store.GetDatabaseHeader().PageCount(); ++page_no) {
    if (store.FreeSpace().IsMapPage(page_no)) owners.Claim(page_no, "free-space map");
  }
  owners.ClaimChain(kSystemDirectoryPage, "system directory");
  TRZSystemDirectory directory(store);
  directory.Load();
  const int32_t list_start = directory.FindStartPage(kTableListFileKind);
  owners.ClaimChain(list_start, "table list");
  owners.ClaimChain(directory.FindStartPage(kActiveSessionsFileKind), "connection slots");
  TRZTableListFile list(store);
  list.Open(list_start);
  list.Load();
  std::vector<std::string> names;
  list.GetTableNames(names);
  for (const std::string& name : names) {
    auto it = std::find_if(tables.begin(), tables.end(),
                           [&](TRZDiskTableData* table) { return table->TableName() == name; });
    if (it == tables.end()) {
      // The pages of such a table stay unclaimed, so those marked used also raise the leaked
      // count.
      owners.Violation("table " + name + " of the list was not given to the audit");
      continue;
    }
    ClaimTable(owners, **it, list.FindTable(name), session_id);
  }
  return owners.Settle();
}

}  // namespace rz::torture
