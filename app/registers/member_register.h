#pragma once

// The member register: form TRef_Cust.
// The members who rent and borrow (table `customer_rent`),
// with the member's photo and a search panel.

#include <memory>

#include "app/registers/member_printout.h"
#include "app/registers/register_controller.h"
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
// deleted. "บัตร" previews the member's card in the layout of the shop
// settings, "ซอง จม." the member's envelope.
class TRef_Cust : public plat::ui::ChildWindow {
 public:
  TRef_Cust();
  ~TRef_Cust() override;

  RegisterController& Register() { return *register_; }
  // The card or envelope in preview, until its preview window closes.
  TMemberPrintout* Printout() const { return printout_.get(); }

 protected:
  void FormActivate() override;

 private:
  void ShowPhoto();
  RegisterMember ShownMember();
  void Preview(std::unique_ptr<TMemberPrintout> printout);

  std::unique_ptr<Ui::TRef_Cust> form_;
  std::unique_ptr<RegisterController> register_;
  std::unique_ptr<MemberSearchPanel> search_;
  std::unique_ptr<TMemberPrintout> printout_;
};

// Opens a new member window in the frame.
void OpenMembers(plat::ui::MainFrame& frame);

}  // namespace app
