#pragma once

// The register of the members who rent and borrow (table `customer_rent`),
// with the member's photo and a search panel.

#include <memory>

#include "app/shell/register_controller.h"
#include "platform/ui/child_window.h"
#include "platform/ui/main_frame.h"

namespace Ui {
class TRef_Cust;
}  // namespace Ui

namespace app {

class MemberSearchPanel;

// Sex is stored "1" (ชาย) or "2" (หญิง); the grade list offers the grades of
// table `grade` and stores the text shown. CUST_PICT is written as the code
// + ".jpg", the member's photo file. A member with rental lines cannot be
// deleted.
class TRef_Cust : public plat::ui::ChildWindow {
 public:
  TRef_Cust();
  ~TRef_Cust() override;

  RegisterController& Register() { return *register_; }

 protected:
  void FormActivate() override;

 private:
  void ShowPhoto();

  std::unique_ptr<Ui::TRef_Cust> form_;
  std::unique_ptr<RegisterController> register_;
  std::unique_ptr<MemberSearchPanel> search_;
};

// Opens a new member window in the frame.
void OpenMembers(plat::ui::MainFrame& frame);

}  // namespace app
