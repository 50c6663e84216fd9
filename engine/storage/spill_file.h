#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/crypto/page_cipher.h"

namespace rz {

// Page images a transaction keeps on disk instead of in memory until its
// commit or rollback: a temporary file, gone from its folder at once and
// from the disk with the object, of equal slots; a freed slot is taken by
// the next image stored.
//
// A sealed file holds every slot encrypted under a key of its own, drawn at
// random and never written anywhere: pages of an encrypted database are
// never on disk in clear, not even while its transaction is open.
//
// Errors name the file, hence its folder, and the system's reason: 10104
// when it cannot be made, 10397 for a write (a full disk), 10396 for a read.
class TRZSpillFile {
 public:
  TRZSpillFile(int32_t slot_size, bool sealed);
  ~TRZSpillFile();
  TRZSpillFile(const TRZSpillFile&) = delete;
  TRZSpillFile& operator=(const TRZSpillFile&) = delete;

  int32_t SlotSize() const { return slot_size_; }
  bool Sealed() const { return cipher_ != nullptr; }
  // Stores a whole slot's bytes; returns the slot.
  int64_t Store(const void* image);
  void Read(int64_t slot, void* buffer, int32_t offset, int32_t count);
  void Write(int64_t slot, const void* data, int32_t offset, int32_t count);
  void Free(int64_t slot) { free_slots_.push_back(slot); }

 private:
  void ReadSlot(int64_t slot, uint8_t* image);
  void WriteSlot(int64_t slot, const uint8_t* image);
  void ReadAt(void* buffer, int64_t position, int32_t count);
  void WriteAt(const void* data, int64_t position, int32_t count);

  std::string name_;
  int handle_ = -1;
  int32_t slot_size_;
  int64_t slot_count_ = 0;
  std::vector<int64_t> free_slots_;
  std::unique_ptr<PageCipher> cipher_;
  // One slot's bytes on their way through the cipher.
  std::vector<uint8_t> clear_;
  std::vector<uint8_t> sealed_;
};

}  // namespace rz
