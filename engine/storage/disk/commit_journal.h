#pragma once

// The rollback journal: how a commit reaches the database file whole or not
// at all, even when the process is killed or a write fails part-way.
//
// Writes of a commit. While a commit runs (Begin .. Commit), every write the
// disk store makes to the header area or to pages goes into memory instead
// of the file, one region at a time (the header area before the object-id
// counter, or one whole page); the first write to a region reads its
// current contents from the file, its before-image. Reads of the store look
// here first, so the commit sees its own writes. A size change waits here
// too. A commit larger than kHeldBytes does not keep it all in memory:
// past it, the page regions held go out in one batch, their before-images
// appended to the journal file's body (behind the room left for its
// header, under a running checksum) and their new contents to a spill file
// (spill_file.h), from which later writes, reads and step 3 take them.
// Until the header is written the journal reads as empty to everyone
// (HoldsCommit, Recover): nothing has been overwritten in place yet. Commit
// then:
//   1. writes every before-image not yet in the journal file and the file's
//      size into the journal file beside the database ("<file>-journal"),
//      behind a header that names the file (its file ID and its commit
//      counter before the commit), gives the length of the images and
//      carries a checksum of the header and one of the images: in one write
//      when nothing went out before, else the rest of the body and then the
//      header; a new journal's folder is flushed so that the journal is
//      found after a power loss;
//   2. with the flush flag, fsyncs the journal;
//   3. writes the new contents in place, the header area last, then sets
//      the new size;
//   4. with the flush flag, fsyncs the database file;
//   5. invalidates the journal by truncating it to 0 bytes and, with the
//      flush flag, fsyncs the truncation: the commit is durable only once
//      the journal that could undo it is gone from the disk too.
// Without the flush flag the order is the same and nothing is fsynced: the
// file survives a killed process (the kernel keeps what was written) but
// not a power loss.
//
// Failure. A write that fails in step 3 or 4 puts every before-image back
// at once (those that went out read back from the journal file), restores
// the size and invalidates the journal, then raises; if that too fails the
// journal stays and the next holder of the header lock rolls it back. A
// failure before step 3 touched nothing in place.
//
// Recovery assumes: a journal that is not empty, whose header and image
// checksums hold, belongs to a commit that may have started step 3 and did
// not finish step 5; its writer held the header lock of the database file
// all along, so whoever takes that lock (the byte dies with its process)
// knows the writer is gone. Rolling back writes the before-images (read
// from the journal file one at a time: a journal as large as the cache
// many times over costs no more memory than a small one), restores
// the size, fsyncs the file and invalidates the journal; the caller then
// sets the header's state to consistent. A journal that fails its checks
// was torn in steps 1-2, before anything was overwritten, and is ignored;
// bytes past the length its header gives are a stale tail and ignored too.
//
// A process that has the file open only for reading cannot roll back, and
// must not wait for a writer that may never come: it keeps the journal's
// before-images and size instead and reads the file through them, which is
// the file as the rollback will leave it. That view is sound while nobody
// can roll back or commit, that is while its header lock is held; its
// holder lets the view go with the lock. It keeps the images, though, for
// its next hold: a journal of the same length, header and time of change
// is the one it read, and holds the same images, so a reader reads it
// once; a journal that another process rolled back (emptied) or wrote anew
// is read again.
//
// A journal is rolled back only into the file it names: the file's header
// has the journal's file ID and its commit counter is the journal's (the
// header, written last in step 3, not yet in place) or one more. Any other
// journal beside the file (left by a file that another took the name of,
// say by compaction) is ignored and overwritten by the next commit. A
// journal written before journals named their file carries no ID: its
// header's before-image (always among its images, since every commit
// writes the header) gives the commit counter, and it belongs to a file
// whose header has no file ID either.
//
// Pages the free-space map hands out outside a commit are not journaled: a
// crash may leave them allocated and unused (wasted space, never shared by
// two owners) until the file is compacted.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/disk/database_file.h"
#include "engine/storage/disk/database_header.h"
#include "engine/storage/spill_file.h"

namespace rz {

// The journal file beside a database file.
inline std::string CommitJournalName(const std::string& database_file_name) {
  return database_file_name + "-journal";
}

class TRZCommitJournal {
 public:
  explicit TRZCommitJournal(std::string journal_name) : name_(std::move(journal_name)) {}
  ~TRZCommitJournal();
  TRZCommitJournal(const TRZCommitJournal&) = delete;
  TRZCommitJournal& operator=(const TRZCommitJournal&) = delete;

  const std::string& Name() const { return name_; }

  // Starts collecting the writes of one commit to a file of that size,
  // whose header reads as header (before the commit).
  void Begin(int64_t file_size, const TRZDatabaseHeader& header);
  bool Active() const { return active_; }
  // Forgets the collected writes; nothing reaches the file.
  void Discard();
  // Collects a write of count bytes at offset, all inside the region
  // [region_offset, region_offset + region_size). A rollback puts the
  // region's bytes from before the commit back; with undo, only undo's
  // bytes at the region's start instead: the old contents of a page that
  // was free before the commit are worth nothing, as long as its header
  // says it is free again.
  void Write(TRZDatabaseFile& file, int64_t region_offset, int32_t region_size, const void* data,
             int64_t offset, int32_t count, const std::vector<uint8_t>* undo = nullptr);
  // Copies collected bytes when the range lies in a collected region; false
  // when it does not. After a failed Commit the collected bytes stay until
  // Discard.
  bool Read(void* buffer, int64_t offset, int32_t count);
  void SetSize(int64_t size) { pending_size_ = size; }
  int64_t Size() const { return pending_size_; }
  // Whether the commit wrote anything.
  bool Empty() const { return regions_.empty() && pending_size_ == original_size_; }
  // Steps 1-5 above; raises with the file's error when a write fails, the
  // file then holding its contents from before the commit (Discard then).
  void Commit(TRZDatabaseFile& file, bool flush);

  // The most bytes of images a commit keeps in memory before its page
  // regions go out to the journal and spill files.
  static constexpr int64_t kHeldBytes = int64_t{2} << 20;
  // Bytes of images the running commit, or a writer's rollback of a
  // journal left behind, holds in memory now.
  int64_t HeldBytes() const { return held_bytes_; }

  // Whether the journal file holds a header: a commit is writing in place,
  // or was when its writer died.
  bool HoldsCommit(bool writable);
  // Rolls back a valid journal of the file, whose header is at
  // header_offset, left by a writer that is gone; true when it did. A file
  // open only for reading is not written: the journal's images are kept
  // for ReadCommitted instead until ForgetRolledBack; true as well, except
  // when they are the images of the last view (the file reads as it did).
  bool Recover(TRZDatabaseFile& file, int64_t header_offset);
  // Whether Recover kept a view of the rolled-back file.
  bool ViewsRollback() const { return view_held_; }
  void ForgetRolledBack() { view_held_ = false; }
  // Reads up to count bytes at offset as the last commit left the file:
  // through the kept view, else straight from the file; done as for
  // TRZDatabaseFile::ReadBuffer (short at the end of the file).
  bool ReadCommitted(TRZDatabaseFile& file, void* buffer, int64_t offset, int32_t count,
                     int32_t& done) const;
  // The file's size as the last commit left it.
  int64_t CommittedSize(TRZDatabaseFile& file) const;

 private:
  struct Region {
    // Empty once the images went out: the before-image then lies in the
    // journal file at journal_at, the new contents in the spill file's
    // slot.
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    int32_t size = 0;
    int32_t before_size = 0;
    int64_t journal_at = -1;
    int64_t slot = -1;
  };

  // The before-images and the file size of a valid journal of the file;
  // false when there is none. Without keep_images the regions only say
  // where their images lie in the journal file.
  bool ReadValid(TRZDatabaseFile& file, int64_t header_offset, std::map<int64_t, Region>& regions,
                 int64_t& size, bool keep_images);

  // count bytes of the file at offset as they were before the commit,
  // zeros past its end then.
  std::vector<uint8_t> ReadBefore(TRZDatabaseFile& file, int64_t offset, int32_t count) const;
  // The journal's descriptor, opened on first use (for writing when the
  // file is, created when create is set); -1 when there is none.
  int Descriptor(bool writable, bool create);
  // Whether a journal naming that file ID and commit counter belongs to
  // the file whose header is at header_offset.
  static bool BelongsTo(TRZDatabaseFile& file, int64_t header_offset, uint64_t file_id,
                        int32_t commit_counter);
  void WriteJournal(bool flush);
  // Appends a region's entry to bytes that go to the journal file from
  // position at on, and notes where its before-image lies.
  static void AppendEntry(std::vector<uint8_t>& bytes, int64_t at, int64_t offset, Region& region);
  // Writes bytes at the end of the body, under the running checksum, and
  // empties them.
  void AppendBody(std::vector<uint8_t>& bytes);
  // Sends the page regions held out to the journal and spill files.
  void SendOut();
  // The region's new contents, wherever they are held.
  void ReadAfter(const Region& region, void* buffer, int32_t offset, int32_t count);
  void Invalidate(bool flush);
  // Writes the before-images back (from the journal file those not in
  // memory) and restores the size.
  void RollBack(TRZDatabaseFile& file, const std::map<int64_t, Region>& regions, int64_t size);

  std::string name_;
  int fd_ = -1;
  bool active_ = false;
  std::map<int64_t, Region> regions_;
  int64_t original_size_ = 0;
  int64_t pending_size_ = 0;
  uint64_t file_id_ = 0;
  int32_t commit_counter_ = 0;
  int64_t held_bytes_ = 0;
  // The body written so far and its checksum.
  int64_t body_length_ = 0;
  uint32_t body_checksum_ = 0;
  std::unique_ptr<TRZSpillFile> spill_;
  // What tells one journal from another without reading its images.
  struct Stamp {
    int64_t length = -1;
    int64_t modified = -1;
    std::vector<uint8_t> head;
    bool operator==(const Stamp&) const = default;
  };
  Stamp ReadStamp(bool writable);

  // The view Recover keeps for a reader: the before-images and the size
  // (-1: no view) of the journal of that stamp, in force while held.
  std::map<int64_t, Region> view_;
  int64_t view_size_ = -1;
  Stamp view_stamp_;
  bool view_held_ = false;
};

}  // namespace rz
