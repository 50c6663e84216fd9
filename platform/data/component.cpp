/*
 * Implements a tree of owned components and the messages that travel through it. The owner holds
 * its children in unique_ptrs, and insertion, removal and destruction all pass through Remove or
 * InsertComponent, so the owner pointer and the list change together. Notification and the loading
 * calls walk down the same tree. Links between components outside that tree are kept in
 * free_notifies_ on both sides, so whichever end dies first can erase itself from the other.
 */
#include "platform/data/component.h"

#include <algorithm>

#include "platform/data/database_error.h"
#include "platform/text/collation.h"

namespace plat {
namespace {

bool SameName(const std::string& a, const std::string& b) { return SameText(a, b, true); }

}  // namespace

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) {
    // Set before insertion, so the owner's Notification already sees the inherited loading and
    // designing flags.
    state_ = owner->state_ & (csLoading | csDesigning);
    owner->InsertComponent(this);
  }
}

TComponent::~TComponent() {
  state_ |= csDestroying;
  // Tell the components that watch this one, and stop watching others.
  while (!free_notifies_.empty()) {
    // The link is erased on both sides before the call, so the other component no longer points
    // here while it handles the removal.
    TComponent* other = free_notifies_.back();
    free_notifies_.pop_back();
    auto& theirs = other->free_notifies_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    other->Notification(this, TOperation::opRemove);
  }
  while (!components_.empty()) {
    // Remove clears the child's owner_ first, so the child's destructor does not try to leave this
    // owner again.
    std::unique_ptr<TComponent> child = Remove(components_.back().get());
    child.reset();
  }
  // The destructor is already running, so the unique_ptr must let go; letting it delete would
  // destroy the object twice.
  if (owner_ != nullptr) owner_->Remove(this).release();
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (const auto& component : components_) {
    if (SameName(component->name_, name)) return component.get();
  }
  return nullptr;
}

void TComponent::SetName(const std::string& name) {
  if (owner_ != nullptr) {
    TComponent* other = owner_->FindComponent(name);
    if (other != nullptr && other != this) {
      DatabaseErrorFmt("A component named %s already exists", {name});
    }
  }
  name_ = name;
}

void TComponent::SetDesigning(bool designing) {
  if (designing) {
    state_ |= csDesigning;
  } else {
    state_ &= ~csDesigning;
  }
}

void TComponent::InsertComponent(TComponent* component) {
  std::unique_ptr<TComponent> held;
  // Leaving the old owner first also means that reinserting into the same owner does not clash
  // with the component's own name.
  if (component->owner_ != nullptr) {
    held = component->owner_->Remove(component);
  } else {
    held.reset(component);
  }
  if (!component->name_.empty() && FindComponent(component->name_) != nullptr) {
    held.release();  // the caller keeps it
    DatabaseErrorFmt("A component named %s already exists", {component->name_});
  }
  component->owner_ = this;
  components_.push_back(std::move(held));
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) { Remove(component).release(); }

std::unique_ptr<TComponent> TComponent::Remove(TComponent* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [component](const auto& c) { return c.get() == component; });
  if (it == components_.end()) return nullptr;
  // Sent while the component is still in the list, so it receives the call too.
  Notification(component, TOperation::opRemove);
  std::unique_ptr<TComponent> held = std::move(*it);
  components_.erase(it);
  component->owner_ = nullptr;
  return held;
}

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  if (std::find(free_notifies_.begin(), free_notifies_.end(), component) == free_notifies_.end()) {
    // Entered on both sides, and the check above keeps a repeated request from adding a second
    // entry.
    free_notifies_.push_back(component);
    component->free_notifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  auto drop = [](std::vector<TComponent*>& list, TComponent* c) {
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
  };
  drop(free_notifies_, component);
  drop(component->free_notifies_, this);
}

void TComponent::BeginLoading() {
  state_ |= csLoading;
  for (const auto& component : components_) component->BeginLoading();
}

void TComponent::EndLoading() {
  // The size is read again on each pass, so components added by a Loaded override are reached as
  // well.
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->EndLoading();
  if (IsLoading()) Loaded();
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove) {
    auto it = std::find(free_notifies_.begin(), free_notifies_.end(), component);
    if (it != free_notifies_.end()) RemoveFreeNotification(component);
  }
  for (size_t i = components_.size(); i-- > 0;) {
    // A handler may remove components during the walk. With five of them, if the call at index 4
    // removes two, index 3 is skipped and the walk goes on at 2.
    if (i < components_.size()) components_[i]->Notification(component, operation);
  }
}

void TComponent::Loaded() { state_ &= ~csLoading; }

}  // namespace plat
