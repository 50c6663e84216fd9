#pragma once

// The grade register: form TRef_Grade.
// Member grades (table `grade`): how many items a member of
// the grade may have out and the discount.

#include <memory>

#include "app/registers/register_controller.h"
#include "platform/ui/child_window.h"
#include "platform/ui/main_frame.h"

namespace Ui {
class TRef_Grade;
}  // namespace Ui

namespace app {

// A new grade starts with 1 item and no discount; the add button stays
// usable while adding or editing.
class TRef_Grade : public plat::ui::ChildWindow {
 public:
  TRef_Grade();
  ~TRef_Grade() override;

  RegisterController& Register() { return *register_; }

 protected:
  void FormActivate() override;

 private:
  std::unique_ptr<Ui::TRef_Grade> form_;
  std::unique_ptr<RegisterController> register_;
};

// Opens a new grade window in the frame.
void OpenGrades(plat::ui::MainFrame& frame);

}  // namespace app
