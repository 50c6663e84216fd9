#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/components/database_error_test_support.h"
#include "engine/components/rz_table.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/disk/commit_journal.h"
#include "engine/storage/disk/database_header.h"
#include "platform/data/variant_convert.h"
#include "platform/os/child_process.h"
#include "platform/os/file_observer.h"

namespace rz {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOpenDatabase = "Cannot perform this operation on an open database";

// A shop file with two tables: BOOKS(ID, TITLE) and MEMBERS(ID, TITLE).
class WholeDatabaseCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("rz_database_copy_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    fs::create_directories(folder_);
    file_ = (folder_ / "dat_rent.abs").string();
    Connect(database_, "ShopFile");
    database_.CreateDatabase();
    MakeTable("BOOKS", 60);
    MakeTable("MEMBERS", 10);
    database_.Close();
  }
  void TearDown() override {
    database_.Close();
    fs::remove_all(folder_);
  }

  void Connect(TRZDatabase& database, const std::string& alias) {
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(file_);
    database.SetSilentMode(true);
  }
  // IDs 1..rows, numbered by the table itself with an autoincrement ID.
  void MakeTable(const std::string& name, int32_t rows,
                 plat::TFieldType id_type = plat::TFieldType::ftInteger) {
    TRZTable table;
    table.SetDatabaseName("ShopFile");
    table.SetTableName(name);
    table.FieldDefs().Add("ID", id_type);
    table.FieldDefs().Add("TITLE", plat::TFieldType::ftString, 200);
    table.IndexDefs().Add("PK_" + name, "ID", plat::ixPrimary);
    table.CreateTable();
    table.Open();
    // One commit for all rows keeps the set-up quick.
    database_.StartTransaction();
    for (int32_t id = 1; id <= rows; ++id) {
      table.Append();
      if (id_type != plat::TFieldType::ftAutoInc) table.FieldByName("ID")->SetAsInteger(id);
      table.FieldByName("TITLE")->SetAsString(Title(id));
      table.Post();
    }
    database_.Commit(true);
  }
  static std::string Title(int32_t id) { return std::string(150, 'a' + id % 26); }
  // The IDs of the table, each checked against its title.
  std::vector<int32_t> Ids(const std::string& name, const std::string& file = "") {
    TRZDatabase database;
    database.SetDatabaseName("Reader" + std::to_string(++count_));
    database.SetDatabaseFileName(file.empty() ? file_ : file);
    database.SetSilentMode(true);
    TRZTable table;
    table.SetDatabaseName(database.DatabaseName());
    table.SetTableName(name);
    table.SetIndexName("PK_" + name);
    table.Open();
    std::vector<int32_t> ids;
    for (table.First(); !table.Eof(); table.Next()) {
      const int32_t id = table.FieldByName("ID")->AsInteger();
      EXPECT_EQ(table.FieldByName("TITLE")->AsString(), Title(id));
      ids.push_back(id);
    }
    return ids;
  }
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      // The database keeps its own journal; a copy's must not be left.
      if (name != "dat_rent.abs-journal") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<int32_t> Range(int32_t first, int32_t last) {
    std::vector<int32_t> ids;
    for (int32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
  }

  static inline int count_ = 0;
  fs::path folder_;
  std::string file_;
  TRZDatabase database_;
};

TEST_F(WholeDatabaseCopyTest, CompactionShrinksTheFileAndKeepsEveryRow) {
  {
    TRZTable books;
    books.SetDatabaseName("ShopFile");
    books.SetTableName("BOOKS");
    books.Open();
    database_.StartTransaction();
    while (books.RecordCount() > 20) books.Delete();
    database_.Commit(true);
    books.Close();
    database_.Close();
  }
  const std::vector<int32_t> books_left = Ids("BOOKS");
  ASSERT_EQ(books_left.size(), 20u);
  const auto size_before = fs::file_size(file_);
  std::vector<int32_t> percents;
  int32_t before = 0, after = 0;
  database_.BeforeCompact = [&](plat::TComponent*) { ++before; };
  database_.AfterCompact = [&](plat::TComponent*) { ++after; };
  database_.OnCompactProgress = [&](plat::TComponent*, int32_t percent, bool&) {
    percents.push_back(percent);
  };
  EXPECT_TRUE(database_.CompactDatabase());
  EXPECT_LT(fs::file_size(file_), size_before);
  EXPECT_EQ(Ids("BOOKS"), books_left);
  EXPECT_EQ(Ids("MEMBERS"), Range(1, 10));
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"dat_rent.abs"});
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);

  // 20 records in 0..49, 10 in 50..99, then the end.
  ASSERT_EQ(percents.size(), 31u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_GE(percents[0], 0);
  EXPECT_EQ(percents[19], 49);
  EXPECT_GE(percents[20], 50);
  EXPECT_EQ(percents[29], 99);
  EXPECT_EQ(percents[30], 100);
}

// The last number handed out counts, also when its row is gone: the
// shop finds rentals and invoices by their numbers.
TEST_F(WholeDatabaseCopyTest, CompactionAndRepairKeepAutoincrementNumbersAndTheCounter) {
  for (const bool repair : {false, true}) {
    SCOPED_TRACE(repair ? "repair" : "compaction");
    database_.Open();
    MakeTable("RENTS", 5, plat::TFieldType::ftAutoInc);
    {
      TRZTable rents;
      rents.SetDatabaseName("ShopFile");
      rents.SetTableName("RENTS");
      rents.Open();
      for (const int32_t gone : {2, 5}) {
        ASSERT_TRUE(rents.Locate("ID", {plat::VarFromInt(gone)}, {}));
        rents.Delete();
      }
    }
    database_.Close();
    std::string log;
    EXPECT_TRUE(repair ? database_.RepairDatabase(log) : database_.CompactDatabase()) << log;
    EXPECT_EQ(Ids("RENTS"), (std::vector<int32_t>{1, 3, 4}));
    TRZTable rents;
    rents.SetDatabaseName("ShopFile");
    rents.SetTableName("RENTS");
    rents.Open();
    rents.Append();
    rents.FieldByName("TITLE")->SetAsString(Title(6));
    rents.Post();
    EXPECT_EQ(rents.FieldByName("ID")->AsInteger(), 6);
    rents.Close();
    rents.DeleteTable();
    database_.Close();
  }
}

// The metadata page of the table made last (pages are taken in order),
// its page type overwritten: the table can no longer be opened.
void DamageLastTable(const std::string& file) {
  constexpr int64_t kFirstPage = 380;
  constexpr int64_t kPageSize = 4096;
  constexpr uint16_t kMetadataPage = 8;
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  const int64_t size = static_cast<int64_t>(fs::file_size(file));
  int64_t damaged_at = -1;
  for (int64_t at = kFirstPage; at + kPageSize <= size; at += kPageSize) {
    char header[40];
    stream.seekg(at);
    stream.read(header, sizeof header);
    uint16_t type = 0;
    std::memcpy(&type, header + 8, 2);
    if (std::memcmp(header, "ABSP", 4) == 0 && type == kMetadataPage) damaged_at = at;
  }
  ASSERT_GE(damaged_at, 0);
  const uint16_t wrong_type = 1;
  stream.seekp(damaged_at + 8);
  stream.write(reinterpret_cast<const char*>(&wrong_type), 2);
}

// Damage a repair cannot see (a value changed in place) is copied as it
// reads: the original stays beside the repaired file whatever the log says.
TEST_F(WholeDatabaseCopyTest, EveryRepairKeepsTheOriginal) {
  const auto size_before = fs::file_size(file_);
  std::string log;
  EXPECT_TRUE(database_.RepairDatabase(log));
  const std::vector<std::string> files = FolderFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[1].starts_with("dat_rent.abs.bak")) << files[1];
  const std::string backup = (folder_ / files[1]).string();
  EXPECT_EQ(log, "The original database is kept as '" + backup + "'.\r\n");
  EXPECT_EQ(fs::file_size(backup), size_before);
  EXPECT_EQ(Ids("BOOKS", backup), Range(1, 60));
  EXPECT_EQ(Ids("BOOKS"), Range(1, 60));
}

TEST_F(WholeDatabaseCopyTest, RepairKeepsTheOriginalWhenATableIsLost) {
  std::string log;
  DamageLastTable(file_);
  const auto damaged_size = fs::file_size(file_);
  EXPECT_FALSE(database_.RepairDatabase(log));
  EXPECT_TRUE(log.starts_with("Problem occurred while copying table 'MEMBERS': '")) << log;
  // Each entry of the log ends its line.
  EXPECT_NE(log.find("'\r\n\r\nTable 'MEMBERS' could not be copied"), std::string::npos) << log;
  const std::vector<std::string> files = FolderFiles();
  ASSERT_EQ(files.size(), 2u);
  const std::string backup = (folder_ / files[1]).string();
  EXPECT_TRUE(files[1].starts_with("dat_rent.abs.bak")) << files[1];
  EXPECT_NE(log.find("The original database is kept as '" + backup + "'."), std::string::npos)
      << log;
  EXPECT_EQ(fs::file_size(backup), damaged_size);
  EXPECT_EQ(Ids("BOOKS"), Range(1, 60));
  EXPECT_EQ(Ids("BOOKS", backup), Range(1, 60));
  std::vector<std::string> names;
  database_.GetTableNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"BOOKS"});
}

// A table whose copy fails part-way (here its progress handler raises) is
// still in the repaired file, with its structure and the records copied
// before the failure, and the log says how many are missing; the other
// tables are repaired all the same.
TEST_F(WholeDatabaseCopyTest, ATableWhoseCopyFailsIsKeptWithItsStructure) {
  database_.OnRepairProgress = [](plat::TComponent* sender, int32_t, bool&) {
    const auto* table = dynamic_cast<TRZTable*>(sender);
    if (table != nullptr && table->TableName() == "MEMBERS") {
      throw ERZException(30379, "Cannot write file");
    }
  };
  const std::string target = (folder_ / "repaired.abs").string();
  std::string log;
  EXPECT_FALSE(database_.RepairDatabaseTo(target, log));
  database_.OnRepairProgress = nullptr;
  EXPECT_NE(log.find("Table 'MEMBERS' could not be copied whole: it is in the repaired database "
                     "with its structure"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("missing"), std::string::npos) << log;
  EXPECT_EQ(Ids("BOOKS", target), Range(1, 60));
  const std::vector<int32_t> kept = Ids("MEMBERS", target);
  EXPECT_LT(kept.size(), 10u);
  EXPECT_NE(log.find("Table 'MEMBERS': " + std::to_string(10 - kept.size()) +
                     " of its 10 records could not be copied."),
            std::string::npos)
      << log;
}

// A file cut short (a copy that stopped, a full disk) opens for nothing but
// a repair, which copies every table whose pages survive and says what of
// the others is lost.
TEST_F(WholeDatabaseCopyTest, RepairSalvagesTheTablesOfAFileCutShort) {
  const auto size_before_lines = fs::file_size(file_);
  database_.Open();
  MakeTable("LINES", 1500);
  database_.Close();
  const auto full_size = fs::file_size(file_);
  fs::resize_file(file_, size_before_lines + (full_size - size_before_lines) / 2);
  const auto cut_size = fs::file_size(file_);
  // The file says how much of it is missing.
  const ERZException refused = CaughtERZ([&] { database_.Open(); });
  EXPECT_EQ(refused.NativeError(), 20237);
  EXPECT_NE(std::string(refused.what())
                .find("the file is " + std::to_string(full_size - cut_size) +
                      " bytes shorter than it should be (" + std::to_string(full_size) + " bytes)"),
            std::string::npos)
      << refused.what();

  std::string log;
  EXPECT_FALSE(database_.RepairDatabase(log));
  // A page past the end is no failed read of the disk.
  EXPECT_EQ(log.find("Input/output error"), std::string::npos) << log;
  EXPECT_EQ(Ids("BOOKS"), Range(1, 60));
  EXPECT_EQ(Ids("MEMBERS"), Range(1, 10));
  std::vector<std::string> names;
  database_.GetTableNames(names);
  const bool lines_kept = std::ranges::count(names, std::string("LINES")) == 1;
  const size_t lines_left = lines_kept ? Ids("LINES").size() : 0;
  EXPECT_LT(lines_left, 1500u);
  if (lines_kept) {
    EXPECT_EQ(Ids("LINES"), Range(1, static_cast<int32_t>(lines_left)));
    EXPECT_NE(log.find("Table 'LINES': " + std::to_string(1500 - lines_left) +
                       " of its 1500 records could not be copied."),
              std::string::npos)
        << log;
  } else {
    EXPECT_NE(log.find("Table 'LINES' could not be copied"), std::string::npos) << log;
  }
  const std::vector<std::string> files = FolderFiles();
  ASSERT_EQ(files.size(), 2u);
  const std::string backup = (folder_ / files[1]).string();
  EXPECT_TRUE(log.ends_with("The original database is kept as '" + backup + "'.\r\n")) << log;
  EXPECT_EQ(fs::file_size(backup), cut_size);
}

// The file offset of the first (or last) page of the type; -1 when none.
int64_t PageOfType(const std::string& file, uint16_t type, bool last) {
  constexpr int64_t kFirstPage = 380;
  constexpr int64_t kPageSize = 4096;
  std::ifstream stream(file, std::ios::binary);
  const int64_t size = static_cast<int64_t>(fs::file_size(file));
  int64_t found = -1;
  for (int64_t at = kFirstPage; at + kPageSize <= size; at += kPageSize) {
    uint16_t page_type = 0;
    stream.seekg(at + 8);
    stream.read(reinterpret_cast<char*>(&page_type), 2);
    if (page_type != type) continue;
    found = at;
    if (!last) break;
  }
  return found;
}

std::string Contents(const std::string& file) {
  std::string bytes(fs::file_size(file), '\0');
  std::ifstream(file, std::ios::binary)
      .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The list of tables outgrows its first page with the fifteenth table, and
// the page it then takes lies far on in the file: a file cut before it
// loses the names listed there, not those ahead of it.
TEST_F(WholeDatabaseCopyTest, RepairSalvagesTheTablesListedAheadOfACut) {
  database_.Open();
  std::vector<std::string> names = {"BOOKS", "MEMBERS"};
  for (int32_t i = 1; i <= 16; ++i) {
    names.push_back("T" + std::to_string(100 + i));
    MakeTable(names.back(), 5);
  }
  database_.Close();
  const int64_t cut = PageOfType(file_, 6, true);
  ASSERT_GT(cut, PageOfType(file_, 6, false));
  fs::resize_file(file_, static_cast<uintmax_t>(cut));

  std::string log;
  EXPECT_FALSE(database_.RepairDatabase(log));
  std::vector<std::string> repaired;
  database_.GetTableNames(repaired);
  // The first page holds fourteen whole entries.
  names.resize(14);
  EXPECT_EQ(repaired, names);
  EXPECT_EQ(Ids("BOOKS"), Range(1, 60));
  EXPECT_EQ(Ids("T112"), Range(1, 5));
  EXPECT_NE(log.find("The list of tables could not be read whole: the 4 tables it names past the "
                     "part that could be read are missing from the repaired database."),
            std::string::npos)
      << log;
  EXPECT_TRUE(FolderFiles()[1].starts_with("dat_rent.abs.bak"));
}

// A cut that leaves not one table whole: the repair has nothing to put in
// the file's place, so the file stays as it is and nothing is kept beside it.
TEST_F(WholeDatabaseCopyTest, RepairThatSalvagesNothingLeavesTheFileInPlace) {
  const int64_t first_table_page = PageOfType(file_, 8, false);
  ASSERT_GT(first_table_page, 0);
  fs::resize_file(file_, static_cast<uintmax_t>(first_table_page));
  const std::string before = Contents(file_);

  std::string log;
  EXPECT_FALSE(database_.RepairDatabase(log));
  EXPECT_NE(log.find("Table 'BOOKS' could not be copied"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("Nothing could be salvaged: the database is left as it was.\r\n"))
      << log;
  EXPECT_EQ(Contents(file_), before);
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"dat_rent.abs"});
}

// Sets the type of the first page holding the bytes to another one, so
// that reading what lies there fails.
void DamagePageHolding(const std::string& file, const std::string& bytes) {
  constexpr int64_t kFirstPage = 380;
  constexpr int64_t kPageSize = 4096;
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  const int64_t size = static_cast<int64_t>(fs::file_size(file));
  std::string page(kPageSize, '\0');
  for (int64_t at = kFirstPage; at + kPageSize <= size; at += kPageSize) {
    stream.seekg(at);
    stream.read(page.data(), kPageSize);
    if (page.find(bytes) == std::string::npos) continue;
    const uint16_t wrong_type = 1;
    stream.seekp(at + 8);
    stream.write(reinterpret_cast<const char*>(&wrong_type), 2);
    return;
  }
  ADD_FAILURE() << "no page holds the bytes";
}

// A value the repair cannot read is copied as NULL: the original, where the
// value still lies, stays under its backup name and the result says so.
TEST_F(WholeDatabaseCopyTest, RepairKeepsTheOriginalWhenAValueIsDropped) {
  {
    TRZTable table;
    table.SetDatabaseName("ShopFile");
    table.SetTableName("PICTURES");
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.FieldDefs().Add("PICT", plat::TFieldType::ftBlob);
    table.CreateTable();
    table.Open();
    for (int32_t id = 1; id <= 3; ++id) {
      table.Append();
      table.FieldByName("ID")->SetAsInteger(id);
      std::string picture;
      while (picture.size() < 10000) picture += "picture #" + std::to_string(id) + " ";
      table.FieldByName("PICT")->SetAsString(picture);
      table.Post();
    }
    database_.Close();
  }
  DamagePageHolding(file_, "picture #2 picture #2");
  const auto damaged_size = fs::file_size(file_);
  std::string log;
  EXPECT_FALSE(database_.RepairDatabase(log));
  EXPECT_NE(log.find("Record #2, field 'PICT' was copied with Null value"), std::string::npos)
      << log;
  const std::vector<std::string> files = FolderFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[1].starts_with("dat_rent.abs.bak")) << files[1];
  const std::string backup = (folder_ / files[1]).string();
  EXPECT_NE(log.find("The original database is kept as '" + backup + "'."), std::string::npos)
      << log;
  EXPECT_EQ(fs::file_size(backup), damaged_size);
  EXPECT_EQ(Ids("BOOKS"), Range(1, 60));
}

// A repair into a new file that is not made (stopped by the user) leaves
// no file behind; one that names the database's own file or its journal,
// as a compaction into either, is refused before it touches them.
TEST_F(WholeDatabaseCopyTest, ARepairToANewFileThatIsNotMadeLeavesNoFile) {
  const std::string target = (folder_ / "repaired.abs").string();
  database_.OnRepairProgress = [](plat::TComponent*, int32_t, bool& go_on) { go_on = false; };
  std::string log;
  EXPECT_FALSE(database_.RepairDatabaseTo(target, log));
  EXPECT_NE(log.find("Terminated by User."), std::string::npos) << log;
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"dat_rent.abs"});

  database_.OnRepairProgress = nullptr;
  const std::string before = Contents(file_);
  for (const std::string& own : {file_, CommitJournalName(file_)}) {
    SCOPED_TRACE(own);
    EXPECT_EQ(NativeErrorOf([&] { database_.RepairDatabaseTo(own, log); }), 30456);
    EXPECT_EQ(NativeErrorOf([&] { database_.CompactDatabaseTo(own); }), 30456);
    EXPECT_TRUE(Contents(file_) == before);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"dat_rent.abs"});
  }
  EXPECT_EQ(Ids("BOOKS"), Range(1, 60));
}

int32_t CommitCounter(const std::string& file) {
  constexpr int64_t kCommitCounterOffset = 38;
  std::ifstream stream(file, std::ios::binary);
  stream.seekg(kCommitCounterOffset);
  int32_t counter = 0;
  stream.read(reinterpret_cast<char*>(&counter), sizeof counter);
  return counter;
}

// The copy is a new file that counts only once complete: compaction and
// repair alike fill it in large transactions, not a commit per record.
TEST_F(WholeDatabaseCopyTest, CopiesCommitInLargeTransactions) {
  MakeTable("LINES", 1500);
  database_.Close();
  EXPECT_TRUE(database_.CompactDatabase());
  const int32_t compacted = CommitCounter(file_);
  EXPECT_LT(compacted, 100);
  std::string log;
  EXPECT_TRUE(database_.RepairDatabase(log)) << log;
  EXPECT_EQ(CommitCounter(file_), compacted) << "a repair commits as often as a compaction";
  EXPECT_EQ(Ids("LINES"), Range(1, 1500));
}

TEST_F(WholeDatabaseCopyTest, AFileOpenElsewhereIsRefused) {
  const auto size_before = fs::file_size(file_);
  std::string log;
  auto refused = [&] {
    EXPECT_EQ(DatabaseErrorOf([&] { database_.CompactDatabase(); }), kOpenDatabase);
    EXPECT_EQ(DatabaseErrorOf([&] { database_.RepairDatabase(log); }), kOpenDatabase);
    EXPECT_FALSE(database_.Connected());
  };
  {
    SCOPED_TRACE("another window of this process");
    TRZDatabase other;
    Connect(other, "OtherWindow");
    other.Open();
    refused();
  }
  {
    SCOPED_TRACE("another process");
    // The child holds the file until it is killed (or its alarm rings).
    plat::ChildProcess child([&](plat::ChildProcess& self) {
      TRZDatabase other;
      Connect(other, "OtherProcess");
      other.SetMultiUser(true);
      other.Open();
      self.SignalReady();
      ::pause();
      return 0;
    });
    ASSERT_TRUE(child.WaitReady());
    refused();
  }
  EXPECT_EQ(fs::file_size(file_), size_before);
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"dat_rent.abs"});
  EXPECT_EQ(Ids("MEMBERS"), Range(1, 10));
}

// Another process that opens the file while the copy takes its place finds
// it held: were it let in, its commit would go to the original, which then
// becomes the backup and is deleted. The other process reaches the file by
// a link of its own, as a separate program would by its name.
TEST_F(WholeDatabaseCopyTest, TheFileIsHeldUntilTheCopyHasTakenItsPlace) {
  const std::string link = (folder_ / "link.abs").string();
  fs::create_symlink(file_, link);
  int other_process = -1;
  database_.SetFileRenamer([&](const std::string& from, const std::string& to) {
    if (from == file_ && other_process < 0) {
      plat::ChildProcess child([&](plat::ChildProcess&) {
        TRZDatabase other;
        other.SetDatabaseName("OtherProcess");
        other.SetDatabaseFileName(link);
        other.SetSilentMode(true);
        TRZTable table;
        table.SetDatabaseName("OtherProcess");
        table.SetTableName("MEMBERS");
        table.Open();
        table.Append();
        table.FieldByName("ID")->SetAsInteger(11);
        table.FieldByName("TITLE")->SetAsString(Title(11));
        table.Post();
        return 0;
      });
      other_process = child.Wait();
    }
    std::error_code error;
    fs::rename(from, to, error);
    return !error;
  });
  EXPECT_TRUE(database_.CompactDatabase());
  EXPECT_NE(other_process, 0) << "the other process committed to the original";
  EXPECT_EQ(Ids("MEMBERS"), other_process == 0 ? Range(1, 11) : Range(1, 10));
}

TEST_F(WholeDatabaseCopyTest, AFailedRenameLeavesTheOriginalInPlace) {
  struct Case {
    const char* what;
    bool fail_first;
  } cases[] = {{"the original cannot step aside", true}, {"the copy cannot take the name", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    database_.SetFileRenamer([&](const std::string& from, const std::string& to) {
      if (c.fail_first ? from == file_ : from.ends_with(".tmp")) return false;
      std::error_code error;
      fs::rename(from, to, error);
      return !error;
    });
    const ERZException error = CaughtERZ([&] { database_.CompactDatabase(); });
    EXPECT_EQ(error.NativeError(), 30456);
    EXPECT_NE(std::string(error.what()).find("Cannot rename '"), std::string::npos);
    EXPECT_EQ(Ids("BOOKS"), Range(1, 60));
    EXPECT_EQ(Ids("MEMBERS"), Range(1, 10));
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"dat_rent.abs"});
  }
}

// A swap of names that a power loss can undo would leave the backup under
// the database's name: each rename's folder reaches the disk before the
// next step.
TEST_F(WholeDatabaseCopyTest, EveryRenameOfTheSwapIsFlushedToTheFolder) {
  struct Recorder : plat::FileObserver {
    std::vector<plat::FileEvent::Kind> kinds;
    bool Allow(const plat::FileEvent& event) override {
      if (event.kind == plat::FileEvent::Kind::kRename ||
          event.kind == plat::FileEvent::Kind::kFlushFolder) {
        kinds.push_back(event.kind);
      }
      return true;
    }
  } recorder;
  plat::SetFileObserver(&recorder);
  database_.CompactDatabase();
  plat::SetFileObserver(nullptr);
  int32_t renames = 0;
  for (size_t i = 0; i < recorder.kinds.size(); ++i) {
    if (recorder.kinds[i] != plat::FileEvent::Kind::kRename) continue;
    ++renames;
    ASSERT_LT(i + 1, recorder.kinds.size());
    EXPECT_EQ(recorder.kinds[i + 1], plat::FileEvent::Kind::kFlushFolder);
  }
  EXPECT_EQ(renames, 2);
  EXPECT_EQ(Ids("BOOKS"), Range(1, 60));
}

// An encrypted file made below the component, which knows no cipher of its
// own: a component learns the file's from the file.
void CreateEncrypted(const std::string& file, uint8_t crypto_code) {
  TRZLocalSession session;
  session.SetDatabaseName(file);
  session.SetDatabaseFileName(file);
  session.GetPassword() = TRZPassword{"secret", crypto_code};
  session.SetPageSize(4096);
  session.SetPagesPerExtent(8);
  session.SetMaxConnections(5);
  session.CreateDatabase();
}

uint8_t StoredCryptoCode(const std::string& file) {
  constexpr int64_t kCheckBlockOffset = 76;
  std::ifstream stream(file, std::ios::binary);
  stream.seekg(kCheckBlockOffset + kCheckBlockCryptoOffset);
  return static_cast<uint8_t>(stream.get());
}

TEST_F(WholeDatabaseCopyTest, EncryptedFilesKeepTheirCipher) {
  for (uint8_t code = 1; code <= 7; ++code) {
    SCOPED_TRACE(int{code});
    const std::string file = (folder_ / ("secret" + std::to_string(code) + ".abs")).string();
    CreateEncrypted(file, code);
    TRZDatabase database;
    database.SetDatabaseName("Secret" + std::to_string(code));
    database.SetDatabaseFileName(file);
    database.SetPassword("secret");
    database.SetSilentMode(true);
    TRZTable table;
    table.SetDatabaseName(database.DatabaseName());
    table.SetTableName("BOOKS");
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.CreateTable();
    table.Open();
    table.Append();
    table.FieldByName("ID")->SetAsInteger(code);
    table.Post();
    table.Close();
    EXPECT_EQ(database.CryptoCode(), code);
    database.Close();

    EXPECT_TRUE(database.CompactDatabase());
    EXPECT_EQ(StoredCryptoCode(file), code) << "compacted";
    std::string log;
    EXPECT_TRUE(database.RepairDatabase(log)) << log;
    EXPECT_EQ(StoredCryptoCode(file), code) << "repaired";
    table.Open();
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), code);
    table.Close();
    database.Close();
  }
}

}  // namespace
}  // namespace rz
