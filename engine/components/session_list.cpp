/*
 * Keeps the engine's component state in one function-local static and maintains the list of
 * sessions inside it. The free functions that use this state reach it through Engine(), so the
 * first of them to run builds it and program end destroys it. The list's own lock_ covers the
 * session pointers, while SessionLock covers the automatic-name numbers. StartEngine and
 * StopEngine switch the process-wide handle, and GetCurrentSessionHandle throws while the engine
 * is stopped.
 */
#include "engine/components/session_list.h"

#include <mutex>

#include "engine/base/rz_exception.h"
#include "engine/components/session.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/disk_table/disk_database.h"
#include "engine/storage/memory/memory_databases.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

using Guard = std::lock_guard<plat::CriticalSection>;

std::unique_ptr<TRZDatabaseData> MakeDiskDatabase(const TRZLocalSession& session) {
  TRZDiskDatabaseOptions options;
  options.read_only = session.ReadOnly();
  options.max_connections = session.MaxConnections();
  options.password = session.GetPassword();
  options.page_size = session.PageSize();
  options.pages_per_extent = session.PagesPerExtent();
  return std::make_unique<TRZDiskDatabaseData>(session.DatabaseFileName(), std::move(options));
}

// Everything the engine's start makes, in the order of its end.
struct EngineState {
  EngineState() {
    // Statics that these calls construct are complete before this state is, so C++ destroys them
    // after it.
    GetInProcessDatabase(kMemoryDatabaseName);
    GetInProcessDatabase(kTemporaryDatabaseName);
    RegisterDiskDatabases();
    // Uses the member directly, because SessionList() would call Engine() again while its static
    // is still being initialized.
    default_session = session_list.MakeDefaultSession();
  }
  ~EngineState() {
    // Sessions of other owners are theirs to free; they lose their
    // connections here, while the database objects still exist.
    std::vector<TRZSession*> sessions = session_list.Sessions();
    // Backwards, so that the default session, which was listed first, is deactivated last. Each
    // call has its own try, so one failure does not keep the remaining sessions connected.
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
      try {
        (*it)->SetActive(false);
      } catch (...) {
        // Program end: a failed disconnect cannot be reported.
      }
    }
    default_session.reset();
  }

  plat::CriticalSection session_lock;
  TRZSessionList session_list;
  bool design_state_flag = false;
  bool engine_started = false;
  std::unique_ptr<TRZSessionComponentManager> process_handle;
  TRZSessionComponentManager* current_handle = nullptr;
  std::unique_ptr<TRZSession> default_session;
};

EngineState& Engine() {
  static EngineState state;
  return state;
}

}  // namespace

void TRZSessionList::AddSession(TRZSession& session) {
  Guard guard(lock_);
  // The flag is given only on an empty list; removing the default session does not pass it on to
  // another one.
  if (sessions_.empty()) session.default_ = true;
  sessions_.push_back(&session);
}

std::unique_ptr<TRZSession> TRZSessionList::MakeDefaultSession() {
  return std::unique_ptr<TRZSession>(new TRZSession(*this, "Default"));
}

void TRZSessionList::RemoveSession(TRZSession& session) {
  Guard guard(lock_);
  std::erase(sessions_, &session);
}

TRZSession* TRZSessionList::FindSession(const std::string& name) {
  if (name.empty()) return &GetDefaultSession();
  Guard guard(lock_);
  const std::string upper = plat::UpperCase(name);
  for (TRZSession* session : sessions_) {
    if (plat::UpperCase(session->SessionName()) == upper) return session;
  }
  return nullptr;
}

TRZSession& TRZSessionList::GetSession(const std::string& name) {
  TRZSession* session = FindSession(name);
  if (session == nullptr) throw ERZException::CreateFmt(20002, "Invalid session name '%s'", name);
  return *session;
}

std::vector<TRZSession*> TRZSessionList::Sessions() {
  Guard guard(lock_);
  return sessions_;
}

int32_t TRZSessionList::TakeAutoNameNumber() {
  Guard guard(SessionLock());
  // Looks for the first clear flag: {taken, free, taken} gives 1, while {taken, taken} gets a new
  // flag and gives 2. Numbers start at 0, and a released one is used again before the vector
  // grows.
  size_t number = 0;
  while (number < auto_name_numbers_.size() && auto_name_numbers_[number]) ++number;
  if (number == auto_name_numbers_.size()) auto_name_numbers_.push_back(false);
  auto_name_numbers_[number] = true;
  return static_cast<int32_t>(number);
}

void TRZSessionList::ReleaseAutoNameNumber(int32_t number) {
  Guard guard(SessionLock());
  // A number out of range is ignored, negative ones included. The vector keeps its length, so the
  // other numbers stay valid.
  if (number >= 0 && static_cast<size_t>(number) < auto_name_numbers_.size()) {
    auto_name_numbers_[number] = false;
  }
}

void RegisterDiskDatabases() { SetDiskDatabaseFactory(MakeDiskDatabase); }

TRZSessionList& SessionList() { return Engine().session_list; }
TRZSession& GetDefaultSession() { return *Engine().default_session; }
plat::CriticalSection& SessionLock() { return Engine().session_lock; }
bool DesignStateFlag() { return Engine().design_state_flag; }
void SetDesignStateFlag() { Engine().design_state_flag = true; }
bool EngineStarted() { return Engine().engine_started; }

void StartEngine() {
  EngineState& engine = Engine();
  if (engine.engine_started) return;
  engine.engine_started = true;
  engine.process_handle = std::make_unique<TRZSessionComponentManager>();
  engine.current_handle = engine.process_handle.get();
}

void StopEngine() {
  EngineState& engine = Engine();
  if (!engine.engine_started) return;
  engine.engine_started = false;
  // Must come before the reset, while the two pointers can still be compared. A handle set through
  // SetCurrentSessionHandle stays in place, but the next start overwrites it.
  if (engine.current_handle == engine.process_handle.get()) engine.current_handle = nullptr;
  engine.process_handle.reset();
}

TRZSessionComponentManager* GetCurrentSessionHandle() {
  EngineState& engine = Engine();
  if (!engine.engine_started) throw ERZException(20007, "Database Engine is not initialized");
  return engine.current_handle;
}

void SetCurrentSessionHandle(TRZSessionComponentManager* handle) {
  Engine().current_handle = handle;
}

}  // namespace rz
