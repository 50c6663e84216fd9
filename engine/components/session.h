#pragma once

// A session component: a named group of database components. Datasets and
// database components find their session by name (without regard to case)
// in SessionList; a session is active exactly while it holds a handle.
//
// Attached database components are borrowed, except the temporary ones
// that OpenDatabase makes for a dataset naming a database no component
// holds: those are owned by the session (as their component owner) and
// freed when their last user closes them without KeepConnection, or when
// the session deactivates.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/session_list.h"
#include "platform/data/component.h"

namespace rz {

class TRZDatabase;

// A component that names its session: database components and datasets.
class TRZSessionUser {
 public:
  virtual const std::string& SessionName() const = 0;
  virtual void SetSessionName(const std::string& name) = 0;

 protected:
  ~TRZSessionUser() = default;
};

// What a session reports about its databases: 0 connected, 1 about to
// disconnect, 2 attached, 3 detached.
enum TRZSessionEvent : uint8_t {
  kDatabaseConnected = 0,
  kDatabaseDisconnecting = 1,
  kDatabaseAttached = 2,
  kDatabaseDetached = 3,
};

class TRZSession : public plat::TComponent {
 public:
  using TNotifyEvent = std::function<void(TRZSession* sender)>;
  using TNotificationHook =
      std::function<void(TRZSession* sender, TRZSessionEvent event, TRZDatabase* database)>;

  // Inactive, KeepConnections true, listed in SessionList. Raises
  // EDatabaseError "Cannot add a session to the form or data-module while
  // session '%s' has AutoSessionName enabled" when the owner has such a
  // session.
  explicit TRZSession(plat::TComponent* owner = nullptr);
  // Deactivates, moves the databases still attached to the default
  // session and leaves SessionList.
  ~TRZSession() override;

  bool Active() const { return handle_ != nullptr; }
  // While loading only remembered. Activation runs OnStartup, raises
  // "Session name missing" for an empty name and activates the default
  // session first; deactivation frees temporary databases and disconnects
  // the others.
  void SetActive(bool active);
  bool KeepConnections() const { return keep_connections_; }
  void SetKeepConnections(bool keep) { keep_connections_ = keep; }
  bool IsDefault() const { return default_; }
  bool AutoSessionName() const { return auto_session_name_; }
  // Raises on an active session and when the owner holds another session;
  // the name becomes "<component name>_<number + 1>" and is pushed to the
  // owner's datasets and databases.
  void SetAutoSessionName(bool value);
  const std::string& SessionName() const { return session_name_; }
  // Raises with automatic names on, on an active session, and when another
  // session has the (non-empty) name.
  void SetSessionName(const std::string& name);
  void SetName(const std::string& name) override;
  TNotifyEvent OnStartup;
  TNotificationHook OnNotification;

  int32_t DatabaseCount() const { return static_cast<int32_t>(databases_.size()); }
  TRZDatabase* Databases(int32_t index) const { return databases_.at(index); }
  // With an owner: the first attached component of that owner with
  // HandleShared and the name; else the first attached component of the
  // name (names compared without regard to case; only components with a
  // name or marked temporary count). Null when none.
  TRZDatabase* FindDatabase(const std::string& database_name,
                            const plat::TComponent* owner = nullptr) const;
  // The component of that name, made (temporary, owned by the session)
  // when none exists, connected and with one more user. A component made
  // here is freed again when connecting fails.
  TRZDatabase& OpenDatabase(const std::string& database_name, plat::TComponent* owner = nullptr);
  // One user fewer; at zero without KeepConnection a temporary component is
  // freed and any other disconnected, unless it is closing already.
  void CloseDatabase(TRZDatabase& database);

  // The session's hold on SessionLock, re-entrant per session: the outer
  // lock makes this session current (activating it when inactive; on
  // failure the lock is released and the error raised).
  void LockSession();
  void UnlockSession();

  // Bookkeeping of TRZDatabase.
  void AttachDatabase(TRZDatabase& database);
  void DetachDatabase(TRZDatabase& database);
  void Notify(TRZSessionEvent event, TRZDatabase* database);

 protected:
  void Loaded() override;

 private:
  // The session "Default", made by the list before anything can look it up.
  TRZSession(TRZSessionList& list, std::string name);

  void Activate();
  void Deactivate();
  // Raises when another session of the owner stands against automatic
  // names; from the constructor only the second condition is checked.
  void CheckOwnerSessions(bool from_property) const;
  void RenameAutomatically();

  std::unique_ptr<TRZSessionComponentManager> own_handle_;
  TRZSessionComponentManager* handle_ = nullptr;
  std::vector<TRZDatabase*> databases_;
  bool streamed_active_ = false;
  bool keep_connections_ = true;
  bool default_ = false;
  bool auto_session_name_ = false;
  bool updating_name_ = false;
  std::string session_name_;
  int32_t auto_name_number_ = -1;
  int32_t lock_depth_ = 0;

  friend class TRZSessionList;
};

// The session with automatic names among the owner's components, or null:
// components made on that owner join it. (A component is told of its
// insertion before its own constructor runs, so the joining is done by the
// new component itself.)
TRZSession* FindAutoNamedSession(const plat::TComponent* owner);

// Holds a session's lock for a scope.
class TRZSessionLockGuard {
 public:
  explicit TRZSessionLockGuard(TRZSession& session) : session_(session) { session_.LockSession(); }
  ~TRZSessionLockGuard() { session_.UnlockSession(); }
  TRZSessionLockGuard(const TRZSessionLockGuard&) = delete;
  TRZSessionLockGuard& operator=(const TRZSessionLockGuard&) = delete;

 private:
  TRZSession& session_;
};

}  // namespace rz
