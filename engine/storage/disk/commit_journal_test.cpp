#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/base/memory_manager.h"
#include "engine/base/test_helpers.h"
#include "engine/compression/crc32.h"
#include "engine/storage/disk/disk_test_support.h"
#include "platform/os/file_observer.h"
#include "platform/os/kill_mid_commit.h"

namespace rz {
namespace {

namespace fs = std::filesystem;

// Lets the first writes through and refuses every change after them, as a
// power loss would: a commit stopped so leaves its journal behind.
class StopAfterWrites : public plat::FileObserver {
 public:
  explicit StopAfterWrites(int32_t writes) : writes_left_(writes) { plat::SetFileObserver(this); }
  ~StopAfterWrites() override { plat::SetFileObserver(nullptr); }
  bool Allow(const plat::FileEvent& event) override {
    if (event.kind != plat::FileEvent::Kind::kWrite) return writes_left_ > 0;
    return writes_left_-- > 0;
  }

 private:
  int32_t writes_left_;
};

std::vector<uint8_t> ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class CommitJournalTest : public DiskTest {
 protected:
  static constexpr int32_t kPages = 4;

  // A file of kPages pages holding value, then a commit of value + 1 that
  // stops after the journal and one page reached the file.
  std::vector<int32_t> LeaveHotJournal(int32_t value) {
    std::vector<int32_t> pages;
    {
      auto store = Create();
      for (int32_t i = 0; i < kPages; ++i) pages.push_back(AddFilled(*store, value));
      store->ApplyChanges(0);
    }
    auto store = Open();
    for (int32_t page : pages) SetValue(*store, page, value + 1);
    {
      StopAfterWrites stop(2);
      EXPECT_NE(NativeErrorOf([&] { store->ApplyChanges(0, true); }), 0);
    }
    return pages;
  }

  std::vector<int32_t> Values(const std::vector<int32_t>& pages) {
    auto store = Open();
    std::vector<int32_t> values;
    for (int32_t page : pages) values.push_back(ValueOf(*store, page));
    return values;
  }

  std::string Journal() const { return CommitJournalName(name_); }
};

// A commit far larger than the cache and the journal's share of memory: a
// file of kBigPages pages holding 5, whose pages the session sets to 6.
class BigCommitTest : public CommitJournalTest {
 protected:
  static constexpr int32_t kBigPages = 600;
  static constexpr int32_t kCachePages = 64;

  std::vector<int32_t> CreateBig(const TRZPassword& password = {}, int32_t count = kBigPages) {
    std::vector<int32_t> pages;
    auto store = Create(password);
    store->SetCachePages(kCachePages);
    for (int32_t i = 0; i < count; ++i) pages.push_back(AddFilled(*store, 5));
    store->ApplyChanges(0);
    return pages;
  }
  std::unique_ptr<TRZDiskPageManager> OpenChanged(const std::vector<int32_t>& pages,
                                                  const TRZPassword& password = {}) {
    auto store = Open({}, password);
    store->SetCachePages(kCachePages);
    for (int32_t page : pages) SetValue(*store, page, 6);
    return store;
  }
  // The values found, each once.
  std::set<int32_t> Found(const std::vector<int32_t>& pages, TRZOpenOptions options = {},
                          const TRZPassword& password = {}) {
    auto store = Open(options, password);
    std::set<int32_t> found;
    for (int32_t page : pages) found.insert(ValueOf(*store, page));
    return found;
  }
};

// Page buffers and the journal's images in memory, sampled at every change
// and every file write of the commit, stay within the cache, the dirty
// pages a session keeps, the spare buffers and the journal's share, many
// times less than the commit; the file then holds every change.
TEST_F(BigCommitTest, ABigCommitHoldsABoundedShareOfItsPagesInMemory) {
  constexpr int32_t kSpareBuffers = 256;
  static_assert(kCachePages / 4 <= TRZPageManager::kMinDirtyPages);
  for (const TRZPassword& password : {TRZPassword{}, TRZPassword{"secret", 6}}) {
    SCOPED_TRACE(password.password.empty() ? "plain" : "encrypted");
    const std::vector<int32_t> pages = CreateBig(password, 4 * kBigPages);
    auto store = Open({}, password);
    store->SetCachePages(kCachePages);
    struct Sampler : plat::FileObserver {
      explicit Sampler(TRZDiskPageManager& sampled) : store(sampled) {}
      bool Allow(const plat::FileEvent&) override {
        buffers = std::max(buffers, EngineMemoryManager().AllocatedBytes() - base);
        images = std::max(images, store.JournalHeldBytes());
        return true;
      }
      TRZDiskPageManager& store;
      int64_t base = EngineMemoryManager().AllocatedBytes();
      int64_t buffers = 0;
      int64_t images = 0;
    } sampler(*store);
    plat::SetFileObserver(&sampler);
    for (int32_t page : pages) {
      SetValue(*store, page, 6);
      sampler.Allow({});
    }
    store->ApplyChanges(0, true);
    plat::SetFileObserver(nullptr);
    const int64_t page_size = store->PageSize();
    const int64_t commit_size = page_size * static_cast<int64_t>(pages.size());
    EXPECT_LE(sampler.buffers / page_size,
              kCachePages + TRZPageManager::kMinDirtyPages + kSpareBuffers + 32);
    EXPECT_LE(sampler.images, commit_size / 4);
    EXPECT_LE(TRZCommitJournal::kHeldBytes + 2 * page_size, commit_size / 4);
    store.reset();
    EXPECT_EQ(Found(pages, {}, password), std::set<int32_t>{6});
    plat::FileDelete(name_);
  }
}

// A writer rolls a big journal left behind back reading its images from
// the journal file as it writes them, not the whole journal into memory.
TEST_F(BigCommitTest, AWriterRollsABigJournalBackWithABoundedShareOfItInMemory) {
  const std::vector<int32_t> pages = CreateBig();
  auto committed = OpenChanged(pages);
  const int32_t writes = WritesOf([&] { committed->ApplyChanges(0, true); });
  committed.reset();
  plat::FileDelete(name_);
  CreateBig();
  {
    auto store = OpenChanged(pages);
    StopAfterWrites stop(writes * 3 / 4);
    EXPECT_NE(NativeErrorOf([&] { store->ApplyChanges(0, true); }), 0);
  }
  const int64_t journal_size = plat::FileSizeOf(Journal());
  struct Sampler : plat::FileObserver {
    bool Allow(const plat::FileEvent&) override {
      images = std::max(images, store->JournalHeldBytes());
      return true;
    }
    std::unique_ptr<TRZDiskPageManager> store = NewStore();
    int64_t images = 0;
  } sampler;
  TRZOpenOptions options;
  bool needs_repair = false;
  plat::SetFileObserver(&sampler);
  sampler.store->OpenDatabaseFile(name_, {}, options, needs_repair);
  plat::SetFileObserver(nullptr);
  EXPECT_TRUE(ReadAll(Journal()).empty());
  EXPECT_LE(sampler.images, journal_size / 4);
  sampler.store.reset();
  EXPECT_EQ(Found(pages), std::set<int32_t>{5});
}

// A big commit stopped at any write, as a power loss stops it (in the
// spill files, the journal's body, its header, the pages in place, all but
// the file's header, all but the journal's invalidation), is rolled back
// whole; a reader sees it rolled back until a writer rolls it back.
TEST_F(BigCommitTest, ABigCommitStoppedAnywhereLandsWholeOrNotAtAll) {
  std::vector<int32_t> pages = CreateBig();
  auto committed = OpenChanged(pages);
  const int32_t writes = WritesOf([&] { committed->ApplyChanges(0, true); });
  committed.reset();
  plat::FileDelete(Journal());
  for (int32_t k : {0, 1, writes / 8, writes / 4, writes / 2, writes * 3 / 4, writes - 1,
                    writes}) {
    SCOPED_TRACE(k);
    plat::FileDelete(name_);
    pages = CreateBig();
    {
      auto store = OpenChanged(pages);
      StopAfterWrites stop(k);
      EXPECT_NE(NativeErrorOf([&] { store->ApplyChanges(0, true); }), 0);
    }
    const std::set<int32_t> seen = Found(pages, {.read_only = true});
    const std::set<int32_t> landed = Found(pages);
    EXPECT_EQ(seen, std::set<int32_t>{5});
    EXPECT_EQ(landed, std::set<int32_t>{5});
  }
}

// The temporary folder of the engine while it lives: path, made unless
// missing is set.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string path, bool missing = false) : path_(std::move(path)) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (!missing) ::mkdir(path_.c_str(), 0700);
    ::setenv("TMPDIR", path_.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (old_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_.c_str(), 1);
    }
    ::rmdir(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string old_;
};

// The file a descriptor of this process leads to, " (deleted)" after the
// name of an unlinked one.
std::string LinkOf(int fd) {
  std::error_code error;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// Whether a file of the folder that this process holds open, unlinked as
// the engine's temporary files are, contains the bytes.
bool OpenTemporaryFilesHold(const std::string& folder, const std::vector<uint8_t>& bytes) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    const std::string link = LinkOf(std::atoi(entry.path().filename().c_str()));
    if (!link.starts_with(folder + "/") || !link.ends_with(" (deleted)")) continue;
    const std::vector<uint8_t> contents = ReadAll(entry.path().string());
    if (std::search(contents.begin(), contents.end(), bytes.begin(), bytes.end()) !=
        contents.end()) {
      return true;
    }
  }
  return false;
}

// A big commit keeps its pages in spill files, the session's before it and
// the journal's during it. For an encrypted file none holds a page's
// contents in clear, neither while the transaction is open nor at the
// journal's flush, when every after-image is out; the plain file shows the
// look finds them.
TEST_F(BigCommitTest, SpillFilesOfAnEncryptedFileHoldNoPageInClear) {
  constexpr int32_t kMarker = 0x2D4C4E52;
  std::vector<uint8_t> marks;
  for (int32_t i = 0; i < 4; ++i) {
    marks.insert(marks.end(), reinterpret_cast<const uint8_t*>(&kMarker),
                 reinterpret_cast<const uint8_t*>(&kMarker) + 4);
  }
  for (const TRZPassword& password : {TRZPassword{}, TRZPassword{"secret", 6}}) {
    const bool encrypted = !password.password.empty();
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    const TemporaryFolder temporary(folder_ + "/tmp");
    const std::vector<int32_t> pages = CreateBig(password);
    auto store = Open({}, password);
    store->SetCachePages(kCachePages);
    for (int32_t page : pages) SetValue(*store, page, kMarker);
    ASSERT_GT(store->SpilledPages(0), 0);
    EXPECT_EQ(OpenTemporaryFilesHold(temporary.Path(), marks), !encrypted) << "transaction open";
    struct AtFlush : plat::FileObserver {
      bool Allow(const plat::FileEvent& event) override {
        if (event.kind == plat::FileEvent::Kind::kFlush && !looked) {
          looked = true;
          held = OpenTemporaryFilesHold(folder, marks);
        }
        return true;
      }
      std::string folder;
      std::vector<uint8_t> marks;
      bool looked = false;
      bool held = false;
    } at_flush;
    at_flush.folder = temporary.Path();
    at_flush.marks = marks;
    plat::SetFileObserver(&at_flush);
    store->ApplyChanges(0, true);
    plat::SetFileObserver(nullptr);
    EXPECT_TRUE(at_flush.looked);
    EXPECT_EQ(at_flush.held, !encrypted) << "journal flushed";
    store.reset();
    EXPECT_EQ(Found(pages, {}, password), std::set<int32_t>{kMarker});
    plat::FileDelete(name_);
  }
}

// A commit too big for memory needs the temporary folder. One that is
// missing or whose writes fail (as a full disk's do) fails the commit with
// an error that names the folder and the system's reason, the file left
// whole and the session with its changes; the retry, with the folder put
// right, commits them.
TEST_F(BigCommitTest, AFailingTemporaryFolderIsNamedAndLeavesTheFileWhole) {
  // Fails the writes to files of the folder.
  struct FailWritesIn : plat::FileObserver {
    bool Allow(const plat::FileEvent& event) override {
      return !failing || event.kind != plat::FileEvent::Kind::kWrite ||
             !LinkOf(event.handle).starts_with(folder + "/");
    }
    std::string folder;
    bool failing = true;
  };
  struct Case {
    const char* what;
    bool missing;
    int32_t code;
    const char* reason;
  };
  for (const Case& c : {Case{"missing", true, 10104, "No such file or directory"},
                        Case{"failing writes", false, 10397, "Input/output error"}}) {
    SCOPED_TRACE(c.what);
    const std::vector<int32_t> pages = CreateBig();
    std::unique_ptr<TRZDiskPageManager> store;
    {
      const TemporaryFolder temporary(folder_ + "/tmp", c.missing);
      FailWritesIn fail;
      fail.folder = temporary.Path();
      fail.failing = !c.missing;
      plat::SetFileObserver(&fail);
      store = OpenChanged(pages);
      const ERZException error = CaughtERZ([&] { store->ApplyChanges(0, true); });
      plat::SetFileObserver(nullptr);
      EXPECT_EQ(error.NativeError(), c.code) << error.Message();
      EXPECT_NE(error.Message().find(temporary.Path() + "/VIZ"), std::string::npos)
          << error.Message();
      EXPECT_NE(error.Message().find(c.reason), std::string::npos) << error.Message();
    }
    EXPECT_TRUE(store->HasDirtyPages(0));
    EXPECT_EQ(Found(pages, {.read_only = true}), std::set<int32_t>{5});
    store->ApplyChanges(0, true);
    store.reset();
    EXPECT_EQ(Found(pages), std::set<int32_t>{6});
    plat::FileDelete(name_);
  }
}

TEST_F(CommitJournalTest, AStoppedCommitIsRolledBackEvenWithAStaleTailBehindItsJournal) {
  std::vector<int32_t> pages = LeaveHotJournal(5);
  // What an earlier, longer journal of the file may leave past the end.
  std::vector<uint8_t> journal = ReadAll(Journal());
  journal.resize(journal.size() + 5000, 0xA5);
  WriteAll(Journal(), journal);
  EXPECT_EQ(Values(pages), std::vector<int32_t>(kPages, 5));
}

// A store open only for reading cannot roll a dead writer's commit back:
// it reads the file as the rollback will leave it and writes nothing, and
// the first writer rolls it back.
TEST_F(CommitJournalTest, AReaderSeesAStoppedCommitRolledBackAndWritesNothing) {
  std::vector<int32_t> pages = LeaveHotJournal(5);
  const std::vector<uint8_t> file = ReadAll(name_);
  const std::vector<uint8_t> journal = ReadAll(Journal());
  {
    auto reader = Open({.read_only = true});
    std::vector<int32_t> values;
    for (int32_t page : pages) values.push_back(ValueOf(*reader, page));
    EXPECT_EQ(values, std::vector<int32_t>(kPages, 5));
  }
  EXPECT_EQ(ReadAll(name_), file);
  EXPECT_EQ(ReadAll(Journal()), journal);
  EXPECT_EQ(Values(pages), std::vector<int32_t>(kPages, 5));
  EXPECT_TRUE(ReadAll(Journal()).empty());
}

// A reader reads a dead writer's journal once, not for every read: the
// journal found again as it was (its length, header and time of change) is
// not read again, so bytes changed under that stamp are not seen. A journal
// another process rolled back, or wrote anew, is read again.
TEST_F(CommitJournalTest, AReaderReadsAJournalOnceWhileItStaysAsItWas) {
  std::vector<int32_t> pages = LeaveHotJournal(5);
  auto reader = Open({.read_only = true});
  auto values = [&] {
    std::vector<int32_t> found;
    for (int32_t page : pages) found.push_back(ValueOf(*reader, page));
    return found;
  };
  EXPECT_EQ(values(), std::vector<int32_t>(kPages, 5));
  const auto modified = fs::last_write_time(Journal());
  const std::vector<uint8_t> journal = ReadAll(Journal());
  std::vector<uint8_t> changed = journal;
  for (size_t at = 48; at < changed.size(); ++at) changed[at] ^= 0x5A;
  WriteAll(Journal(), changed);
  fs::last_write_time(Journal(), modified);
  EXPECT_EQ(values(), std::vector<int32_t>(kPages, 5));
  WriteAll(Journal(), journal);

  {
    auto writer = Open();
    EXPECT_EQ(ValueOf(*writer, pages[0]), 5);
    for (int32_t page : pages) SetValue(*writer, page, 7);
    writer->ApplyChanges(0, true);
  }
  EXPECT_TRUE(ReadAll(Journal()).empty());
  EXPECT_EQ(values(), std::vector<int32_t>(kPages, 7));
  {
    auto writer = Open();
    for (int32_t page : pages) SetValue(*writer, page, 8);
    StopAfterWrites stop(2);
    EXPECT_NE(NativeErrorOf([&] { writer->ApplyChanges(0, true); }), 0);
  }
  EXPECT_FALSE(ReadAll(Journal()).empty());
  EXPECT_EQ(values(), std::vector<int32_t>(kPages, 7));
}

TEST_F(CommitJournalTest, AJournalIsNeverRolledIntoAnotherFileOfItsName) {
  LeaveHotJournal(5);
  std::vector<uint8_t> journal = ReadAll(Journal());
  // A new file takes the name, as compaction's copy does, and finds the
  // old file's journal beside it.
  std::vector<int32_t> pages;
  {
    auto store = Create();
    for (int32_t i = 0; i < kPages; ++i) pages.push_back(AddFilled(*store, 9));
    store->ApplyChanges(0);
  }
  WriteAll(Journal(), journal);
  EXPECT_EQ(Values(pages), std::vector<int32_t>(kPages, 9));
}

// A journal of the first layout (no file ID, no counter in its header) as
// an older engine left it beside its file, which has no file ID either.
TEST_F(CommitJournalTest, AJournalOfTheFirstLayoutIsRolledBackIntoItsFileOnly) {
  constexpr int64_t kFileIdOffset = TRZDatabaseHeader::kFileIdOffset;
  struct Case {
    int32_t counter_shift;  // added to the file's commit counter
    int32_t expected;
  } cases[] = {{0, 5}, {1, 5}, {2, 6}, {-1, 6}};
  for (const Case& c : cases) {
    std::vector<int32_t> pages = LeaveHotJournal(5);
    std::vector<uint8_t> journal = ReadAll(Journal());
    std::vector<uint8_t> file = ReadAll(name_);
    // The header region's before-image is the first entry of the body.
    std::vector<uint8_t> old(journal.begin(), journal.begin() + 40);
    std::memcpy(old.data(), "RZJOURN1", 8);
    std::memset(old.data() + 12, 0, 4);
    std::vector<uint8_t> body(journal.begin() + 48, journal.end());
    std::memset(body.data() + 12 + kFileIdOffset, 0, 8);
    StoreValue<uint32_t>(CalcCRC32(0, body.data(), static_cast<int32_t>(body.size())),
                         old.data() + 32);
    StoreValue<uint32_t>(CalcCRC32(0, old.data(), 36), old.data() + 36);
    old.insert(old.end(), body.begin(), body.end());
    WriteAll(Journal(), old);
    std::memset(file.data() + kFileIdOffset, 0, 8);
    int32_t counter = LoadValue<int32_t>(file.data() + TRZDatabaseHeader::kCommitCounterOffset);
    StoreValue<int32_t>(counter + c.counter_shift,
                        file.data() + TRZDatabaseHeader::kCommitCounterOffset);
    WriteAll(name_, file);
    std::vector<int32_t> values = Values(pages);
    EXPECT_EQ(values[0], c.expected) << c.counter_shift;
    EXPECT_EQ(values[kPages - 1], 5) << c.counter_shift;
    plat::FileDelete(Journal());
  }
}

// A name the folder never got to the disk is lost with a power loss, and
// with the journal's name the commit it could undo.
TEST_F(CommitJournalTest, ANewFileAndANewJournalReachTheirFolderBeforeUse) {
  struct Recorder : plat::FileObserver {
    std::vector<std::string> events;
    bool Allow(const plat::FileEvent& event) override {
      if (event.kind == plat::FileEvent::Kind::kCreate) events.push_back(std::string(event.name));
      if (event.kind == plat::FileEvent::Kind::kFlushFolder) events.push_back("flush folder");
      if (event.kind == plat::FileEvent::Kind::kWrite && !events.empty() &&
          events.back() != "write") {
        events.push_back("write");
      }
      return true;
    }
  } recorder;
  plat::SetFileObserver(&recorder);
  {
    auto store = Create();
    AddFilled(*store, 1);
    store->ApplyChanges(0);
  }
  plat::SetFileObserver(nullptr);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{name_, "flush folder", "write", Journal(),
                                                       "flush folder", "write"}));
}

// A journal step that fails names itself and the system's error of that
// very call, under the code of a failed flush.
TEST_F(CommitJournalTest, AFailedJournalStepNamesItselfAndItsError) {
  using Kind = plat::FileEvent::Kind;
  // Refuses the first change of one kind.
  struct RefuseFirst : plat::FileObserver {
    explicit RefuseFirst(Kind refused) : kind(refused) { plat::SetFileObserver(this); }
    ~RefuseFirst() override { plat::SetFileObserver(nullptr); }
    bool Allow(const plat::FileEvent& event) override {
      if (event.kind != kind || refused) return true;
      refused = true;
      return false;
    }
    Kind kind;
    bool refused = false;
  };
  struct Case {
    Kind kind;
    const char* step;
  };
  // The in-place writes of a commit wait for the journal, and rewriting
  // pages the file has changes no size but the journal's.
  for (Case c : {Case{Kind::kCreate, "open or create"}, Case{Kind::kWrite, "write"},
                 Case{Kind::kFlush, "flush"}, Case{Kind::kSetSize, "truncate"}}) {
    SCOPED_TRACE(c.step);
    auto store = Create();
    AddFilled(*store, 1);
    RefuseFirst refuse(c.kind);
    ERZException error = CaughtERZ([&] { store->ApplyChanges(0, true); });
    EXPECT_EQ(error.NativeError(), 30379);
    const std::string expected = "Cannot " + std::string(c.step) + " journal file: '" + Journal() +
                                 "'. ErrorCode:5. ErrorMessage: " + std::strerror(EIO);
    EXPECT_TRUE(error.Message().starts_with(expected)) << error.Message();
  }
}

// A writer killed while its commit overwrote pages in place leaves pages no
// commit made until its journal is rolled back: a reader that takes no
// header lock (a page read under a table's lock) must not see them.
TEST_F(CommitJournalTest, AKilledWritersHalfWrittenPagesAreNeverRead) {
  std::vector<int32_t> pages;
  {
    auto store = Create();
    for (int32_t i = 0; i < kPages; ++i) pages.push_back(AddFilled(*store, 5));
    store->ApplyChanges(0);
  }
  auto reader = Open({.multi_user = true});
  EXPECT_EQ(ValueOf(*reader, pages[0]), 5);
  plat::ChildProcess child([&](plat::ChildProcess&) {
    plat::KillMidCommit kill_mid_commit;
    auto writer = Open({.multi_user = true});
    for (int32_t page : pages) SetValue(*writer, page, 6);
    plat::SetFileObserver(&kill_mid_commit);
    writer->ApplyChanges(0, true);
    return 1;
  });
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  EXPECT_EQ(ValueOf(*reader, pages[0]), 5);
  EXPECT_EQ(ValueOf(*reader, pages[kPages - 1]), 5);
}

}  // namespace
}  // namespace rz
