/*
 * Manages named sessions: it activates them, opens databases for their users on request and gives
 * databases up when the last user leaves. OpenDatabase holds the session lock, taking it activates
 * an inactive session, and activating an ordinary session first activates the default one, which
 * starts the engine. An ordinary session owns its handle, while the default session uses the one
 * the engine has made current. User counts on the database components decide when CloseDatabase
 * frees or disconnects one.
 */
#include "engine/components/session.h"

#include <algorithm>
#include <mutex>

#include "engine/components/database.h"
#include "platform/data/database_error.h"
#include "platform/rtl/format.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

using Guard = std::lock_guard<plat::CriticalSection>;

constexpr const char* kActiveSession = "Cannot perform this operation on an active session";

bool SameName(const std::string& a, const std::string& b) {
  return plat::UpperCase(a) == plat::UpperCase(b);
}

}  // namespace

TRZSession::TRZSession(plat::TComponent* owner) : plat::TComponent(owner) {
  // Checked before the session is listed: when this throws, the destructor does not run, and
  // nothing would take the session off the list again.
  CheckOwnerSessions(false);
  SessionList().AddSession(*this);
}

// Uses the list passed in rather than SessionList(), because the list itself makes this session.
TRZSession::TRZSession(TRZSessionList& list, std::string name) : session_name_(std::move(name)) {
  list.AddSession(*this);
}

TRZSession::~TRZSession() {
  try {
    SetActive(false);
  } catch (...) {
    // A destructor must not raise; the databases are moved on below.
  }
  // Works on a copy, because moving a database to another session changes databases_ during the
  // loop.
  std::vector<TRZDatabase*> remaining = databases_;
  for (TRZDatabase* database : remaining) database->SessionRemoved();
  if (auto_name_number_ >= 0) SessionList().ReleaseAutoNameNumber(auto_name_number_);
  SessionList().RemoveSession(*this);
}

void TRZSession::SetActive(bool active) {
  if (IsLoading()) {
    streamed_active_ = active;
    return;
  }
  if (active == Active()) return;
  // The lock must be recursive: LockSession calls SetActive while holding it, and Activate calls
  // it again for the default session.
  Guard guard(SessionLock());
  if (active) {
    Activate();
  } else {
    Deactivate();
  }
}

void TRZSession::Activate() {
  // Runs before the name is checked and while the session is still inactive, so a handler can
  // still supply the missing name.
  if (OnStartup) OnStartup(this);
  if (session_name_.empty()) plat::DatabaseError("Session name missing", this);
  if (default_) {
    StartEngine();
    handle_ = GetCurrentSessionHandle();
    return;
  }
  GetDefaultSession().SetActive(true);
  own_handle_ = std::make_unique<TRZSessionComponentManager>();
  handle_ = own_handle_.get();
}

void TRZSession::Deactivate() {
  // Databases are closed with this session's handle as the current one.
  SetCurrentSessionHandle(handle_);
  // Runs backwards and checks the bound again. With three databases, if freeing index 2 also
  // detaches another, one is left: index 1 is skipped and index 0 is still handled.
  for (size_t i = databases_.size(); i-- > 0;) {
    if (i >= databases_.size()) continue;  // freeing one may detach others
    TRZDatabase* database = databases_[i];
    if (database->Temporary()) {
      delete database;
    } else {
      database->Close();
    }
  }
  if (default_) {
    StopEngine();
  } else {
    own_handle_.reset();
    // The handle just freed was the current one, so the default session's handle has to take its
    // place.
    SetCurrentSessionHandle(GetDefaultSession().handle_);
  }
  handle_ = nullptr;
}

void TRZSession::SetSessionName(const std::string& name) {
  if (auto_session_name_ && !updating_name_) {
    plat::DatabaseError("Cannot modify SessionName while AutoSessionName is enabled", this);
  }
  if (Active()) plat::DatabaseError(kActiveSession, this);
  // An empty name is accepted here without a duplicate check; Activate is what refuses it.
  if (!name.empty()) {
    TRZSession* other = SessionList().FindSession(name);
    if (other != nullptr && other != this) {
      plat::DatabaseErrorFmt("Duplicate session name '%s'", {name}, this);
    }
  }
  session_name_ = name;
}

// Enabling the property fails on any other session of the owner, while construction fails only
// when one of them already names itself automatically.
void TRZSession::CheckOwnerSessions(bool from_property) const {
  if (Owner() == nullptr) return;
  for (int32_t i = 0; i < Owner()->ComponentCount(); ++i) {
    auto* other = dynamic_cast<TRZSession*>(Owner()->Components(i));
    if (other == nullptr || other == this) continue;
    if (from_property) {
      plat::DatabaseError(
          "Cannot enable AutoSessionName property with more than one session on a form or "
          "data-module",
          this);
    }
    if (other->AutoSessionName()) {
      plat::DatabaseErrorFmt(
          "Cannot add a session to the form or data-module while session '%s' has "
          "AutoSessionName enabled",
          {other->Name()}, this);
    }
  }
}

void TRZSession::SetAutoSessionName(bool value) {
  if (value == auto_session_name_) return;
  if (value) {
    if (Active()) plat::DatabaseError(kActiveSession, this);
    CheckOwnerSessions(true);
    // The number has to be taken before renaming because it is part of the name. Turning the
    // property off returns the number but keeps the current name.
    auto_name_number_ = SessionList().TakeAutoNameNumber();
    RenameAutomatically();
    auto_session_name_ = true;
    return;
  }
  if (auto_name_number_ >= 0) SessionList().ReleaseAutoNameNumber(auto_name_number_);
  auto_name_number_ = -1;
  auto_session_name_ = false;
}

void TRZSession::SetName(const std::string& name) {
  plat::TComponent::SetName(name);
  if (auto_session_name_) RenameAutomatically();
}

void TRZSession::RenameAutomatically() {
  // Lets SetSessionName past its ban on manual changes. It is reset on failure too, or a later
  // manual change would slip through. With component name "S" and number 0 the result is "S_1".
  updating_name_ = true;
  try {
    SetSessionName(plat::Format("%s_%d", Name(), auto_name_number_ + 1));
  } catch (...) {
    updating_name_ = false;
    throw;
  }
  updating_name_ = false;
  if (Owner() == nullptr) return;
  for (int32_t i = 0; i < Owner()->ComponentCount(); ++i) {
    auto* user = dynamic_cast<TRZSessionUser*>(Owner()->Components(i));
    if (user != nullptr && !SameName(user->SessionName(), session_name_)) {
      user->SetSessionName(session_name_);
    }
  }
}

void TRZSession::Loaded() {
  plat::TComponent::Loaded();
  // Renaming has to come before activation, since SetSessionName raises on an active session.
  if (auto_session_name_) RenameAutomatically();
  if (streamed_active_) SetActive(true);
}

TRZSession* FindAutoNamedSession(const plat::TComponent* owner) {
  if (owner == nullptr) return nullptr;
  for (int32_t i = 0; i < owner->ComponentCount(); ++i) {
    auto* session = dynamic_cast<TRZSession*>(owner->Components(i));
    if (session != nullptr && session->AutoSessionName()) return session;
  }
  return nullptr;
}

TRZDatabase* TRZSession::FindDatabase(const std::string& database_name,
                                      const plat::TComponent* owner) const {
  // A shared component of the same owner wins over an earlier one of the same name. Without such a
  // match, the second pass ignores owners.
  if (owner != nullptr) {
    for (TRZDatabase* database : databases_) {
      if (database->Owner() == owner && database->HandleShared() &&
          SameName(database->DatabaseName(), database_name)) {
        return database;
      }
    }
  }
  for (TRZDatabase* database : databases_) {
    if ((!database->DatabaseName().empty() || database->Temporary()) &&
        SameName(database->DatabaseName(), database_name)) {
      return database;
    }
  }
  return nullptr;
}

TRZDatabase& TRZSession::OpenDatabase(const std::string& database_name, plat::TComponent* owner) {
  // Held across both the search and the creation, so two threads cannot each make a component for
  // the same name.
  TRZSessionLockGuard lock(*this);
  TRZDatabase* database = FindDatabase(database_name, owner);
  // Stays null when an existing component is used, so the delete after a failed Open frees only a
  // component made here.
  TRZDatabase* made = nullptr;
  if (database == nullptr) {
    made = new TRZDatabase(this);
    database = made;
    try {
      made->SetDatabaseName(database_name);
    } catch (...) {
      delete made;
      throw;
    }
    made->SetKeepConnection(keep_connections_);
    made->SetTemporary(true);
    made->SetSilentMode(true);
  }
  try {
    database->Open();
  } catch (...) {
    delete made;
    throw;
  }
  // Counted only after a successful Open, so a failed call leaves the number of users unchanged.
  database->AddRef();
  return *database;
}

void TRZSession::CloseDatabase(TRZDatabase& database) {
  database.ReleaseRef();
  // The Closing check keeps a component that is already shutting down from being closed or freed a
  // second time.
  if (database.RefCount() > 0 || database.KeepConnection() || database.Closing()) return;
  if (database.Temporary()) {
    // The caller must not use its reference after CloseDatabase, as the component may be gone.
    delete &database;
  } else {
    database.Close();
  }
}

void TRZSession::LockSession() {
  if (lock_depth_ > 0) {
    ++lock_depth_;
    return;
  }
  SessionLock().lock();
  // Set before activation, so a nested LockSession during it only raises the depth.
  lock_depth_ = 1;
  try {
    if (handle_ != nullptr) {
      SetCurrentSessionHandle(handle_);
    } else {
      SetActive(true);
    }
  } catch (...) {
    // The caller gets the exception without holding the lock, so it must not call UnlockSession
    // for this attempt.
    lock_depth_ = 0;
    SessionLock().unlock();
    throw;
  }
}

void TRZSession::UnlockSession() {
  // An unlock without a matching lock does nothing. The real lock is released only when the
  // outermost hold ends.
  if (lock_depth_ == 0) return;
  if (--lock_depth_ == 0) SessionLock().unlock();
}

void TRZSession::AttachDatabase(TRZDatabase& database) {
  databases_.push_back(&database);
  Notify(kDatabaseAttached, &database);
}

void TRZSession::DetachDatabase(TRZDatabase& database) {
  // Removed before the hook runs, so the hook already sees the list without this database.
  std::erase(databases_, &database);
  Notify(kDatabaseDetached, &database);
}

void TRZSession::Notify(TRZSessionEvent event, TRZDatabase* database) {
  if (OnNotification) OnNotification(this, event, database);
}

}  // namespace rz
