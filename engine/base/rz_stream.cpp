/*
 * Implements streams over a manager block, over a file, and over memory that gives way to a file
 * once it grows too large. Whole-stream copies go piece by piece through a buffer of block_size_
 * bytes, and a short read or write becomes an error with the code of the calling step. The
 * temporary stream forwards to whichever stream is current and uses the same copy to change over.
 * Copies that succeed put both positions back; one that fails leaves them where it stopped.
 */
#include "engine/base/rz_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/base/memory_manager.h"
#include "engine/base/rz_exception.h"
#include "platform/os/file.h"
#include "platform/rtl/checked_math.h"
#include "platform/rtl/exception.h"

namespace rz {
namespace {

// Reads exactly count bytes or raises code with the read-failure text.
void ReadExactly(plat::TStream& stream, void* buffer, int32_t count, int32_t code) {
  // Taken before the transfer, as a short read may already have moved the position and the message
  // should tell where it began.
  int64_t position = stream.Position();
  int32_t done = stream.Read(buffer, count);
  if (done != count) {
    throw ERZException::CreateFmt(code, kStreamReadFailedText, position, stream.GetSize(), count,
                                  done);
  }
}

void WriteExactly(plat::TStream& stream, const void* buffer, int32_t count, int32_t code) {
  int64_t position = stream.Position();
  int32_t done = stream.Write(buffer, count);
  if (done != count) {
    throw ERZException::CreateFmt(code, kStreamWriteFailedText, position, stream.GetSize(), count,
                                  done);
  }
}

}  // namespace

// Writes the whole stream at the destination's current position, which is restored afterwards, so
// the destination then stands at the start of the copy. Nothing here shortens the destination:
// older bytes beyond the copy stay. An empty stream skips the loop, and with it the division by
// size.
void TRZStream::SaveToStream(plat::TStream& destination) {
  if (block_size_ == 0) throw ERZException(10418, "Stream block size = 0 is not allowed");
  int64_t own_position = Position();
  int64_t destination_position = destination.Position();
  SetPosition(0);
  NotifyProgress(0);
  int64_t size = GetSize();
  std::vector<uint8_t> buffer(static_cast<size_t>(block_size_));
  for (int64_t done = 0; done < size;) {
    // The last piece takes what is left: 250 bytes with a block size of 100 go as 100, 100 and 50,
    // reporting 40, 80 and 100 percent.
    int32_t piece = static_cast<int32_t>(std::min<int64_t>(block_size_, size - done));
    ReadExactly(*this, buffer.data(), piece, 10146);
    WriteExactly(destination, buffer.data(), piece, 10147);
    done += piece;
    NotifyProgress(static_cast<double>(done) / static_cast<double>(size) * 100);
  }
  SetPosition(own_position);
  destination.SetPosition(destination_position);
  NotifyProgress(100);
}

void TRZStream::CopyFrom(plat::TStream& source, int64_t count, int64_t start) {
  if (block_size_ == 0) throw ERZException(10419, "Stream block size = 0 is not allowed");
  // Added up before anything is changed, so that if the sum raises, the old contents and both
  // positions are still as they were.
  const int64_t end = plat::CheckedAdd(start, count);
  int64_t own_position = Position();
  int64_t source_position = source.Position();
  source.SetPosition(start);
  SetSize(0);
  SetPosition(0);
  NotifyProgress(0);
  std::vector<uint8_t> buffer(static_cast<size_t>(block_size_));
  // Reading moves the source on, so its position drives the loop: start 50, count 250 and block
  // size 100 give pieces at 50, 150 and 250. A range reaching past the source's end raises 10148,
  // with the old contents already dropped.
  for (int64_t at = source.Position(); at < end; at = source.Position()) {
    int32_t piece = static_cast<int32_t>(std::min<int64_t>(block_size_, end - at));
    ReadExactly(source, buffer.data(), piece, 10148);
    WriteExactly(*this, buffer.data(), piece, 10149);
    // Measured against the whole source, not the range: bytes 50 to 299 of 1000 report 15, 25 and
    // 30 before the final 100.
    NotifyProgress(static_cast<double>(source.Position()) / static_cast<double>(source.GetSize()) *
                   100);
  }
  SetPosition(own_position);
  source.SetPosition(source_position);
  NotifyProgress(100);
}

void TRZStream::LoadFromStream(TRZMemoryStream& source) { CopyFrom(source, source.GetSize(), 0); }

void TRZStream::NotifyProgress(double percent) {
  if (on_progress_) on_progress_(*this, percent);
}

// ---------------------------------------------------------------------------

TRZMemoryStream::TRZMemoryStream(void* block)
    : block_(static_cast<uint8_t*>(block)), size_(EngineMemoryManager().GetMemSize(block)) {}

TRZMemoryStream::~TRZMemoryStream() {
  if (block_ != nullptr) {
    try {
      EngineMemoryManager().FreeAndNillMem(block_);
    } catch (const ERZException&) {
      // An overrun found while the stream dies cannot be reported to anyone;
      // the block is released all the same.
    }
  }
}

// The manager refuses blocks of 0 bytes, so an empty stream has no block at all. Bytes gained by
// growing are not cleared; a caller that needs zeros must write them, as Write does for a gap.
void TRZMemoryStream::SetSize(int64_t new_size) {
  if (new_size <= 0) {
    if (block_ != nullptr) EngineMemoryManager().FreeAndNillMem(block_);
    size_ = 0;
  } else {
    // Checked before narrowing: 4294967297 cast to int32 would become 1 and yield a far too small
    // block.
    if (new_size > std::numeric_limits<int32_t>::max()) {
      throw ERZException::CreateFmt(30015, "GetMem error: %s",
                                    plat::Format("Invalid block size %d", {new_size}));
    }
    int32_t size = static_cast<int32_t>(new_size);
    if (block_ == nullptr) {
      block_ = static_cast<uint8_t*>(EngineMemoryManager().GetMem(size));
    } else {
      EngineMemoryManager().ReallocMem(block_, size, false);
    }
    size_ = size;
  }
  position_ = std::min<int64_t>(position_, size_);
}

int32_t TRZMemoryStream::Read(void* buffer, int32_t count) {
  // Seek sets no limits, so the position may be negative or past the end; both read as 0 bytes.
  // With size 10 and position 8, a request for 5 gives 2.
  if (count < 1 || position_ < 0 || position_ >= size_) return 0;
  int32_t n = static_cast<int32_t>(std::min<int64_t>(count, size_ - position_));
  std::memcpy(buffer, block_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int32_t TRZMemoryStream::Write(const void* buffer, int32_t count) {
  // Subtracting count from the limit keeps the test itself from overflowing and ensures that end
  // fits an int32. A refused write returns 0, which the checked helpers turn into an error.
  if (count < 1 || position_ < 0 ||
      position_ > std::numeric_limits<int32_t>::max() - int64_t{count}) {
    return 0;
  }
  int64_t end = position_ + count;
  if (end > size_) {
    // Kept because SetSize replaces size_. Writing 3 bytes at position 10 of a 4-byte stream grows
    // it to 13, zeroes offsets 4 to 9 and fills 10 to 12.
    int32_t old_size = size_;
    SetSize(end);
    // A write that starts past the end leaves a gap; it reads back as zeros.
    if (position_ > old_size) {
      std::memset(block_ + old_size, 0, static_cast<size_t>(position_ - old_size));
    }
  }
  std::memcpy(block_ + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TRZMemoryStream::Seek(int64_t offset, plat::SeekOrigin origin) {
  int64_t base = origin == plat::SeekOrigin::kBeginning ? 0
                 : origin == plat::SeekOrigin::kCurrent ? position_
                                                        : size_;
  // The result is not held within the data: with size 10, an offset of -3 from the end gives 7,
  // and 5 gives 15, where only a write has an effect.
  position_ = plat::CheckedAdd(base, offset);
  return position_;
}

// ---------------------------------------------------------------------------

TRZFileStream::TRZFileStream(const std::string& file_name, bool temporary, uint16_t mode)
    : file_name_(file_name), mode_(mode), temporary_(temporary) {
  // Compared as a whole value before the low two bits are taken as the access.
  if (mode == kCreate) {
    handle_ = plat::FileCreate(file_name);
    if (handle_ < 0) {
      throw ERZException::CreateFmt(10104, "Cannot create file. FileName = %s", file_name);
    }
    // Unlinked at once: the open handle keeps the data, and nothing is left
    // behind however the process ends.
    if (temporary) plat::FileDelete(file_name);
    return;
  }
  int access_bits = mode & 0x3;
  plat::FileAccess access = access_bits == kOpenWrite       ? plat::FileAccess::kWrite
                            : access_bits == kOpenReadWrite ? plat::FileAccess::kReadWrite
                                                            : plat::FileAccess::kRead;
  handle_ = plat::FileOpen(file_name, access);
  if (handle_ < 0) {
    throw ERZException::CreateFmt(10105, "Cannot open file. FileName = %s, Mode = %d", file_name,
                                  int32_t{mode});
  }
}

// For a temporary file, whose name is already gone, closing the handle also gives up its data.
TRZFileStream::~TRZFileStream() { plat::FileClose(handle_); }

void TRZFileStream::SetSize(int64_t new_size) {
  int64_t position = Position();
  if (!plat::FileTruncate(handle_, new_size)) throw plat::EOSError(errno);
  // The position is kept unless the file now ends before it: 100 becomes 40 when the size is cut
  // to 40.
  SetPosition(std::min(position, new_size));
}

int32_t TRZFileStream::Read(void* buffer, int32_t count) {
  return plat::FileRead(handle_, buffer, count);
}

int32_t TRZFileStream::Write(const void* buffer, int32_t count) {
  return plat::FileWrite(handle_, buffer, count);
}

int64_t TRZFileStream::Seek(int64_t offset, plat::SeekOrigin origin) {
  return plat::FileSeek(handle_, offset, origin);
}

// ---------------------------------------------------------------------------

TRZTemporaryStream::TRZTemporaryStream(bool memory_only, FileMaker make_file)
    : memory_only_(memory_only),
      make_file_(std::move(make_file)),
      memory_stream_(std::make_unique<TRZMemoryStream>()) {}

TRZTemporaryStream::~TRZTemporaryStream() = default;

// One of the two streams is set at a time: the constructor makes the memory stream, and Write
// replaces it for good. Shrinking later does not bring the data back to memory.
TRZStream& TRZTemporaryStream::Current() {
  if (memory_stream_) return *memory_stream_;
  return *file_stream_;
}

void TRZTemporaryStream::SetSize(int64_t new_size) { Current().SetSize(new_size); }

int32_t TRZTemporaryStream::Read(void* buffer, int32_t count) {
  return Current().Read(buffer, count);
}

int64_t TRZTemporaryStream::Seek(int64_t offset, plat::SeekOrigin origin) {
  return Current().Seek(offset, origin);
}

int32_t TRZTemporaryStream::Write(const void* buffer, int32_t count) {
  // Adds count to the size whatever the position, so overwriting near the threshold can also cause
  // the change. Only Write looks at the threshold; growth by SetSize stays in memory until the
  // next write.
  if (memory_stream_ && !memory_only_ && int64_t{memory_stream_->Size()} + count > kThreshold) {
    std::unique_ptr<TRZStream> file;
    if (make_file_) {
      file = make_file_();
    } else {
      file_name_ = MakeTempFileName();
      file = std::make_unique<TRZFileStream>(file_name_, true, kCreate);
    }
    // The file stays local until it is filled and positioned, so a failed copy leaves the memory
    // stream current with its data. The copy restores the memory stream's position, which the file
    // then takes over so that the pending write lands in the same place.
    file->LoadFromStream(*memory_stream_);
    file->SetPosition(memory_stream_->Position());
    file_stream_ = std::move(file);
    memory_stream_.reset();
  }
  return Current().Write(buffer, count);
}

// ---------------------------------------------------------------------------

std::string MakeTempFileName() {
  const std::string folder = plat::TempPath();
  std::string name = plat::CreateUniqueFile(folder, "VIZ");
  if (name.empty()) {
    // The folder and the system's reason: a missing, unwritable or full
    // temporary folder is for the clerk's administrator to put right.
    throw ERZException::CreateFmt(10104, "Cannot create file. FileName = %s (%s)",
                                  folder + "VIZXXXXXX", std::strerror(errno));
  }
  return name;
}

void ReadStreamChecked(void* buffer, int32_t count, plat::TStream& stream, int32_t code) {
  ReadExactly(stream, buffer, count, code);
}

void WriteStreamChecked(const void* buffer, int32_t count, plat::TStream& stream, int32_t code) {
  WriteExactly(stream, buffer, count, code);
}

// Success means only that the position was taken: a memory stream accepts one past its end, where
// a checked read then fails.
void SeekStreamChecked(plat::TStream& stream, int32_t code, int64_t position) {
  int64_t before = stream.Position();
  if (stream.Seek(position, plat::SeekOrigin::kBeginning) != position) {
    throw ERZException::CreateFmt(code,
                                  "Cannot set stream position to %d. Position = %d, Size = %d",
                                  position, before, stream.GetSize());
  }
}

}  // namespace rz
