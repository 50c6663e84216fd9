#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/stream.h"

namespace rz {

// Stream forms pass integers to the checked operations as they lie in
// memory; the stored form is little-endian, so the host must be too.
static_assert(std::endian::native == std::endian::little);

class TRZMemoryStream;

// The base of the engine's streams: copies in pieces of the block size and
// reports progress while doing so.
class TRZStream : public plat::TStream {
 public:
  using ProgressHandler = std::function<void(TRZStream& sender, double percent)>;

  int32_t BlockSize() const { return block_size_; }
  void SetBlockSize(int32_t size) { block_size_ = size; }
  void SetOnProgress(ProgressHandler handler) { on_progress_ = std::move(handler); }
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // Appends the whole contents to destination at its position; both streams
  // end where they started.
  void SaveToStream(plat::TStream& destination);
  // Replaces the contents by count bytes of source starting at start; both
  // streams end where they started.
  void CopyFrom(plat::TStream& source, int64_t count, int64_t start);
  void LoadFromStream(TRZMemoryStream& source);
  void NotifyProgress(double percent);

 private:
  int32_t block_size_ = 102400;
  ProgressHandler on_progress_;
  bool modified_ = false;
};

// Contents in one EngineMemoryManager block.
class TRZMemoryStream : public TRZStream {
 public:
  // Adopts block (from EngineMemoryManager) as the contents when given.
  explicit TRZMemoryStream(void* block = nullptr);
  ~TRZMemoryStream() override;
  TRZMemoryStream(const TRZMemoryStream&) = delete;
  TRZMemoryStream& operator=(const TRZMemoryStream&) = delete;

  int64_t GetSize() override { return size_; }
  void SetSize(int64_t new_size) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, plat::SeekOrigin origin) override;

  // The contents; null when empty.
  uint8_t* Memory() { return block_; }
  const uint8_t* Memory() const { return block_; }
  int32_t Size() const { return size_; }

 private:
  uint8_t* block_ = nullptr;
  int32_t size_ = 0;
  // Kept wide so that a seek anywhere is remembered, but reads and writes
  // only ever touch the block.
  int64_t position_ = 0;
};

// Open modes of TRZFileStream: an access mode, optionally or-ed with a
// sharing mode, or kCreate.
enum : uint16_t {
  kOpenRead = 0x0000,
  kOpenWrite = 0x0001,
  kOpenReadWrite = 0x0002,
  kShareExclusive = 0x0010,
  kShareDenyWrite = 0x0020,
  kShareDenyNone = 0x0040,
  kCreate = 0xFFFF,
};

// A file on disk. A temporary file is removed from the folder as soon as it
// is created and disappears with the stream.
class TRZFileStream : public TRZStream {
 public:
  TRZFileStream(const std::string& file_name, bool temporary, uint16_t mode);
  ~TRZFileStream() override;
  TRZFileStream(const TRZFileStream&) = delete;
  TRZFileStream& operator=(const TRZFileStream&) = delete;

  void SetSize(int64_t new_size) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, plat::SeekOrigin origin) override;

  const std::string& FileName() const { return file_name_; }

 private:
  int handle_ = -1;
  std::string file_name_;
  uint16_t mode_;
  bool temporary_;
};

// Memory first; moved once to a temporary file when it grows past 1 MB.
class TRZTemporaryStream : public TRZStream {
 public:
  static constexpr int32_t kThreshold = 1048576;
  // Makes the temporary file the contents move to; a layer that holds rows
  // of encrypted databases gives one that keeps them sealed.
  using FileMaker = std::function<std::unique_ptr<TRZStream>()>;

  // Without a maker the file is a plain TRZFileStream.
  explicit TRZTemporaryStream(bool memory_only = false, FileMaker make_file = nullptr);
  ~TRZTemporaryStream() override;

  void SetSize(int64_t new_size) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, plat::SeekOrigin origin) override;

  bool InMemory() const { return memory_stream_ != nullptr; }
  // The plain temporary file's name once the contents moved there, else
  // empty.
  const std::string& FileName() const { return file_name_; }

 private:
  TRZStream& Current();

  bool memory_only_;
  FileMaker make_file_;
  std::unique_ptr<TRZMemoryStream> memory_stream_;
  std::unique_ptr<TRZStream> file_stream_;
  std::string file_name_;
};

// The texts of a short read or write; arguments: position before the
// transfer, stream size, bytes asked for, bytes moved.
inline constexpr char kStreamReadFailedText[] =
    "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d";
inline constexpr char kStreamWriteFailedText[] =
    "Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d";

// A new, empty, uniquely named file in the temporary folder, prefix "VIZ".
// Raises 10104, naming the folder and the system's reason, when none can
// be made there.
std::string MakeTempFileName();

// Move exactly count bytes or raise ERZException with the caller's code.
void ReadStreamChecked(void* buffer, int32_t count, plat::TStream& stream, int32_t code);
void WriteStreamChecked(const void* buffer, int32_t count, plat::TStream& stream, int32_t code);
// Sets the position and raises with the caller's code when it does not hold.
void SeekStreamChecked(plat::TStream& stream, int32_t code, int64_t position);

}  // namespace rz
