/*
 * Tracks open windows as borrowed pointers in creation order, beside one flag per window class.
 * Creating a window sets its class's flag, while destroying it removes just the pointer, so the
 * flag outlasts the window.
 */
#include "platform/ui/window_registry.h"

#include <algorithm>

#include "platform/ui/child_window.h"

namespace plat::ui {

void WindowRegistry::Created(ChildWindow& window) {
  windows_.push_back(&window);
  first_activation_[window.WindowClass()] = true;
}

void WindowRegistry::Destroyed(ChildWindow& window) {
  // Removing by address keeps the order of the rest, on which Find relies to return the earliest
  // window.
  windows_.erase(std::remove(windows_.begin(), windows_.end(), &window), windows_.end());
}

bool WindowRegistry::FirstActivation(const std::string& window_class) const {
  // A lookup with find adds no entry, so a class not seen before reads as false.
  const auto found = first_activation_.find(window_class);
  return found != first_activation_.end() && found->second;
}

void WindowRegistry::SetFirstActivation(const std::string& window_class, bool value) {
  first_activation_[window_class] = value;
}

ChildWindow* WindowRegistry::Find(const std::string& window_class) const {
  for (ChildWindow* window : windows_) {
    if (window->WindowClass() == window_class) return window;
  }
  return nullptr;
}

WindowRegistry& Windows() {
  static WindowRegistry registry;
  return registry;
}

}  // namespace plat::ui
