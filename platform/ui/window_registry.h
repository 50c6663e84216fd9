#pragma once

#include <map>
#include <string>
#include <vector>

namespace plat::ui {

class ChildWindow;

// The child windows of the process by window class (the form's class name,
// "TRent"): the first-activation flag each class keeps in its module (set
// when a window of the class is created, cleared by the window once its
// loading work has run) and the windows of each class that are open.
class WindowRegistry {
 public:
  // A window of its class is created: the class's flag is set.
  void Created(ChildWindow& window);
  void Destroyed(ChildWindow& window);

  bool FirstActivation(const std::string& window_class) const;
  void SetFirstActivation(const std::string& window_class, bool value);

  bool IsOpen(const std::string& window_class) const { return Find(window_class) != nullptr; }
  // The earliest opened window of the class, or nullptr.
  ChildWindow* Find(const std::string& window_class) const;

 private:
  std::map<std::string, bool> first_activation_;
  std::vector<ChildWindow*> windows_;  // not owned, in creation order
};

// The process's registry (the user-interface thread's).
WindowRegistry& Windows();

}  // namespace plat::ui
