#pragma once

// The process-wide state of the engine's component layer. It is made on
// first use of any of the functions below (before any database component
// can exist) and torn down at program end:
//
//   start: the "MEMORY" and "TEMP" database objects enter DatabaseDataList,
//          the disk-database factory is registered with the local session,
//          SessionList is made (with SessionLock) and the inactive session
//          "Default" joins it first, so it is the default session;
//   end:   every session still listed is deactivated (closing its
//          databases), the default session is freed, then the list.
//
// EngineStarted follows the default session's activity: its activation
// starts the engine (making the process-wide handle current) and its
// deactivation stops it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/critical_section.h"

namespace rz {

class TRZSession;

// The handle a session owns while it is active; it carries nothing.
class TRZSessionComponentManager {};

class TRZSessionList {
 public:
  TRZSessionList() = default;
  TRZSessionList(const TRZSessionList&) = delete;
  TRZSessionList& operator=(const TRZSessionList&) = delete;

  // Appends the session; the first one added becomes the default.
  void AddSession(TRZSession& session);
  void RemoveSession(TRZSession& session);
  // An empty name gives the default session; otherwise the first session
  // of that name (without regard to case) in creation order, or null.
  TRZSession* FindSession(const std::string& name);
  // As FindSession; raises ERZException 20002 "Invalid session name '%s'"
  // when there is none.
  TRZSession& GetSession(const std::string& name);
  // Every listed session, in creation order (a copy: callers may free).
  std::vector<TRZSession*> Sessions();

  // Makes the session "Default"; called once, on the empty list.
  std::unique_ptr<TRZSession> MakeDefaultSession();

  // The lowest free automatic-name number, now taken.
  int32_t TakeAutoNameNumber();
  void ReleaseAutoNameNumber(int32_t number);

 private:
  plat::CriticalSection lock_;
  std::vector<TRZSession*> sessions_;  // not owned
  std::vector<bool> auto_name_numbers_;
};

TRZSessionList& SessionList();
// The session "Default".
TRZSession& GetDefaultSession();
// Guards session activation, automatic-name numbers and every open of a
// database through a session.
plat::CriticalSection& SessionLock();

// Registers the disk database objects with the local session (the engine's
// start does this; a test that registers its own factory restores it so).
void RegisterDiskDatabases();

// Set once a database or dataset component is made in design state; never
// cleared.
bool DesignStateFlag();
void SetDesignStateFlag();

// Sets EngineStarted and makes the process-wide handle current; nothing
// when started.
void StartEngine();
// Clears EngineStarted and frees the process-wide handle; nothing when
// stopped.
void StopEngine();
bool EngineStarted();
// Raises ERZException 20007 "Database Engine is not initialized" before
// the engine started.
TRZSessionComponentManager* GetCurrentSessionHandle();
void SetCurrentSessionHandle(TRZSessionComponentManager* handle);

}  // namespace rz
