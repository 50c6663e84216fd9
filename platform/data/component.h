#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

enum class TOperation : uint8_t { opInsert, opRemove };

enum TComponentStateFlag : uint8_t {
  csLoading = 1 << 0,     // the owner's resource is being read: properties are only stored
  csDesigning = 1 << 1,   // shown in a designer, not running
  csDestroying = 1 << 2,  // inside the destructor
};
using TComponentState = uint8_t;

// The base of everything placed on a window: it has an owner that frees it,
// a name unique among the owner's components, and notifications.
//
// Ownership: a component created with an owner is owned by it and must be
// allocated with new; the owner frees its components, the last created
// first, when it is freed. Deleting an owned component earlier is allowed:
// it leaves its owner first. A component without owner belongs to whoever
// created it.
//
// Notification: inserting a component into an owner, and removing it (also
// by freeing it), calls Notification on the owner, which passes it on to
// every component it owns; a component that asked for FreeNotification of
// another is told when that one is freed. Holders of borrowed pointers clear
// them there.
//
// Loading: a component created while its owner is loading is loading too;
// EndLoading on the owner runs Loaded on its components and then on itself,
// which is where stored property values are acted on.
class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int32_t ComponentCount() const { return static_cast<int32_t>(components_.size()); }
  TComponent* Components(int32_t index) const { return components_.at(index).get(); }
  // The owned component of that name (without regard to case), or nullptr.
  TComponent* FindComponent(const std::string& name) const;

  const std::string& Name() const { return name_; }
  // Raises EDatabaseError "A component named %s already exists" when another
  // component of the owner has the name (compared without regard to case).
  virtual void SetName(const std::string& name);

  TComponentState ComponentState() const { return state_; }
  bool IsLoading() const { return (state_ & csLoading) != 0; }
  bool IsDesigning() const { return (state_ & csDesigning) != 0; }
  bool IsDestroying() const { return (state_ & csDestroying) != 0; }
  void SetDesigning(bool designing);

  // Takes ownership of `component` (allocated with new) from its old owner.
  void InsertComponent(TComponent* component);
  // Gives up ownership of `component` without freeing it; the caller owns it.
  void RemoveComponent(TComponent* component);

  // Asks to be told (Notification with opRemove) when `component` is freed.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // Marks this component and its components as loading.
  void BeginLoading();
  // Runs Loaded on every owned component, then on this one.
  void EndLoading();

 protected:
  // Called with opInsert/opRemove for components inserted into or removed
  // from the owner chain, and opRemove for freed free-notification sources.
  // Overrides call the base, which passes the call on to owned components.
  virtual void Notification(TComponent* component, TOperation operation);
  // Called after loading; clears the loading state. Overrides call the base
  // first.
  virtual void Loaded();

 private:
  void Insert(TComponent* component);
  std::unique_ptr<TComponent> Remove(TComponent* component);

  TComponent* owner_ = nullptr;
  std::string name_;
  TComponentState state_ = 0;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::vector<TComponent*> free_notifies_;  // both directions: told and telling
};

}  // namespace plat
