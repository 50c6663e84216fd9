/*
 * Keeps a database component tied to its session, its datasets and its connection, and takes those
 * ties apart in order. A component is connected exactly while session_object_ is set, whether that
 * object is its own or borrowed from another component of the session. Teardown runs from the
 * users to the owner: attached datasets go first, then borrowing components, then the connection
 * itself. Name and session changes need a disconnected component, because both decide which
 * connection is meant.
 */
#include "engine/components/database.h"

#include <algorithm>
#include <utility>

#include "engine/storage/memory/memory_databases.h"
#include "platform/data/database_error.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

constexpr const char* kOpenDatabase = "Cannot perform this operation on an open database";

// Sets a flag for a scope and restores it after.
class FlagScope {
 public:
  // The former value comes back, not plain false: when the destructor has already set closing_,
  // the scope inside Close leaves it true.
  explicit FlagScope(bool& flag) : flag_(flag), was_(std::exchange(flag, true)) {}
  ~FlagScope() { flag_ = was_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

// An owner that is a session wins, then an auto-named session found through the owner, then the
// default one, so session_ is set from here on.
TRZDatabase::TRZDatabase(plat::TComponent* owner) : plat::TComponent(owner) {
  if (owner != nullptr && owner->IsDesigning()) SetDesignStateFlag();
  auto* owning_session = dynamic_cast<TRZSession*>(owner);
  if (owning_session == nullptr) owning_session = FindAutoNamedSession(owner);
  session_ = owning_session != nullptr ? owning_session : &GetDefaultSession();
  session_name_ = session_->SessionName();
  session_->AttachDatabase(*this);
}

TRZDatabase::~TRZDatabase() {
  closing_ = true;
  try {
    Close();
  } catch (...) {
    // A destructor must not raise; what the close left is dropped below.
  }
  // Needed even where Close did not raise: Close returns at once on a disconnected component, and
  // datasets may still be attached to it.
  DropConnection();
  if (session_ != nullptr) session_->DetachDatabase(*this);
}

void TRZDatabase::SetConnected(bool connected) {
  if (IsLoading()) {
    streamed_connected_ = connected;
    return;
  }
  if (connected == Connected()) return;
  if (connected) {
    Open();
  } else {
    Close();
  }
}

void TRZDatabase::Loaded() {
  plat::TComponent::Loaded();
  // Without a streamed connect the component still joins its named session if that exists, but
  // does not activate it.
  if (streamed_connected_) {
    Open();
  } else {
    AttachSession(false);
  }
}

void TRZDatabase::Close() {
  if (!Connected()) return;
  if (session_ != nullptr) session_->Notify(kDatabaseDisconnecting, this);
  {
    FlagScope closing(closing_);
    CloseAttachedDataSets(true);
    CloseAttachedDataSets(false);
    ForEachBorrower([](TRZDatabase& other) { other.Close(); });
  }
  // The members are cleared before the disconnect, so if that raises, the component already counts
  // as disconnected and the local pointer frees the object. A borrower gets null here and leaves
  // the object to its lender.
  std::unique_ptr<TRZLocalSession> connection = TakeConnection();
  if (connection) connection->SetConnected(false);
}

std::unique_ptr<TRZLocalSession> TRZDatabase::TakeConnection() {
  borrowed_session_object_ = false;
  session_object_ = nullptr;
  ref_count_ = 0;
  return std::move(own_session_object_);
}

void TRZDatabase::CloseAttachedDataSets(bool queries) {
  // A dataset that stays attached after its release would keep a loop on
  // "until none is left" running forever: a pass that detaches nothing ends
  // it.
  for (;;) {
    // The search starts afresh each round because a release changes the vector. With T1, Q1, T2
    // attached, where only Q1 is a query, the first pass releases Q1 and the second T2, then T1.
    auto it = queries ? std::find_if(datasets_.begin(), datasets_.end(),
                                     [](TRZAttachedDataSet* d) { return d->IsQuery(); })
                      : (datasets_.empty() ? datasets_.end() : datasets_.end() - 1);
    if (it == datasets_.end()) return;
    const size_t before = datasets_.size();
    (*it)->CloseAndRelease();
    if (datasets_.size() >= before) return;
  }
}

void TRZDatabase::ForEachBorrower(const std::function<void(TRZDatabase&)>& action) {
  // A borrower stops here, since only the owner of a session object can have borrowers.
  if (borrowed_session_object_ || session_object_ == nullptr || session_ == nullptr) return;
  for (int32_t i = session_->DatabaseCount(); i-- > 0;) {
    // If there are 5 components and the action at index 4 leaves only 2, indexes 3 and 2 are
    // skipped and the walk goes on at 1.
    if (i >= session_->DatabaseCount()) continue;  // the action may free components
    TRZDatabase* other = session_->Databases(i);
    if (other != this && other->borrowed_session_object_ &&
        other->session_object_ == session_object_) {
      action(*other);
    }
  }
}

void TRZDatabase::DropConnection() noexcept {
  // The datasets' cursors and the borrowers live on the session object, so
  // they go before it.
  for (TRZAttachedDataSet* dataset : std::exchange(datasets_, {})) dataset->DatabaseGone();
  // Must precede TakeConnection, which clears the pointer that borrowers are matched by. The
  // nested call goes no deeper, as a borrower has no borrowers of its own.
  ForEachBorrower([](TRZDatabase& other) { other.DropConnection(); });
  std::unique_ptr<TRZLocalSession> connection = TakeConnection();
  if (connection == nullptr) return;
  try {
    connection->SetConnected(false);
  } catch (...) {
    // The connection is freed all the same.
  }
}

void TRZDatabase::AttachDataSet(TRZAttachedDataSet& dataset) {
  if (std::find(datasets_.begin(), datasets_.end(), &dataset) == datasets_.end()) {
    datasets_.push_back(&dataset);
  }
}

void TRZDatabase::DetachDataSet(TRZAttachedDataSet& dataset) { std::erase(datasets_, &dataset); }

void TRZDatabase::RequireDisconnected() {
  if (!Connected()) return;
  if (IsDesigning()) {
    Close();
  } else {
    plat::DatabaseError(kOpenDatabase, this);
  }
}

void TRZDatabase::SetDatabaseName(const std::string& name) {
  if (name == database_name_) return;
  RequireDisconnected();
  // Checked before the assignment, so a refused name leaves the old one in place.
  if (!IsLoading()) CheckDatabaseName(name);
  database_name_ = name;
}

// A name may be held twice only when both components have HandleShared. A temporary holder without
// users gives way: it is deleted, and its destructor takes it out of the session.
void TRZDatabase::CheckDatabaseName(const std::string& name) {
  if (name.empty() || session_ == nullptr) return;
  TRZDatabase* other = session_->FindDatabase(name);
  if (other == nullptr || other == this || (other->HandleShared() && HandleShared())) return;
  if (other->Temporary() && other->RefCount() == 0) {
    delete other;
    return;
  }
  plat::DatabaseError(kOpenDatabase, this);
}

void TRZDatabase::SetDatabaseFileName(const std::string& file_name) {
  if (file_name == database_file_name_) return;
  Close();
  database_file_name_ = file_name;
}

void TRZDatabase::SetSessionName(const std::string& name) {
  // Comes before the comparison, so on a connected component even the unchanged name raises, or
  // closes it when designing.
  RequireDisconnected();
  if (name == session_name_) return;
  session_name_ = name;
  if (!IsDestroying()) AttachSession(false);
}

void TRZDatabase::SetKeepConnection(bool keep) {
  keep_connection_ = keep;
  if (!keep && ref_count_ == 0) Close();
}

void TRZDatabase::AttachSession(bool activate) {
  // Without activation an unknown name finds nothing, and the component stays in its present
  // session.
  TRZSession* found = activate ? &SessionList().GetSession(session_name_)
                               : SessionList().FindSession(session_name_);
  if (found != nullptr && found != session_) {
    MoveToSession(*found);
    try {
      // The check searches session_, so it can only follow the move. On a conflict the component
      // stays in the new session, but without a database name.
      CheckDatabaseName(database_name_);
    } catch (...) {
      database_name_.clear();
      throw;
    }
  }
  if (activate) session_->SetActive(true);
}

void TRZDatabase::MoveToSession(TRZSession& session) {
  if (&session == session_) return;
  if (session_ != nullptr) session_->DetachDatabase(*this);
  session_ = &session;
  session_->AttachDatabase(*this);
}

void TRZDatabase::SessionRemoved() {
  try {
    Close();
  } catch (...) {
    // The session is going away; the component must leave it regardless.
  }
  session_name_.clear();
  // The default session cannot serve as its own replacement, so here the component ends up with
  // none.
  if (session_->IsDefault()) {
    // Program end frees the default session itself.
    session_->DetachDatabase(*this);
    session_ = nullptr;
  } else {
    MoveToSession(GetDefaultSession());
  }
}

void TRZDatabase::CheckNameAndAttach() {
  if (database_name_.empty() && !temporary_) plat::DatabaseError("Database name missing", this);
  AttachSession(true);
}

void TRZDatabase::RequireConnected() const {
  if (!Connected()) plat::DatabaseError("Cannot perform this operation on a closed database", this);
}

void TRZDatabase::StartTransaction() {
  RequireConnected();
  if (session_object_->InTransaction())
    plat::DatabaseError("Database already in transaction", this);
  session_object_->StartTransaction();
}

void TRZDatabase::Commit(bool ForceFlush) {
  RequireConnected();
  session_object_->Commit(ForceFlush);
}

void TRZDatabase::Rollback() {
  RequireConnected();
  session_object_->Rollback();
}

bool TRZDatabase::InTransaction() const {
  return session_object_ != nullptr && session_object_->InTransaction();
}

void TRZDatabase::GetTableNames(std::vector<std::string>& names) {
  const bool was_connected = Connected();
  try {
    Open();
    // Open can return without a connection, since a failure in design state is silent.
    if (Connected()) session_object_->GetTableNames(names);
  } catch (...) {
    // The list keeps what was filled.
  }
  // Only a connection made by this call is closed again; one the caller already had stays open.
  if (!was_connected) {
    try {
      Close();
    } catch (...) {
      // As above: failures here are not reported.
    }
  }
}

bool TRZDatabase::TableExists(const std::string& table_name) {
  Open();
  return Connected() && session_object_->TableExists(table_name);
}

}  // namespace rz
