/*
 * Takes the read locks of a set of operator trees as one unit, and marks a statement's span of
 * reads on its database. TRZReadLocks opens the tables and then repeats passes: lock everything,
 * or give back what was locked, let the statement's reads yield, and sleep. The constructor either
 * ends with all locks held or raises.
 */
#include "engine/sql/operators/read_locks.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "engine/base/rz_exception.h"
#include "engine/components/database.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/database_data.h"
#include "engine/storage/disk/lock_wait_watch.h"
#include "engine/storage/disk/table_lock_turns.h"

namespace rz {

namespace {

constexpr int kLockPasses = 900;
constexpr auto kPassDelay = std::chrono::milliseconds(100);
constexpr int32_t kTries = 2;
// At 10 to 19 ms a try, past the wait after which a request queues.
constexpr int32_t kQueuedTries = 40;

}  // namespace

TRZStatementReads::TRZStatementReads(TRZDatabase* database) {
  TRZLocalSession* session = database != nullptr ? database->SessionObject() : nullptr;
  if (session == nullptr || session->DatabaseData() == nullptr) return;
  data_ = session->DatabaseData();
  session_id_ = session->SessionId();
  data_->BeginStatementReads(session_id_);
}

void TRZStatementReads::End() noexcept {
  if (data_ != nullptr) data_->EndStatementReads(session_id_);
  // Cleared so that the destructor's End after an explicit one does nothing.
  data_ = nullptr;
}

void TRZStatementReads::Yield() noexcept {
  if (data_ != nullptr) data_->YieldStatementReads(session_id_);
}

TRZReadLocks::TRZReadLocks(TRZAO& op, TRZStatementReads* reads)
    : TRZReadLocks(std::vector<TRZAO*>{&op}, reads) {}

TRZReadLocks::TRZReadLocks(std::vector<TRZAO*> ops, TRZStatementReads* reads)
    : ops_(std::move(ops)) {
  const auto start = std::chrono::steady_clock::now();
  if (OpenTables()) {
    TRZLockWait watched;
    for (int pass = 0; pass < kLockPasses; ++pass) {
      const bool queues =
          std::chrono::steady_clock::now() - start >= TRZTableLockTurns::kClaimAfter;
      // The long try is 40 times 10 to 19 ms, so 400 to 760 ms for a table.
      if (LockTables(queues ? kQueuedTries : kTries)) {
        held_ = true;
        break;
      }
      // A partly locked set is given back before the sleep, so that a waiting statement does not
      // block others.
      if (!UnlockTables()) throw ERZException(20226, "Cannot unlock table");
      if (reads != nullptr) reads->Yield();
      if (!watched.TryAgain()) break;
      std::this_thread::sleep_for(kPassDelay);
    }
  }
  if (!held_) throw ERZException(20225, "Table is locked");
}

TRZReadLocks::~TRZReadLocks() {
  if (!held_) return;
  try {
    UnlockTables();
  } catch (...) {
    // Only reached while another failure is on its way out.
  }
}

void TRZReadLocks::Release() {
  if (!held_) return;
  // Cleared first: if the unlock raises, the destructor does not try it again.
  held_ = false;
  if (!UnlockTables()) throw ERZException(20227, "Cannot unlock table");
}

bool TRZReadLocks::OpenTables() {
  return std::ranges::all_of(ops_, [](TRZAO* op) { return op->OpenTables(); });
}

bool TRZReadLocks::LockTables(int32_t tries) {
  return std::ranges::all_of(ops_, [&](TRZAO* op) { return op->LockTables(tries); });
}

bool TRZReadLocks::UnlockTables() {
  // Every operator lets go, also after one that could not.
  bool released = true;
  // The call stands left of &&, so it runs even when released is already false.
  for (TRZAO* op : ops_) released = op->UnlockTables() && released;
  return released;
}

}  // namespace rz
