#pragma once

// What the last commits of a database file changed, kept in its header for
// the other processes that cache its pages.
//
// A process that caches pages takes the stored versions it has read as
// known for as long as the file's commit counter stands (see
// TRZDiskPageManager::BeginStableReads). When the counter has moved, a
// page it knows need be read again only if one of the commits since may
// have changed it. Every commit therefore marks the pages it writes, one
// bit per page number's hash (TRZPageMarks), and stores in the header's
// spare bytes its own marks and the marks of the commits since a recent
// counter, with that counter (since) and the one they run to (up to). A
// reader whose versions were read at the counter just before up to tests
// the last commit's marks; one that read them at a counter from since on,
// the marks since then; it keeps every version whose bit is clear. Files
// that carry no marks (their bytes are 0) and commits of engines that do
// not keep them (they move the counter but not up to) cover no reader: it
// forgets all it knew, as it always had to.
//
// A commit adds its marks to those since when those run up to the counter
// before it and are at most half set, else starts them afresh from that
// counter: a reader that missed a few commits still finds them covered,
// and the marks never grow so many that they name every page.

#include <cstdint>
#include <optional>

namespace rz {

// A set of page numbers that may hold more than were put in, never fewer.
class TRZPageMarks {
 public:
  static constexpr int kBits = 56;
  static constexpr int kStoredSize = kBits / 8;

  static TRZPageMarks Load(const uint8_t* bytes);
  void Store(uint8_t* bytes) const;

  void Mark(int32_t page_number) { bits_ |= uint64_t{1} << Bit(page_number); }
  void Merge(const TRZPageMarks& other) { bits_ |= other.bits_; }
  // False only when the page was never marked.
  bool MayHold(int32_t page_number) const { return (bits_ >> Bit(page_number) & 1) != 0; }
  int32_t Count() const;
  // Whether so many bits are set that the set says little.
  bool Crowded() const { return Count() > kBits / 2; }

 private:
  static int Bit(int32_t page_number);

  uint64_t bits_ = 0;
};

class TRZChangedPages {
 public:
  // The header bytes it takes: since, up to, the last commit's marks, the
  // marks since.
  static constexpr int kStoredSize = 8 + 2 * TRZPageMarks::kStoredSize;

  // The record stored at bytes (kStoredSize of them).
  static TRZChangedPages Load(const uint8_t* bytes);
  void Store(uint8_t* bytes) const;

  // The record the commit that moves the counter from `counter` to the next
  // stores, given the marks of the pages it writes.
  TRZChangedPages Next(int32_t counter, const TRZPageMarks& written) const;
  // The marks of every page the commits after the counter stood at
  // `read_at` may have changed, until it stood at `now`; none when the
  // record does not cover them all.
  std::optional<TRZPageMarks> ChangedAfter(int32_t read_at, int32_t now) const;

  int32_t Since() const { return since_; }
  int32_t UpTo() const { return up_to_; }

 private:
  int32_t since_ = 0;
  int32_t up_to_ = 0;
  TRZPageMarks last_;
  TRZPageMarks all_;
};

}  // namespace rz
