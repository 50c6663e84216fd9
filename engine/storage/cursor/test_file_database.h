/*
 * Gives cursor tests memory-backed tables whose outcomes are steered and observed through one
 * FileDatabaseBehaviour. The test owns that struct; the factory scope hands a reference to each
 * database it makes, and the database hands it on to its tables. A switch flipped in mid-test
 * therefore works from the next call on, and the counters add up over all tables. The struct has
 * to outlive the scope and the databases and tables made under it.
 */
#pragma once

// A stand-in for a disk database, registered as the disk-database factory:
// MEMORY-style tables whose table and record locks, record writes and
// connects can be made to fail. Test-only.

#include <memory>
#include <string>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/memory/memory_databases.h"
#include "engine/storage/memory/memory_table_data.h"

namespace rz::testing {

struct LockRequest {
  int32_t lock_type;
  int32_t tries;
  int32_t delay_ms;
};

// What the tables of a test file database do; shared by all its tables.
struct FileDatabaseBehaviour {
  bool refuse_table_lock = false;
  bool refuse_record_lock = false;
  bool fail_insert = false;
  bool fail_update = false;
  bool fail_delete = false;
  bool raise_on_insert = false;  // after the record went in
  int32_t rollbacks = 0;
  // Counts down: set to 2, the first two connects throw and the third goes through.
  int32_t failing_connects = 0;
  std::vector<LockRequest> table_lock_requests;
  std::vector<LockRequest> record_lock_requests;
  // Table locks held now, by type.
  std::vector<int32_t> held_table_locks;
  int32_t held_record_locks = 0;
};

class TestFileTable : public TRZMemoryTableData {
 public:
  TestFileTable(TRZDatabaseData& database, std::string name, FileDatabaseBehaviour& behaviour)
      : TRZMemoryTableData(database, std::move(name)), behaviour_(behaviour) {}

  bool LockTable(int32_t, int32_t lock_type, int32_t tries, int32_t delay_ms) override {
    // Logged before the refusal is decided, so refused attempts show up in the requests too.
    behaviour_.table_lock_requests.push_back({lock_type, tries, delay_ms});
    if (behaviour_.refuse_table_lock) return false;
    behaviour_.held_table_locks.push_back(lock_type);
    return true;
  }
  bool UnlockTable(int32_t, int32_t lock_type) override {
    auto& held = behaviour_.held_table_locks;
    // Releases one matching entry, not all of them: with {1, 1, 2} held, unlocking 1 leaves {1,
    // 2}.
    auto it = std::find(held.begin(), held.end(), lock_type);
    if (it == held.end()) return false;
    held.erase(it);
    return true;
  }
  bool LockRecord(int32_t, const TRZRecordAddress&, int32_t tries, int32_t delay_ms) override {
    // LockRecord gets no lock type, so the field is filled with 0.
    behaviour_.record_lock_requests.push_back({0, tries, delay_ms});
    if (behaviour_.refuse_record_lock) return false;
    ++behaviour_.held_record_locks;
    return true;
  }
  void UnlockRecord(int32_t, const TRZRecordAddress&) override { --behaviour_.held_record_locks; }
  bool InsertRecord(TRZCursor& cursor) override {
    if (behaviour_.fail_insert) return false;
    // The base insert runs before the throw, so the exception leaves its record in the table for a
    // rollback to deal with.
    const bool inserted = TRZMemoryTableData::InsertRecord(cursor);
    if (behaviour_.raise_on_insert) throw ERZException(20002, "storage failed");
    return inserted;
  }
  void RollbackSession(int32_t session_id, bool in_transaction) override {
    ++behaviour_.rollbacks;
    TRZMemoryTableData::RollbackSession(session_id, in_transaction);
  }
  bool UpdateRecord(TRZCursor& cursor) override {
    // The short circuit keeps the base class out of a forced failure, so the stored record stays
    // as it was.
    return !behaviour_.fail_update && TRZMemoryTableData::UpdateRecord(cursor);
  }
  bool DeleteRecord(TRZCursor& cursor) override {
    return !behaviour_.fail_delete && TRZMemoryTableData::DeleteRecord(cursor);
  }

 private:
  FileDatabaseBehaviour& behaviour_;
};

class TestFileDatabase : public TRZInProcessDatabaseData {
 public:
  TestFileDatabase(std::string file_name, FileDatabaseBehaviour& behaviour)
      : TRZInProcessDatabaseData(std::move(file_name)), behaviour_(behaviour) {
    SetMultiUser(true);
  }
  void Connect(TRZBaseSession& session) override {
    if (behaviour_.failing_connects > 0) {
      // Throws before the base Connect runs, so the base class never sees a refused session.
      --behaviour_.failing_connects;
      throw ERZException(20001, "connect refused");
    }
    TRZInProcessDatabaseData::Connect(session);
    // Has to follow the base Connect, to replace whatever number that gave; sessions of this
    // database all end up as 1.
    session.SetSessionId(1);
  }
  TRZTableData& CreateTableData(TRZCursor& cursor) override {
    return AddTableData(std::make_unique<TestFileTable>(*this, cursor.TableName(), behaviour_));
  }

 private:
  FileDatabaseBehaviour& behaviour_;
};

// Registers the factory for the scope; every database it makes shares
// behaviour and is counted.
class FileDatabaseFactoryScope {
 public:
  explicit FileDatabaseFactoryScope(FileDatabaseBehaviour& behaviour) {
    // Captures this for the count, so the scope object must stay alive while the factory is
    // registered.
    SetDiskDatabaseFactory([&behaviour, this](const TRZLocalSession& session) {
      ++made_;
      return std::make_unique<TestFileDatabase>(session.DatabaseFileName(), behaviour);
    });
  }
  // Clears the factory; one registered before this scope is not put back.
  ~FileDatabaseFactoryScope() { SetDiskDatabaseFactory(nullptr); }
  int32_t Made() const { return made_; }

 private:
  int32_t made_ = 0;
};

}  // namespace rz::testing
