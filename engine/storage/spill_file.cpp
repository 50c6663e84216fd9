/*
 * Stores equal-sized page images in an unlinked temporary file, slot n starting at byte n *
 * slot_size_. A plain file moves just the bytes asked for between the caller's memory and the
 * disk. A sealed one moves whole slots through the clear_ and sealed_ buffers, which all calls
 * share, so calls on one object must not overlap.
 */
#include "engine/storage/spill_file.h"

#include <cerrno>
#include <cstring>

#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "engine/storage/sealed_stream.h"
#include "platform/os/file.h"

namespace rz {

TRZSpillFile::TRZSpillFile(int32_t slot_size, bool sealed)
    : name_(MakeTempFileName()), slot_size_(slot_size) {
  handle_ = plat::FileOpen(name_, plat::FileAccess::kReadWrite);
  // Taken before the delete, which can overwrite errno.
  const int error = errno;
  // Unlinked at once: the open handle keeps the data, and nothing is left
  // behind however the process ends.
  plat::FileDelete(name_);
  if (handle_ < 0) {
    throw ERZException::CreateFmt(10104, "Cannot create file. FileName = %s (%s)", name_,
                                  std::strerror(error));
  }
  if (sealed) {
    cipher_ = PageCipher::Create(kSealCipherCode, RandomSealKey());
    clear_.resize(static_cast<size_t>(slot_size));
    sealed_.resize(static_cast<size_t>(slot_size));
  }
}

TRZSpillFile::~TRZSpillFile() { plat::FileClose(handle_); }

// Books the slot only after the write succeeded, so a failed write leaves the count and the free
// list as they were. With three slots and slot 1 freed, the next image goes to slot 1 and the one
// after it to slot 3.
int64_t TRZSpillFile::Store(const void* image) {
  int64_t slot = slot_count_;
  if (!free_slots_.empty()) slot = free_slots_.back();
  Write(slot, image, 0, slot_size_);
  if (slot == slot_count_) {
    ++slot_count_;
  } else {
    free_slots_.pop_back();
  }
  return slot;
}

// The range must lie within the slot. With slots of 4096 bytes, offset 100 of slot 2 is byte 8292
// of a plain file; a sealed file decrypts the whole slot even for a few bytes.
void TRZSpillFile::Read(int64_t slot, void* buffer, int32_t offset, int32_t count) {
  if (!Sealed()) {
    ReadAt(buffer, slot * slot_size_ + offset, count);
    return;
  }
  ReadSlot(slot, clear_.data());
  std::memcpy(buffer, clear_.data() + offset, static_cast<size_t>(count));
}

void TRZSpillFile::Write(int64_t slot, const void* data, int32_t offset, int32_t count) {
  if (!Sealed()) {
    WriteAt(data, slot * slot_size_ + offset, count);
    return;
  }
  // A slot is encrypted as one chain: a part of it changes the whole.
  if (count < slot_size_) ReadSlot(slot, clear_.data());
  // A whole-slot write skips the read above, which a new slot depends on: it lies past the end of
  // the file and reading it would raise 10396.
  std::memcpy(clear_.data() + offset, data, static_cast<size_t>(count));
  WriteSlot(slot, clear_.data());
}

void TRZSpillFile::ReadSlot(int64_t slot, uint8_t* image) {
  ReadAt(image, slot * slot_size_, slot_size_);
  cipher_->DecryptPage(image, slot_size_);
}

void TRZSpillFile::WriteSlot(int64_t slot, const uint8_t* image) {
  // Encryption works in place, so it gets a copy and the caller's image stays clear.
  std::memcpy(sealed_.data(), image, static_cast<size_t>(slot_size_));
  cipher_->EncryptPage(sealed_.data(), slot_size_);
  WriteAt(sealed_.data(), slot * slot_size_, slot_size_);
}

void TRZSpillFile::ReadAt(void* buffer, int64_t position, int32_t count) {
  // A short read is a failure too, but errno explains only a negative result.
  const int32_t done = plat::FileReadAt(handle_, buffer, position, count);
  if (done == count) return;
  throw ERZException::CreateFmt(
      10396, "Cannot read from temporary file. FileName = %s, Position = %d (%s)", name_, position,
      done < 0 ? std::strerror(errno) : "the file is shorter");
}

void TRZSpillFile::WriteAt(const void* data, int64_t position, int32_t count) {
  if (plat::FileWriteAt(handle_, data, position, count)) return;
  throw ERZException::CreateFmt(10397,
                                "Cannot write to temporary file. FileName = %s, Position = %d (%s)",
                                name_, position, std::strerror(errno));
}

}  // namespace rz
