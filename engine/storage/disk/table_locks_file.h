#pragma once

// Table and record locks between sessions of all processes.
//
// Lock types: 0 open (a cursor has the table open), 1 read (one read),
// 2 edit (Edit to Post or Cancel outside a transaction), 3 transaction (any
// change in a transaction, until commit or rollback), 4 write (post or
// delete outside a transaction; a transaction lock turns into one at
// commit), 5 record (one record of the table), 6 exclusive (the table was
// opened exclusively).
//
// Each table has a locks file, a direct internal file of 12 x S bytes, S
// being the connection slots of the database. Byte t x S + s is the lock of
// type t (0..5) for slot s; the 6 bytes at 6 x S + 6 x s hold the address
// (int32 page, int16 slot) of the record slot s has locked. Type 6 has no
// byte: the exclusive lock is the file's whole-file lock byte, held for as
// long as it lasts. Every test of other slots' bytes and the setting of
// one's own byte happen under the whole-file lock byte, so they are one
// step for all processes; SetLockAlone is the one exception, and safe
// beside them (see there). S comes from the stored size, which every
// process reads alike.

#include <array>
#include <cstdint>

#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/disk/internal_file.h"
#include "engine/storage/record_manager.h"

namespace rz {

inline constexpr uint16_t kTableLocksPageType = 7;
inline constexpr uint8_t kOpenLock = 0;
inline constexpr uint8_t kReadLock = 1;
inline constexpr uint8_t kEditLock = 2;
inline constexpr uint8_t kTransactionLock = 3;
inline constexpr uint8_t kWriteLock = 4;
inline constexpr uint8_t kRecordLock = 5;
inline constexpr uint8_t kExclusiveLock = 6;
inline constexpr int32_t kLockTypeCount = 7;

// Whether one session's lock a and another session's lock b may be held at
// once.
bool LocksCompatible(uint8_t a, uint8_t b);
// Whether holding a makes a request for b unnecessary: every type
// compatible with a is compatible with b.
bool LockCovers(uint8_t a, uint8_t b);

class TRZTableLocksFile {
 public:
  explicit TRZTableLocksFile(TRZDiskPageManager& manager) : file_(manager, kTableLocksPageType) {}

  // A locks file for slot_count slots in the system session; returns its
  // start page and leaves the object closed.
  int32_t CreateFile(int32_t slot_count);
  void DeleteFile();
  void Open(int32_t start_page);
  void Close() { file_.Close(); }
  bool Opened() const { return file_.Opened(); }
  // The table's key in lock lists. Every operation below raises "Nil
  // pointer occured" (10483, 10489-10494) on a closed file.
  int32_t GetStartPage() const;

  // Raises 20200 for a slot not below S; type 6 gives false.
  bool SetLock(int32_t slot, uint8_t type);
  // Sets the slot's byte without the whole-file lock, and keeps it when
  // then nobody holds that lock and no other slot a type incompatible with
  // type; else lets it go again and gives false (type 6 too). Of two
  // requests that conflict, at least one sees the other: this one sets its
  // byte before it looks, and a request under the whole-file lock looks
  // after it took the lock, which this one finds free only before that.
  bool SetLockAlone(int32_t slot, uint8_t type);
  bool ReleaseLock(int32_t slot, uint8_t type);
  // Whether another slot holds the type's byte; type 6 gives false.
  bool IsLockedByOthers(int32_t slot, uint8_t type);
  // No other slot holds a type incompatible with type (a request for 3
  // ignores others' 2).
  bool CanLock(int32_t slot, uint8_t type);
  // Takes the slot's record byte and publishes the address.
  bool LockRecord(int32_t slot, const TRZRecordAddress& address);
  bool UnlockRecord(int32_t slot);
  bool IsRecordLockedByOthers(int32_t slot, const TRZRecordAddress& address);
  bool LockFile() { return file_.LockFile(); }
  bool UnlockFile() { return file_.UnlockFile(); }

  int32_t SlotCount() const { return slot_count_; }

 private:
  void RequireOpen(int32_t code) const;
  // Where the address of the record the slot has locked lies.
  int32_t AddressPosition(int32_t slot) const;

  TRZInternalDBDirectAccessFile file_;
  int32_t slot_count_ = 0;
};

}  // namespace rz
