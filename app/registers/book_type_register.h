#pragma once

// The book type register: form TRef_Book_Type.
// Book types (table `type`), whose names the item register
// offers.

#include <memory>

#include "app/registers/register_controller.h"
#include "platform/ui/child_window.h"
#include "platform/ui/main_frame.h"

namespace Ui {
class TRef_Book_Type;
}  // namespace Ui

namespace app {

// Rows are addressed by TYPE_AUTO, so a changed code keeps its row. Every
// activation in the normal state reads the types again and shows the last.
class TRef_Book_Type : public plat::ui::ChildWindow {
 public:
  TRef_Book_Type();
  ~TRef_Book_Type() override;

  RegisterController& Register() { return *register_; }

 protected:
  void FormActivate() override;

 private:
  std::unique_ptr<Ui::TRef_Book_Type> form_;
  std::unique_ptr<RegisterController> register_;
};

// Opens a new book-type window in the frame.
void OpenBookTypes(plat::ui::MainFrame& frame);

}  // namespace app
